#pragma once
// The two questions of a refund: the method the money goes back by, and which lines (stock
// items or sale lines) come back in which whole quantities, optionally with a reason.
#include "core/job.h"
#include "features/framework/refund_questions.h"

#include <QCoroTask>
#include <QMap>
#include <QWidget>
#include <optional>

namespace qw {

class AppButton;
class FormTextField;

class RefundMethodSheet : public QWidget {
    Q_OBJECT
public:
    // `done` closes the sheet with the method, or none when cancelled.
    RefundMethodSheet(QString initialMethod, QString notice, std::function<void(std::optional<QString>)> done,
                      QWidget* parent = nullptr);
    const QString& selectedMethod() const { return selected_; }
    void select(const QString& method);
    void confirm();
    void cancel();

private:
    void rebuild();
    QString selected_;
    std::function<void(std::optional<QString>)> done_;
    QWidget* options_;
};

struct RefundLinesOptions {
    QString titleKey;
    QString hintKey;
    QString emptyConfirmKey;
    bool preselectAll = false;
    bool allowEmpty = false;
    bool askReason = false;
    // The restock sheet of a job refund, and the counter refund of a sale.
    static RefundLinesOptions restock();
    static RefundLinesOptions counterSale();
};

class RefundLinesSheet : public QWidget {
    Q_OBJECT
public:
    RefundLinesSheet(QList<JobUsedItem> lines, RefundLinesOptions options,
                     std::function<void(std::optional<RefundLinesResult>)> done, QWidget* parent = nullptr);

    // The lines it offers: a non-empty id and a quantity above 0, in the given order.
    const QList<JobUsedItem>& offered() const { return offered_; }
    const QMap<QString, qint64>& selection() const { return selection_; }
    void toggle(const QString& id);
    // v above 0: the smaller of v and the line's quantity; 0 or less: the line leaves.
    void setQuantity(const QString& id, qint64 value);
    bool confirmEnabled() const;
    QString confirmLabel() const;
    void setReasonForTest(const QString& text);
    void confirm();
    void cancel();

private:
    void rebuild();
    QList<JobUsedItem> offered_;
    RefundLinesOptions options_;
    std::function<void(std::optional<RefundLinesResult>)> done_;
    QMap<QString, qint64> selection_;
    QWidget* rows_;
    AppButton* confirm_ = nullptr;
    FormTextField* reason_ = nullptr;
};

// pickRefundMethod: the method sheet with the preselected method and a note.
QCoro::Task<std::optional<QString>> pickRefundMethod(QWidget* context, QString initialMethod, QString notice);
// pickRefundLines: the restock sheet over the offered used items.
QCoro::Task<std::optional<QMap<QString, qint64>>> pickRefundLines(QWidget* context, QList<JobUsedItem> items);
// The lines sheet in any configuration.
QCoro::Task<std::optional<RefundLinesResult>> showRefundLinesSheet(QWidget* context, QList<JobUsedItem> lines,
                                                                   RefundLinesOptions options);

}  // namespace qw
