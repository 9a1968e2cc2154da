/*
 * Reduces payment rows to amounts without tips and passes them on to be summed, builds card
 * references, totals arrived payments per job and filters split parts. The functions keep no state
 * and work only on their arguments.
 */
#include "features/records/payment_records.h"

#include <algorithm>
#include <cmath>

namespace qw {

// An amount of 55 with a tip of 5 counts as 50; a missing tip counts as 0.
PaymentAmount paymentSummaryEntry(const JobPaymentsTableData& row) {
    return PaymentAmount{row.amount - row.tipAmount.value_or(0), paymentStatusFromCode(row.status)};
}

JobPaymentSummary summarizePaymentRows(int decimals, const std::vector<JobPaymentsTableData>& rows, double total) {
    QList<PaymentAmount> entries;
    entries.reserve(qsizetype(rows.size()));
    for (const JobPaymentsTableData& row : rows) entries.append(paymentSummaryEntry(row));
    return summarizePayments(decimals, entries, total);
}

// Owner "1a2b-3c4d-5e6f" and number 42 give "qw-1a2b3c4d-42" for attempt 0 and "qw-1a2b3c4d-42-2"
// for attempt 2.
QString buildPaymentReference(int attempt, const QString& ownerId, qint64 number) {
    QString owner = ownerId;
    owner.remove(QLatin1Char('-'));
    if (owner.size() >= 8) owner.truncate(8);
    QString ref = QStringLiteral("qw-") + owner + QLatin1Char('-') + QString::number(number);
    if (attempt >= 1) ref += QLatin1Char('-') + QString::number(attempt);
    if (ref.size() > 128) ref.truncate(128);
    return ref;
}

AmountsByKey sumPositiveAmountsByKey(const QList<ArrivedPayment>& entries, const QString& skipPaymentId) {
    AmountsByKey totals;
    for (const ArrivedPayment& e : entries) {
        if (e.paymentId == skipPaymentId || e.jobId.isEmpty()) continue;
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == e.jobId; });
        if (it == totals.end())
            totals.emplace_back(e.jobId, e.amount);
        else
            it->second += e.amount;
    }
    // Dropped only after summing, so a negative entry first reduces its job's total: 50 and -20
    // leave 30, while 30 and -30 remove the job.
    std::erase_if(totals, [](const auto& t) { return isNonPositiveTotal(t.first, t.second); });
    return totals;
}

namespace SplitPayment {

QList<SplitPart> nonProviderParts(const QList<SplitPart>& parts) {
    QList<SplitPart> out;
    for (const SplitPart& p : parts)
        if (!p.viaProvider) out.append(p);
    return out;
}

}  // namespace SplitPayment

}  // namespace qw
