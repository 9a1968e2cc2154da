#pragma once
// What happened to a card payment and what follows from it: a card result is
// checked with the provider and its row settled, the pending rows of a provider
// are asked about again, payments taken by hand are recorded, a fully paid job
// is closed, the job's payment method follows what was really paid, and each
// settled payment gets its history entry.
#include "core/enums.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_provider.h"
#include "features/payments/payment_records.h"
#include "features/payments/payment_repo.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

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

    // Writes a "payment" entry on a document's history.
    using DocumentHistory = std::function<QCoro::Task<void>(QString invoiceId, QString type, Json details)>;

    PaymentCollection(std::shared_ptr<PaymentProvider> provider, PaymentRepo repository, JobRepo jobs);

    const std::shared_ptr<PaymentProvider>& provider() const { return provider_; }
    const PaymentRepo& repository() const { return repository_; }
    const JobRepo& jobs() const { return jobs_; }
    void setDocumentHistory(DocumentHistory history) { documentHistory_ = std::move(history); }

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
    DocumentHistory documentHistory_;
};

}  // namespace qw
