#pragma once
// The job detail screen's payments and its look for a card payment whose
// outcome was lost: on each payments event it asks the payment provider about
// the newest detached payment and fills the offer to re-attach it.
#include "data/tables/job_payments_table.h"
#include "features/payments/payment_provider.h"
#include "features/payments/payment_repo.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

namespace qw {

// What a provider's status look-up answered.
using ProviderVerification = CardTransactionStatus;

enum class RecoveryAnswer { reattach, neverAskAgain, askAgainLater };
// Retryable wins; then found and successful re-attaches; anything else is never asked again.
RecoveryAnswer recoveryAnswerOf(const ProviderVerification& v);

// A detached payment the jobs list already verified.
struct CachedRecovery {
    JobPaymentsTableData payment;
    std::optional<double> verifiedAmount;
};

class JobPaymentRecovery : public QObject {
    Q_OBJECT
public:
    struct Deps {
        PaymentRepo* repo = nullptr;
        // The provider of a stored provider key, or none; resolvePaymentProvider when unset.
        std::function<QCoro::Task<std::shared_ptr<PaymentProvider>>(QString key)> resolveProvider;
        // The verified entry of the job, filled ahead of time by the jobs list.
        std::function<std::optional<CachedRecovery>(const QString& jobId)> cachedRecovery;
    };

    JobPaymentRecovery(QString jobId, Deps deps, QObject* parent = nullptr);

    // One event of the job's payments watch: keeps the list, starts the repair
    // once, and runs the recovery check.
    void onPayments(std::vector<JobPaymentsTableData> payments);
    QCoro::Task<void> runRecoveryCheck();

    const std::vector<JobPaymentsTableData>& payments() const { return payments_; }
    bool paymentRepairDone() const { return paymentRepairDone_; }
    const std::optional<JobPaymentsTableData>& recoveryPayment() const { return recoveryPayment_; }
    double recoveryAmount() const { return recoveryAmount_; }
    const QString& recoveryDateText() const { return recoveryDateText_; }
    bool recoveryChecked() const { return recoveryChecked_; }
    bool recoveryTerminalUnknown() const { return recoveryTerminalUnknown_; }
    bool recoveryNotTerminal() const { return recoveryNotTerminal_; }

signals:
    // The payments list or the offer changed: the screen redraws.
    void changed();
    // A repair or recovery run has ended (tests wait on it).
    void checkFinished();

private:
    void offer(const JobPaymentsTableData& payment, double amount, bool terminalUnknown, bool notTerminal);

    QString jobId_;
    Deps deps_;
    std::vector<JobPaymentsTableData> payments_;
    bool paymentRepairDone_ = false;
    std::optional<JobPaymentsTableData> recoveryPayment_;
    double recoveryAmount_ = 0;
    QString recoveryDateText_;
    bool recoveryChecked_ = false;
    bool recoveryTerminalUnknown_ = false;
    bool recoveryNotTerminal_ = false;
};

}  // namespace qw
