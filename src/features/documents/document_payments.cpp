/*
 * Reduces payment rows to the paid amount, the ordered methods and a stamp that identifies the
 * confirmed rows behind them. Two plain functions work on rows already read; the two coroutines
 * decide which rows a document reads and pass them on. The stamp is compared later with the one
 * kept beside a cached page, so a field added to the printed figures has to enter the hash too.
 */
#include "features/documents/document_payments.h"

#include "core/json.h"

#include "data/app_database.h"
#include "data/queries/job_payments_dao.h"
#include "features/documents/document_inputs.h"
#include "features/records/payment_records.h"

#include <QCryptographicHash>
#include <algorithm>

namespace qw {

namespace {

bool isConfirmed(const JobPaymentsTableData& row) { return row.status == QLatin1String("confirmed"); }

}  // namespace

QStringList methodsByConfirmedAmount(const std::vector<JobPaymentsTableData>& rows) {
    QStringList order;
    QHash<QString, double> totals;
    for (const JobPaymentsTableData& row : rows) {
        if (!isConfirmed(row)) continue;
        const QString method = row.method.trimmed().toUpper();
        if (method.isEmpty()) continue;
        // The order is noted before the total exists, as the += below creates the entry at 0. Card
        // 50 with tip 5, then cash 30 and cash 25, gives 55 for both, and CARD stays first.
        if (!totals.contains(method)) order << method;
        totals[method] += row.amount + row.tipAmount.value_or(0);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&totals](const QString& a, const QString& b) { return totals.value(a) > totals.value(b); });
    return order;
}

DocumentPaymentFigures paymentFiguresOf(const std::vector<JobPaymentsTableData>& rows, int decimals) {
    DocumentPaymentFigures figures;
    figures.methods = methodsByConfirmedAmount(rows);
    // The same figure the detail screen shows: amounts less tips, rounded.
    figures.paid = summarizePaymentRows(decimals, rows, 0).confirmed;
    std::vector<const JobPaymentsTableData*> confirmed;
    for (const JobPaymentsTableData& row : rows)
        if (isConfirmed(row)) confirmed.push_back(&row);
    // Sorted by id, so the order in which the query returns the rows cannot change the stamp.
    std::sort(confirmed.begin(), confirmed.end(), [](auto* a, auto* b) { return a->id < b->id; });
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const JobPaymentsTableData* row : confirmed) {
        // Seventeen significant digits tell any two different doubles apart. A missing tip hashes
        // like a tip of 0, and a missing card detail like an empty one.
        const QStringList parts = {row->id,
                                   QString::number(row->amount, 'g', 17),
                                   QString::number(row->tipAmount.value_or(0), 'g', 17),
                                   row->method,
                                   row->cardBrand.value_or(QString()),
                                   row->cardLast4.value_or(QString()),
                                   row->providerRef.value_or(QString())};
        // A separator between fields and another after each row keep "ab","c" from hashing like
        // "a","bc".
        hash.addData(parts.join(QChar(0x1f)).toUtf8());
        hash.addData(QByteArrayView("\x1e", 1));
    }
    // Without confirmed rows this is still a text, "0:" and the hash of no data, which differs
    // from the missing stamp of a quote.
    figures.stamp = QString::number(confirmed.size()) + QLatin1Char(':') + QString::fromLatin1(hash.result().toHex());
    return figures;
}

QCoro::Task<DocumentPaymentFigures> documentPaymentFigures(AppDatabase& database, Json document, int decimals) {
    const QString user = documentTextAt(document, "user_id");
    const QString jobId = documentTextAt(document, "job_id");
    const QString id = documentTextAt(document, "id");
    // The figures of no rows, so the stamp is present here as well.
    if (user.isEmpty() || (jobId.isEmpty() && id.isEmpty())) co_return paymentFiguresOf({}, decimals);
    JobPaymentsDao& dao = database.dao<JobPaymentsDao>();
    // The job wins when both ids are there; the document's own id is used only without a job.
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        jobId.isEmpty() ? dao.paymentsForInvoice(user, id) : dao.paymentsForJob(user, jobId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    co_return paymentFiguresOf(rows, decimals);
}

QCoro::Task<std::optional<QString>> documentPaymentsStamp(AppDatabase& database, Json document) {
    const QString type = documentTextAt(document, "document_type");
    // A receipt prints the document's own method and card details, not the rows.
    if (type == QLatin1String("quote") || type == QLatin1String("credit_note") || type == QLatin1String("receipt"))
        co_return std::nullopt;
    // The stamp does not depend on how the paid amount is rounded.
    QCoro::Task<DocumentPaymentFigures> read = documentPaymentFigures(database, std::move(document), 2);
    const DocumentPaymentFigures figures = co_await std::move(read);
    co_return figures.stamp;
}

}  // namespace qw
