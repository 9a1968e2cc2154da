#pragma once
// What happened to a card payment and what follows from it: a card result is
// checked with the provider and its row settled, the pending rows of a provider
// are asked about again, payments taken by hand are recorded, a fully paid job
// is closed, the job's payment method follows what was really paid, and each
// settled payment gets its history entry.
#include "core/enums.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_outcome.h"
#include "features/payments/payment_provider.h"
#include "features/payments/payment_repo.h"
#include "features/payments/payment_return_channel.h"
#include "features/records/payment_records.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

namespace qw {

// A card attempt as started: its reference, its pending row and whether the provider took it.
struct CardStartResult {
    QString ourRef;
    QString paymentId;
    bool launched = false;
};

// What a collection road carries from the collect sheet to the card result.
struct CollectRoad {
    Json job;  // the job's column map
    PaymentOrigin origin = PaymentOrigin::job;
    int attempt = 0;
    std::function<void()> onComplete;
};

// The one waiting return subscription of the job collection road; a new road cancels the
// older one, whose result is then settled only by the recovery. Signing out cancels it.
PaymentReturnSubscription& jobFlowSubscription();

// The outcome of asking a provider about the user's pending rows.
struct PendingResolution {
    int resolved = 0;  // rows confirmed
    QList<ArrivedPayment> arrived;
    int stillPending = 0;  // rows the provider could not decide on now
    bool operator==(const PendingResolution&) const = default;
};

class PaymentCollection {
public:
    // Pending rows older than this are not asked about unless old rows are included.
    static constexpr int kPendingCheckDays = 90;

    PaymentCollection(std::shared_ptr<PaymentProvider> provider, PaymentRepo repository, JobRepo jobs);

    const std::shared_ptr<PaymentProvider>& provider() const { return provider_; }
    const PaymentRepo& repository() const { return repository_; }
    const JobRepo& jobs() const { return jobs_; }

    // A card route's result for the attempt `ourRef` of row `paymentId`, checked
    // with the provider: success (confirmed with the provider's figures, job
    // closed when paid), cancelled or failed (row failed; a refund is failed with
    // its history entry), or unknown (the row stays pending).
    QCoro::Task<PaymentResult> verifyReturn(QString ourRef, PaymentReturnMap result, QString paymentId);
    // Confirms the row with the provider's amount, tip, card and transaction code
    // (else `fallbackReference`); false, leaving it pending, when the provider's
    // currency is not the settings' currency.
    QCoro::Task<bool> settleConfirmed(QString paymentId, CardTransactionStatus status,
                                      std::optional<QString> fallbackReference = std::nullopt);
    // Asks the provider about each of the user's pending rows of this provider
    // that carries a reference (rows older than 90 days only when `includeOld`).
    QCoro::Task<PendingResolution> resolvePendingPayments(bool includeOld = false);
    // A confirmed row of `amount` taken by hand for the job, its history entry,
    // and the job closed when paid.
    QCoro::Task<void> recordManualPayment(QString currency, QString jobId, PaymentMethod method, double amount,
                                          std::optional<QString> note = std::nullopt);
    // Moves the job to DONE (through ACTIVE from PENDING) once its confirmed
    // payments cover its price; aligns its payment method first. Never throws.
    QCoro::Task<void> closeJobIfPaid(QString jobId);
    QCoro::Task<void> closeJobOfPayment(QString paymentId);
    // The job's payment method becomes the method with the largest confirmed
    // sum (the first met on a tie), with a "payment_method_aligned" entry. Never throws.
    QCoro::Task<void> alignJobPaymentMethod(QString jobId, QString currentMethod);
    // The "payment" history entry of a confirmed, refunded or failed row, on its
    // job or else its document. Never throws.
    QCoro::Task<void> writePaymentHistory(QString paymentId);
    // A payment-link code: the row stays pending with the trimmed code as its
    // provider reference; a blank code does nothing.
    QCoro::Task<void> markPendingWithReference(QString paymentId, QString code);

