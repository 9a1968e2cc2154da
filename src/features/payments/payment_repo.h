#pragma once
// Where the program's own changes to job_payments rows are made and where they
// are read, always for the signed-in user. A payment write never calls the
// backend: the local row is written unsynced first and the change then always
// goes into the offline queue, online or not. Beside the rows: the user's
// card-reader account connection, the card details copied into documents and
// the card-reader app's status look-up.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "data/tables/job_payments_table.h"
#include "data/tables/payment_connections_table.h"
#include "features/payments/payment_provider.h"
#include "features/records/feature_repo.h"
#include "features/records/job_payment_summary.h"

#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// A detached card payment is stored as failed with "detached": true in its
// note. The note becomes a JSON object carrying the mark; a trimmed note that
// is no map of its own is kept under "_metin". (stripDetachedMark in
// records/job_status.h takes it off.)
QString markPaymentNoteDetached(const std::optional<QString>& note);

// Whether a payment carries a reference: one of the three texts is not blank.
bool anyNotBlank(const std::optional<QString>& a, const std::optional<QString>& b, const std::optional<QString>& c);

// Failed, carrying the detached mark, and with a reference to look it up by.
bool isRecoveryCandidate(const JobPaymentsTableData& row);
// Card-terminal provider keys start with "terminal_".
bool isTerminalProviderKey(const std::optional<QString>& key);
// Confirmed or pending.
bool isOpenPayment(const JobPaymentsTableData& row);
// created_at as "dd/MM/yy HH:mm" in local time; empty when it cannot be read.
QString formatRecoveryDate(const std::optional<QString>& text);

// The owner (exactly one of job and document) and the references of a new row.
struct RecordPaymentOptions {
    std::optional<QString> jobId;
    std::optional<QString> invoiceId;
    std::optional<QString> provider;
    std::optional<QString> providerRef;
    std::optional<QString> ourRef;
    std::optional<QString> note;
};

// The columns a settlement writes besides the status; an absent one stays as stored.
struct SettlePaymentOptions {
    std::optional<QString> providerRef;
    std::optional<double> amount;
    std::optional<double> tipAmount;
    std::optional<QString> cardLast4;
    std::optional<QString> cardBrand;
    std::optional<QString> note;
};

class PaymentRepo : public FeatureRepo {
public:
    // Queues one operation (operation, payload, record id, table, user id).
    using Enqueue = std::function<QCoro::Task<void>(QString, Json, QString, QString, QString)>;

    // The offline queue unless tests hand in another.
    explicit PaymentRepo(Deps deps = {}, Enqueue enqueue = {});

    static PaymentRepo& instance();
    static void resetInstance();

    // ---- reads: the signed-in user's rows, not deleted, in table order; empty when signed out ----

    QCoro::Task<std::vector<JobPaymentsTableData>> paymentsForInvoice(QString invoiceId) const;
    QCoro::Task<std::vector<JobPaymentsTableData>> jobPayments(QString jobId) const;
    QCoro::Task<std::vector<JobPaymentsTableData>> pendingPayments() const;
    // The confirmed amount (less tips, rounded to the settings' decimals) of the
    // document's or job's rows of `userId`, else of the signed-in user; 0 without either.
    QCoro::Task<double> confirmedPaidForInvoice(QString invoiceId, std::optional<QString> userId = {}) const;
    QCoro::Task<double> confirmedPaidForJob(QString jobId, std::optional<QString> userId = {}) const;
    // The user's card-reader account connection ("sumup", not deleted), or none.
    QCoro::Task<std::optional<PaymentConnectionsTableData>> getConnection() const;
    // The backend's authorization address for connecting the card-reader account; none when
    // the function fails or answers without one (logged).
    QCoro::Task<std::optional<QString>> authorizeUrl() const;
    // Disconnects the account on the backend, then deletes every local payment_connections
    // row of the user (all providers, soft-deleted ones too). False when signed out or on
    // any failure (logged), the local rows then left as they are.
    QCoro::Task<bool> disconnect() const;
    // Copies card_last4, card_brand and provider_ref of the document's first
    // confirmed payment with card digits into `document`, and the card slip of its
    // first confirmed payment that has one as "card_slip" (a list of lines). Never throws.
    QCoro::Task<void> addCardDetails(Json& document, QString invoiceId) const;

    // ---- card slips: the terminal's receipt lines of an attempt, on this device only ----

    // Keeps the lines under the attempt's reference for the signed-in user (replacing what
    // was kept). Nothing without a user, a reference or lines; a failed write is logged.
    QCoro::Task<void> keepCardSlip(QString ourRef, QStringList lines) const;
    // The lines kept for the attempt; empty when none (or on a failed read, logged).
    QCoro::Task<QStringList> cardSlip(QString ourRef) const;
    // The user's payments of the job that are not deleted, live and unsorted.
    // Nobody signed in: one empty list.
    ListStream<JobPaymentsTableData> watchJobPayments(QString jobId) const;

    // ---- writes: local first, unsynced, then always queued ----

