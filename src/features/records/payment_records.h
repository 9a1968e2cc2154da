#pragma once
// What the rows of job_payments mean to the rest of the program: how much of an
// owner's price they pay (tips never count), the program's own reference of a
// card attempt, the per-job totals of payments that arrived meanwhile, and the
// parts of a split payment.
#include "data/tables/job_payments_table.h"
#include "features/records/arrived_payments.h"
#include "features/records/invoice_figures.h"
#include "features/records/job_payment_summary.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

// The row as the summary counts it: its amount less its tip, and its status
// read exactly (an unknown word counts for nothing).
PaymentAmount paymentSummaryEntry(const JobPaymentsTableData& row);
JobPaymentSummary summarizePaymentRows(int decimals, const std::vector<JobPaymentsTableData>& rows, double total);

// "qw-" + the first 8 characters of the owner id without dashes + "-" + the
// number, and "-" + the attempt from the first retry on; at most 128 characters.
QString buildPaymentReference(int attempt, const QString& ownerId, qint64 number);

// Job id -> total, in the order the job ids first came.
using AmountsByKey = std::vector<std::pair<QString, double>>;
// The arrived amounts per job, leaving out the payment `skipPaymentId`, entries
// without a job and jobs whose total is 0 or less.
AmountsByKey sumPositiveAmountsByKey(const QList<ArrivedPayment>& entries, const QString& skipPaymentId);

// One part of a split payment.
struct SplitPart {
    QString method;  // "CASH", "CARD" or "TRANSFER"
    double amount = 0;
    std::optional<double> tendered;  // cash handed over, for a cash part
    bool viaProvider = false;        // taken by card through the connected card provider
    bool operator==(const SplitPart&) const = default;
};

namespace SplitPayment {
// The parts not taken through the card provider, in their order.
QList<SplitPart> nonProviderParts(const QList<SplitPart>& parts);
}  // namespace SplitPayment

}  // namespace qw
