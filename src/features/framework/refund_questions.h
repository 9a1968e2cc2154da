#pragma once
// The questions a refund asks of the user: the method the money goes back by, and which lines
// come back in which whole quantities. The invoices module's sheets ask them; its wiring sets
// them at start, so a module that refunds includes none of those sheets.
#include "core/job.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

// The answer of the lines question: the chosen quantities, and the reason when asked.
struct RefundLinesResult {
    QMap<QString, qint64> quantities;
    std::optional<QString> reason;
};

struct RefundQuestions {
    // The method, preselected, with a note under the choices.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString initialMethod, QString notice)> method;
    // Which of the used items go back into stock.
    std::function<QCoro::Task<std::optional<QMap<QString, qint64>>>(QWidget*, QList<JobUsedItem>)> restock;
    // Which lines of a counter sale come back, and why.
    std::function<QCoro::Task<std::optional<RefundLinesResult>>(QWidget*, QList<JobUsedItem>)> counterSale;
};

void setRefundQuestions(RefundQuestions questions);

// Each asks its question; none, and a log line, when that question is not set.
QCoro::Task<std::optional<QString>> askRefundMethod(QWidget* context, QString initialMethod, QString notice);
QCoro::Task<std::optional<QMap<QString, qint64>>> askRefundRestock(QWidget* context, QList<JobUsedItem> items);
QCoro::Task<std::optional<RefundLinesResult>> askCounterSaleRefund(QWidget* context, QList<JobUsedItem> lines);

}  // namespace qw
