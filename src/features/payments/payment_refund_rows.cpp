// Payment rows as the document page changes them: the method of a paid document corrected,
// and the rows a refund settles and its undoing restores.
#include "core/log.h"
#include "data/queries/job_payments_dao.h"
#include "features/payments/payment_repo.h"

#include <QHash>
#include <algorithm>

namespace qw {

namespace {

// Ignores case but does not trim, so a status with spaces around it does not count as confirmed
// here.
bool isConfirmed(const JobPaymentsTableData& row) { return row.status.toLower() == QLatin1String("confirmed"); }

}  // namespace

// Sums the confirmed rows per method, tips included, and returns the method names with the largest
// sum first. Names are trimmed and upper-cased, so "cash" and "CASH " are one method. Rows of CASH
// 20, CARD 15 with tip 2 and CARD 10 give CARD (27), then CASH (20).
QStringList PaymentRepo::confirmedMethodsOf(const std::vector<JobPaymentsTableData>& rows) {
    QStringList order;
    QHash<QString, double> totals;
    for (const JobPaymentsTableData& row : rows) {
        if (!isConfirmed(row)) continue;
        const QString method = row.method.trimmed().toUpper();
        if (method.isEmpty()) continue;
        // Has to run before the sum below, because operator[] inserts the key and contains would
        // then be true.
        if (!totals.contains(method)) order << method;
        totals[method] += row.amount + row.tipAmount.value_or(0);
    }
    // The stable sort keeps methods with equal sums in the order in which they first appeared, so
    // the result does not depend on the hash order.
    std::stable_sort(order.begin(), order.end(),
                     [&totals](const QString& a, const QString& b) { return totals.value(a) > totals.value(b); });
    return order;
}

// Shared worker of the two setMethodOf calls. Changes row by row: first the local UPDATE, then the
// same change queued for the backend. Returns how many rows were really changed, leaving out those
// that are unconfirmed, came through a provider or have the method already.
QCoro::Task<int> PaymentRepo::rewritePaymentMethod(QString userId, std::vector<JobPaymentsTableData> rows,
                                                   QString method) const {
    int changed = 0;
    for (const JobPaymentsTableData& row : rows) {
        if (!isConfirmed(row)) continue;
        // Card-provider payments keep the method the provider took them with.
        if (anyNotBlank(row.ourRef, row.provider, row.providerRef)) continue;
        // Only the row's side is upper-cased, so `method` has to come in upper case for an
        // unchanged row to be recognised and skipped.
        if (row.method.toUpper() == method) continue;
        // One timestamp serves both the row and the queued payload, so the two agree on
        // updated_at.
        const QString now = nowUtcIso();
        QCoro::Task<int> write = database().execute(
            QStringLiteral("UPDATE job_payments SET method = ?, updated_at = ?, is_synced = 0 WHERE id = ? AND "
                           "user_id = ?"),
            {method, now, row.id, userId});
        // No row was touched, so nothing is queued: the backend must not receive a change the
        // local database did not make.
        if (co_await std::move(write) == 0) continue;
        Json payload{{"id", row.id.toStdString()},
                     {"user_id", userId.toStdString()},
                     {"method", method.toStdString()},
                     {"updated_at", now.toStdString()}};
        QCoro::Task<void> q = enqueue(QStringLiteral("UPDATE"), row.id, std::move(payload), userId);
        co_await std::move(q);
        ++changed;
    }
    co_return changed;
}

// Returns 0 without a signed-in user or an id. The user id is read once and passed on, so reading
// and rewriting work for the same user.
QCoro::Task<int> PaymentRepo::setMethodOfInvoicePayments(QString invoiceId, QString method) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || invoiceId.isEmpty()) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForInvoice(*userId, invoiceId);
    std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    QCoro::Task<int> rewrite = rewritePaymentMethod(*userId, std::move(rows), method);
    co_return co_await std::move(rewrite);
}

// The same as setMethodOfInvoicePayments, with the rows looked up by job.
QCoro::Task<int> PaymentRepo::setMethodOfJobPayments(QString jobId, QString method) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || jobId.isEmpty()) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    QCoro::Task<int> rewrite = rewritePaymentMethod(*userId, std::move(rows), method);
    co_return co_await std::move(rewrite);
}

