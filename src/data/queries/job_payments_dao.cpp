/*
 * Reads and deletes one account's rows in job_payments and payment_connections. Each statement
 * written out here filters by user_id, so an id from another account matches nothing. Reads mostly
 * skip rows with deleted_at set, while the deletes remove rows physically, marked or not. The
 * methods differ mainly in how they treat status and deleted_at, so check both before swapping one
 * for another.
 */
#include "data/queries/job_payments_dao.h"
#include "data/queries/user_rows.h"

namespace qw {

QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::paymentsForInvoice(QString userId, QString invoiceId) {
    return selectRecords<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE user_id = ? AND invoice_id = ? AND deleted_at IS NULL"),
        {std::move(userId), std::move(invoiceId)});
}

QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::paymentsForJob(QString userId, QString jobId) {
    return selectRecords<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE user_id = ? AND job_id = ? AND deleted_at IS NULL"),
        {std::move(userId), std::move(jobId)});
}

// Compares the status trimmed and in lower case: " Pending " counts as open, "failed" or a NULL
// status does not. LIMIT 1 stops at the first match, since only existence matters. The lambda owns
// its strings because the parameters end when this function returns the task.
QCoro::Task<bool> JobPaymentsDao::hasOpenPayment(QString userId, QString jobId) {
    return executor().run([userId = std::move(userId), jobId = std::move(jobId)](SqlConnection& c) {
        return !c.select(
                     QStringLiteral("SELECT 1 FROM job_payments WHERE user_id = ? AND job_id = ? AND "
                                    "deleted_at IS NULL AND lower(trim(status)) IN ('confirmed', 'pending') LIMIT 1"),
                     {userId, jobId})
                    .isEmpty();
    });
}

QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::fetchForUser(QString userId) {
    return liveRowsOfUser<JobPaymentsTable>(executor(), std::move(userId));
}

// A detached payment is a failed one whose note contains the word detached inside double quotes:
// {"detached":true} matches, plain detached without quotes does not, nor does a NULL note.
QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::detachedFailedForJob(QString userId, QString jobId) {
    return selectRecords<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE user_id = ? AND job_id = ? AND status = 'failed' "
                       "AND note LIKE '%\"detached\"%' AND deleted_at IS NULL"),
        {std::move(userId), std::move(jobId)});
}

QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::detachedFailedPayments(QString userId) {
    return selectRecords<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE user_id = ? AND status = 'failed' "
                       "AND note LIKE '%\"detached\"%' AND deleted_at IS NULL"),
        {std::move(userId)});
}

// Matches the stored status as it is, without the trimming and lower-casing of hasOpenPayment.
QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::pendingForUser(QString userId) {
    return selectRecords<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE user_id = ? AND status = 'pending' AND deleted_at IS NULL"),
        {std::move(userId)});
}

// Also returns a soft-deleted payment, as deleted_at is not tested; a caller that needs a live one
// must look at that field itself.
QCoro::Task<std::optional<JobPaymentsTableData>> JobPaymentsDao::findById(QString userId, QString id) {
    return selectFirstOrNull<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE id = ? AND user_id = ? LIMIT 1"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<std::optional<PaymentConnectionsTableData>> JobPaymentsDao::connectionFor(QString userId,
                                                                                      QString provider) {
    return selectFirstOrNull<PaymentConnectionsTable>(
        QStringLiteral("SELECT * FROM payment_connections WHERE user_id = ? AND provider = ? AND deleted_at IS NULL "
                       "LIMIT 1"),
        {std::move(userId), std::move(provider)});
}

// The space before ORDER BY keeps it apart from the generated statement, and sorting by id gives
// the rows a steady order from one read to the next.
ListStream<PaymentConnectionsTableData> JobPaymentsDao::watchConnections(QString userId) {
    return liveList<PaymentConnectionsTableData>(
        attachedDatabase(), {QStringLiteral("payment_connections")},
        [sql = detail::liveRowsSql<PaymentConnectionsTable>() + QStringLiteral(" ORDER BY id"),
         userId = std::move(userId)](SqlConnection& c) { return PaymentConnectionsTable::query(c, sql, {userId}); },
        std::chrono::milliseconds(0));
}

// Removes the user's connections of every provider, including those already marked deleted.
QCoro::Task<int> JobPaymentsDao::deleteConnections(QString userId) {
    return executor().execute(QStringLiteral("DELETE FROM payment_connections WHERE user_id = ?"), {std::move(userId)});
}

// Here detached is the status itself, not a mark in the note of a failed payment, and soft-deleted
// rows are included.
QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::legacyDetached(QString userId) {
    return selectRecords<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE user_id = ? AND status = 'detached'"), {std::move(userId)});
}

// Narrower than paymentsForInvoice: a failed payment of the invoice is left out here but returned
// there.
QCoro::Task<std::vector<JobPaymentsTableData>> JobPaymentsDao::paymentsOfInvoiceQuery(QString userId,
                                                                                      QString invoiceId) {
    return selectRecords<JobPaymentsTable>(
        QStringLiteral("SELECT * FROM job_payments WHERE user_id = ? AND invoice_id = ? AND deleted_at IS NULL "
                       "AND status IN ('confirmed', 'pending')"),
        {std::move(userId), std::move(invoiceId)});
}

// Removes the invoice's payments whatever their status, confirmed ones too, and leaves no
// deleted_at mark behind.
QCoro::Task<int> JobPaymentsDao::deleteForInvoice(QString userId, QString invoiceId) {
    return executor().execute(QStringLiteral("DELETE FROM job_payments WHERE user_id = ? AND invoice_id = ?"),
                              {std::move(userId), std::move(invoiceId)});
}

}  // namespace qw
