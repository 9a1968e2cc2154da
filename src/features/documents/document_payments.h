#pragma once
// What a document's page prints from the payment rows: the confirmed amount
// paid, the methods by the amount they took, and a stamp of the rows those
// come from, so a cached page can tell whether it still shows them.
#include "core/json_fwd.h"
#include "data/tables/job_payments_table.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

class AppDatabase;

// The confirmed rows' methods (trimmed, upper-cased, empty ones left out),
// largest amount plus tip first; equal totals keep their first appearance.
QStringList methodsByConfirmedAmount(const std::vector<JobPaymentsTableData>& rows);

struct DocumentPaymentFigures {
    double paid = 0;      // confirmed amounts less their tips, rounded
    QStringList methods;  // methodsByConfirmedAmount
    // Every confirmed row's id, amount, tip, method and card details in one
    // text: equal stamps print equal payment figures.
    QString stamp;
};

// The figures of the rows a document reads: its job's when it has a job
// (every document of the job together), else its own, of the document's
// user; nothing without a user or either id. The paid amount is rounded to `decimals`.
DocumentPaymentFigures paymentFiguresOf(const std::vector<JobPaymentsTableData>& rows, int decimals);
QCoro::Task<DocumentPaymentFigures> documentPaymentFigures(AppDatabase& database, Json document, int decimals);
// The stamp a cached page of the document must carry; none for quotes, receipts and
// credit notes, whose pages print no payment rows.
QCoro::Task<std::optional<QString>> documentPaymentsStamp(AppDatabase& database, Json document);

}  // namespace qw