    // Every pending row of the job: one the provider reports paid is confirmed (with its
    // history entry and the job closed when paid), every other one becomes failed
    // "user_cancelled_pending"; a confirmation refused for its currency stays pending and is
    // counted in neither. (cancelled, confirmed).
    QCoro::Task<std::pair<int, int>> cancelPendingPayments(QString jobId);

    // ---- the collection road ----

    // The whole road of one collection for a job, from the invoice check to the card
    // attempt; it returns when it stops or waits for the card result. `screen` is the
    // screen that started it: up to the collect sheet's answer the road stops when it is
    // gone; afterwards only what needs it is left out.
    static QCoro::Task<void> collectForJob(QPointer<QWidget> screen, Json job, JobRepo jobs, PaymentOrigin origin,
                                           std::optional<PaymentRepo> repository = std::nullopt, int attempt = 0,
                                           std::function<void()> onComplete = {});
    // False when the user declined to collect against an invoice whose total differs
    // from the job amount (price plus refunded); every failure goes on.
    static QCoro::Task<bool> checkInvoiceAmount(QPointer<QWidget> screen, Json job, QString jobId,
                                                PaymentRepo repository);
    // Writes the pending row and the marker and starts the provider; a refused start
    // fails the row and removes the marker. Throws when the row cannot be written.
    QCoro::Task<CardStartResult> startCardReaderPayment(int attempt, QString currency, PaymentOrigin origin,
                                                        std::optional<QString> title, double amount,
                                                        std::optional<QString> jobId = std::nullopt,
                                                        std::optional<QString> invoiceId = std::nullopt,
                                                        std::optional<QString> note = std::nullopt);
    // The slip the terminal sent for the attempt, alone on the receipt printer, at most once
    // per attempt in a run: a job's payment has no sale receipt to carry it. Without a
    // printer that takes it one line is logged and the slip stays kept.
    static QCoro::Task<void> printCardSlip(PaymentRepo repository, QString ourRef);
    // The job road's card result: the progress sheet closes, the result is verified and
    // its outcome shown over the root.
    QCoro::Task<void> onCardReturn(PaymentReturnMap result, CardStartResult started, double attemptAmount,
                                   CollectRoad road);
    struct OutcomeDetails {
        bool terminalUnreachable = false;
        std::function<QCoro::Task<bool>()> probeAction;
        std::optional<QString> errorText;
        std::optional<QString> errorKey;
        int attempt = 0;
        std::function<void()> onComplete;
    };
    // Shows how the attempt ended over the root, applies what the user chose there, offers
    // the invoice and carries out a retry or the invoice creation.
    static QCoro::Task<void> presentOutcome(Json job, JobRepo jobs, PaymentOrigin origin, QString paymentId,
                                            PaymentRepo repository, PaymentCollection collection, double attemptAmount,
                                            bool succeeded, bool isTerminal, bool isPending, OutcomeDetails details);
    // The settling steps of an outcome on the attempt's row and the job.
    QCoro::Task<void> applyOutcome(QString currency, QString jobId, QString paymentId, PaymentOutcomeResult result);
    // Asks to mark the job's invoice paid once the confirmed payments cover it; on yes the
    // invoice becomes paid with a "status_change" history entry. Never throws.
    static QCoro::Task<void> offerMarkInvoicePaid(QPointer<QWidget> screen, QString jobId, PaymentRepo repository,
                                                  JobRepo jobs, std::optional<PaymentMethod> method, double jobTotal);

    // A collection for a stored provider key (blank: "sumup"), or none when its
    // provider cannot be made (no terminal settings, no affiliate key).
    static QCoro::Task<std::optional<PaymentCollection>> collectionForProvider(JobRepo jobs, PaymentRepo repository,
                                                                               std::optional<QString> key);

private:
    int decimals() const;
    QString currency() const;
    QCoro::Task<std::optional<JobPaymentsTableData>> findPayment(QString paymentId) const;

    std::shared_ptr<PaymentProvider> provider_;
    PaymentRepo repository_;
    JobRepo jobs_;
};

}  // namespace qw