namespace {

// The confirmed rows become refunded with `note`; the count, logged under the owner's id.
QCoro::Task<int> markRowsRefunded(const PaymentRepo& repo, QString ownerId, std::vector<JobPaymentsTableData> rows,
                                  QString note) {
    int count = 0;
    for (const JobPaymentsTableData& row : rows) {
        if (!isConfirmed(row)) continue;
        SettlePaymentOptions o;
        // settlePayment writes this note in place of the row's own. It is the key to undoing:
        // restoreRows later finds the rows by exactly this text.
        o.note = note;
        QCoro::Task<void> settle = repo.settlePayment(row.id, PaymentStatus::refunded, o);
        co_await std::move(settle);
        // Counts the rows handed to settlePayment, which returns nothing that would tell whether
        // it changed one.
        ++count;
    }
    if (count > 0)
        debugLog(QStringLiteral("[PaymentRepo] ") + ownerId + QStringLiteral(": ") + QString::number(count) +
                 QStringLiteral(" tahsilat iade edildi"));
    co_return count;
}

}  // namespace

// Marks the job's confirmed rows with the note refunded_with_job. restoreJobRefundPayments looks
// for the same text, so the two literals must change together.
QCoro::Task<int> PaymentRepo::markJobPaymentsRefunded(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || jobId.isEmpty()) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    QCoro::Task<int> marking =
        markRowsRefunded(*this, jobId, co_await std::move(read), QStringLiteral("refunded_with_job"));
    co_return co_await std::move(marking);
}

// The document's counterpart, with the note refunded_with_invoice, which
// restoreInvoiceRefundPayments looks for.
QCoro::Task<int> PaymentRepo::markInvoicePaymentsRefunded(QString invoiceId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || invoiceId.isEmpty()) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForInvoice(*userId, invoiceId);
    QCoro::Task<int> marking =
        markRowsRefunded(*this, invoiceId, co_await std::move(read), QStringLiteral("refunded_with_invoice"));
    co_return co_await std::move(marking);
}

namespace {

// Reverses markRowsRefunded for one kind of refund and returns how many rows it handed to
// settlePayment.
QCoro::Task<int> restoreRows(const PaymentRepo& repo, std::vector<JobPaymentsTableData> rows, QString note) {
    int count = 0;
    for (const JobPaymentsTableData& row : rows) {
        // Both status and note must fit. A row refunded with the note refunded_with_job stays
        // refunded when a document's refund is undone, and so does one refunded with some other
        // note or none.
        if (row.status.toLower() != QLatin1String("refunded") || row.note.value_or(QString()) != note) continue;
        SettlePaymentOptions o;
        // The new note replaces the refund mark, so a second undoing finds nothing to restore.
        o.note = QStringLiteral("refund_undone");
        QCoro::Task<void> settle = repo.settlePayment(row.id, PaymentStatus::confirmed, o);
        co_await std::move(settle);
        ++count;
    }
    co_return count;
}

}  // namespace

// Undoes markInvoicePaymentsRefunded and logs only when a row was handled, so calling it for a
// document without such a refund is quiet and returns 0.
QCoro::Task<int> PaymentRepo::restoreInvoiceRefundPayments(QString invoiceId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || invoiceId.isEmpty()) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForInvoice(*userId, invoiceId);
    QCoro::Task<int> restoring = restoreRows(*this, co_await std::move(read), QStringLiteral("refunded_with_invoice"));
    const int count = co_await std::move(restoring);
    if (count > 0)
        debugLog(QStringLiteral("[PaymentRepo] ") + invoiceId + QStringLiteral(": ") + QString::number(count) +
                 QStringLiteral(" tahsilat geri alindi"));
    co_return count;
}

// Undoes markJobPaymentsRefunded in the same way, by the note refunded_with_job.
QCoro::Task<int> PaymentRepo::restoreJobRefundPayments(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || jobId.isEmpty()) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    QCoro::Task<int> restoring = restoreRows(*this, co_await std::move(read), QStringLiteral("refunded_with_job"));
    const int count = co_await std::move(restoring);
    if (count > 0)
        debugLog(QStringLiteral("[PaymentRepo] ") + jobId + QStringLiteral(": ") + QString::number(count) +
                 QStringLiteral(" tahsilat geri alındı"));
    co_return count;
}

}  // namespace qw