    // Stores a new row and gives its id. Throws "Not authenticated", and
    // std::invalid_argument unless exactly one of job and document is given
    // (empty ids count as absent). A document row keeps "" in job_id locally;
    // the queued INSERT carries null.
    QCoro::Task<QString> recordPayment(QString currency, PaymentMethod method, PaymentStatus status, double amount,
                                       RecordPaymentOptions options = {}) const;
    // Moves the user's row to `status` with the given columns. Another user's or
    // a missing row changes nothing and queues nothing.
    QCoro::Task<void> settlePayment(QString paymentId, PaymentStatus status, SettlePaymentOptions options = {}) const;
    // One operation on job_payments, queued for the user whose row it is.
    QCoro::Task<void> enqueue(QString operation, QString recordId, Json payload, QString userId) const;

    // ---- the card-reader app ----

    // The backend's look-up of a card-reader transaction by our reference (and
    // the transaction code when known). Never throws: every failure answers
    // CardTransactionStatus::notFoundRetryable.
    QCoro::Task<CardTransactionStatus> verifyCardTransaction(QString ourRef,
                                                             std::optional<QString> transactionCode = {}) const;

    // The job's detached failed payments that can be looked up, newest first.
    QCoro::Task<std::vector<JobPaymentsTableData>> recoveryCandidates(QString jobId) const;
    // Every job's detached failed payments that can be looked up, in stored order; none when
    // signed out.
    QCoro::Task<std::vector<JobPaymentsTableData>> loadDetachedPaymentCandidates() const;
    // The provider said the payment did not go through: failed, without the
    // mark, so it is never offered again.
    QCoro::Task<void> declineRecovery(QString paymentId) const { return markDetachedNotReceived(paymentId); }
    // A detached payment the shop did not receive: failed, its note without the mark; queued.
    QCoro::Task<void> markDetachedNotReceived(QString paymentId) const;
    // A detached payment that did arrive: confirmed again (with `amount` when given), its note
    // without the mark; queued. Another user's row is left alone.
    QCoro::Task<void> reattachDetachedPayment(std::optional<double> amount, QString paymentId) const;
    // Turns the old "detached" status into failed with the mark; each change is
    // queued. Rows deleted on another device stay deleted.
    QCoro::Task<void> repairPayments() const;

    // ---- the job's payment lock ----

    // Whether the signed-in user's job has a confirmed or pending payment (false when signed out).
    QCoro::Task<bool> hasOpenPayment(QString jobId) const;
    // The job's confirmed and pending totals (less tips) against `total`;
    // without a signed-in user a summary without payments.
    QCoro::Task<JobPaymentSummary> summaryForJob(int decimals, QString jobId, double total) const;
    // Sum of the job's confirmed payments taken by a provider (card terminal
    // or card app), and of those paid through a payment link; 0 when signed out.
    QCoro::Task<double> providerPaymentTotal(QString jobId) const;
    QCoro::Task<double> linkPaymentTotal(QString jobId) const;
    // Lifts the job's payment lock: an open payment that a provider may still
    // hold becomes failed with the detached mark, every other row is deleted;
    // each change written locally first and queued. The number of rows handled.
    QCoro::Task<int> clearJobPayments(QString jobId) const;
    // The same over a document's rows; 0 when signed out or for an empty id.
    QCoro::Task<int> clearInvoicePayments(QString invoiceId) const;
    // The clearing itself over given rows, logged under `ownerId`.
    QCoro::Task<int> clearPaymentRows(QString ownerId, std::vector<JobPaymentsTableData> rows) const;
    // Sum of the document's confirmed payments a provider took; 0 when signed out or for an empty id.
    QCoro::Task<double> providerPaidForInvoice(QString invoiceId) const;

    // ---- document pages: method corrections and refunds (payment_refund_rows.cpp) ----

    // Each distinct trimmed, upper-cased method of the confirmed rows once, the largest total
    // (amount plus tip) first.
    static QStringList confirmedMethodsOf(const std::vector<JobPaymentsTableData>& rows);
    // Sets `method` on the confirmed rows that no provider took and that carry another
    // method, each written locally and queued; the number changed.
    QCoro::Task<int> rewritePaymentMethod(QString userId, std::vector<JobPaymentsTableData> rows, QString method) const;
    // rewritePaymentMethod over the document's or the job's rows; 0 when signed out or for an empty id.
    QCoro::Task<int> setMethodOfInvoicePayments(QString invoiceId, QString method) const;
    QCoro::Task<int> setMethodOfJobPayments(QString jobId, QString method) const;
    // The job's confirmed rows become refunded with the note "refunded_with_job"; the count.
    QCoro::Task<int> markJobPaymentsRefunded(QString jobId) const;
    // The document's confirmed rows become refunded with the note "refunded_with_invoice".
    QCoro::Task<int> markInvoicePaymentsRefunded(QString invoiceId) const;
    // Rows refunded with the document or the job become confirmed again ("refund_undone").
    QCoro::Task<int> restoreInvoiceRefundPayments(QString invoiceId) const;
    QCoro::Task<int> restoreJobRefundPayments(QString jobId) const;

private:
    // Rewrites the user's detached row with `status` (and `amount`), its note without the mark,
    // and queues the change; false when the user has no such row.
    QCoro::Task<bool> settleDetached(QString paymentId, QString status, std::optional<double> amount) const;
    Enqueue enqueue_;
};

}  // namespace qw
