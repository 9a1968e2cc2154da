#pragma once
// The payment repository's side of the job detail screen: the job's payments
// live, the card payments whose outcome was lost (and may be re-attached), and
// the repair of payment rows older versions left behind.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "data/tables/job_payments_table.h"
#include "features/feature_repo.h"
#include "features/payments/job_payment_summary.h"

#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// A detached card payment is stored as failed with "detached": true in its
// note. The note becomes a JSON object carrying the mark; a plain-text note is
// kept under "_metin". (stripDetachedMark in jobs/job_status.h takes it off.)
QString markPaymentNoteDetached(const std::optional<QString>& note);

// Failed, carrying the detached mark, and with a reference to look it up by.
bool isRecoveryCandidate(const JobPaymentsTableData& row);
// Card-terminal provider keys start with "terminal_".
bool isTerminalProviderKey(const std::optional<QString>& key);
// Confirmed or pending.
bool isOpenPayment(const JobPaymentsTableData& row);
// created_at as "dd/MM/yy HH:mm" in local time; empty when it cannot be read.
QString formatRecoveryDate(const std::optional<QString>& text);

// The columns a settlement may write besides the status; absent ones stay as they are.
struct PaymentSettleFields {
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

    // The user's payments of the job that are not deleted, live and unsorted.
    // Nobody signed in: one empty list.
    ListStream<JobPaymentsTableData> watchJobPayments(QString jobId) const;
    // The job's detached failed payments that can be looked up, newest first.
    QCoro::Task<std::vector<JobPaymentsTableData>> recoveryCandidates(QString jobId) const;
    // The provider said the payment did not go through: failed, without the
    // mark, so it is never offered again.
    QCoro::Task<void> declineRecovery(QString paymentId) const;
    // Brings back payment rows that carry a deleted_at and turns the old
    // "detached" status into failed with the mark; each change is queued.
    QCoro::Task<void> repairPayments() const;
    // Moves the signed-in user's row to the status with the given columns, unsynced, and queues
    // the change; another user's row (or none) changes nothing and queues nothing.
    QCoro::Task<void> settlePayment(QString paymentId, PaymentStatus status, PaymentSettleFields fields = {}) const;

    // ---- the job's payment lock ----

    // Whether the signed-in user's job has a confirmed or pending payment (false when signed out).
    QCoro::Task<bool> hasOpenPayment(QString jobId) const;
    // The job's confirmed and pending totals against `total`; without a
    // signed-in user a summary without payments.
    QCoro::Task<JobPaymentSummary> summaryForJob(int decimals, QString jobId, double total) const;
    // Sum of the job's confirmed payments taken by a provider (card terminal
    // or card app), and of those paid through a payment link; 0 when signed out.
    QCoro::Task<double> providerPaymentTotal(QString jobId) const;
    QCoro::Task<double> linkPaymentTotal(QString jobId) const;
    // Lifts the job's payment lock: an open payment that a provider may still
    // hold becomes failed with the detached mark, every other row is deleted;
    // each change written locally first and queued. The number of rows handled.
    QCoro::Task<int> clearJobPayments(QString jobId) const;

private:
    QCoro::Task<void> queue(QString operation, Json payload, QString id, QString userId) const;
    Enqueue enqueue_;
};

}  // namespace qw
