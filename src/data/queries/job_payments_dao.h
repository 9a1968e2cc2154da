#pragma once
// Payments and payment connections: batch upserts and the payments of a document.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/tables/job_payments_table.h"
#include "data/tables/payment_connections_table.h"

namespace qw {

class JobPaymentsDao : public DatabaseAccessor {
public:
    using DatabaseAccessor::DatabaseAccessor;
    JobPaymentsTable& jobPayments() const { return table<JobPaymentsTable>(); }
    PaymentConnectionsTable& paymentConnections() const { return table<PaymentConnectionsTable>(); }

    QCoro::Task<void> upsertAllPayments(std::vector<JobPaymentsTableCompanion> rows) {
        return upsertRows<JobPaymentsTable>(std::move(rows));
    }
    QCoro::Task<void> upsertAllConnections(std::vector<PaymentConnectionsTableCompanion> rows) {
        return upsertRows<PaymentConnectionsTable>(std::move(rows));
    }

    // Every payment of the user recorded against the job, of any status, not deleted; in no set order.
    QCoro::Task<std::vector<JobPaymentsTableData>> paymentsForJob(QString userId, QString jobId);
    // Every payment of the user recorded against the invoice, of any status, not deleted.
    QCoro::Task<std::vector<JobPaymentsTableData>> paymentsForInvoice(QString userId, QString invoiceId);
    // Whether the user's job has a payment that is confirmed or pending, not deleted.
    QCoro::Task<bool> hasOpenPayment(QString userId, QString jobId);
    // Every live row of the user, of any status, in database order.
    QCoro::Task<std::vector<JobPaymentsTableData>> fetchForUser(QString userId);

    // The user's pending payments, not deleted, in database order.
    QCoro::Task<std::vector<JobPaymentsTableData>> pendingForUser(QString userId);
    // The user's payment with this id, deleted or not; none for another user's row.
    QCoro::Task<std::optional<JobPaymentsTableData>> findById(QString userId, QString id);

    // The user's connection of the card provider `provider`, not deleted; the first in table order.
    QCoro::Task<std::optional<PaymentConnectionsTableData>> connectionFor(QString userId, QString provider);

    // The user's connections, not deleted, in id order; read again on every change of the table.
    ListStream<PaymentConnectionsTableData> watchConnections(QString userId);

    // Removes every payment_connections row of the user, of any provider, deleted or not; the count.
    QCoro::Task<int> deleteConnections(QString userId);

    // The user's failed payments of the job whose note carries the detached mark, not deleted.
    QCoro::Task<std::vector<JobPaymentsTableData>> detachedFailedForJob(QString userId, QString jobId);
    // The same over all of the user's jobs, in the order the table gives them.
    QCoro::Task<std::vector<JobPaymentsTableData>> detachedFailedPayments(QString userId);
    // The user's payments still in the older "detached" status, deleted or not.
    QCoro::Task<std::vector<JobPaymentsTableData>> legacyDetached(QString userId);

    // ---- payments of a document ----
    // The user's confirmed and pending payments of the document, not deleted, read once.
    QCoro::Task<std::vector<JobPaymentsTableData>> paymentsOfInvoiceQuery(QString userId, QString invoiceId);
    // Removes the user's rows of the document (the backend's go with the
    // document's queued delete); the rows removed.
    QCoro::Task<int> deleteForInvoice(QString userId, QString invoiceId);
};

}  // namespace qw
