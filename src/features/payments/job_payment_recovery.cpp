/*
 * Looks for an earlier payment of one job that may have gone through, and offers it for recovery.
 * Each arrival of payments starts a check, which stops if one was already settled, an offer stands
 * or an open payment exists. Otherwise it uses a cached answer or asks the provider about the
 * first candidate. recoveryChecked_ carries the result between checks: while it is true, later
 * arrivals ask nothing.
 */
#include "features/payments/job_payment_recovery.h"

#include "core/async.h"
#include "features/payments/card_route.h"

#include <QPointer>

namespace qw {

// The order matters: a retryable answer wins even when found and successful are set. A final
// answer of found but not successful gives neverAskAgain.
RecoveryAnswer recoveryAnswerOf(const ProviderVerification& v) {
    if (v.retryable) return RecoveryAnswer::askAgainLater;
    if (v.found && v.successful) return RecoveryAnswer::reattach;
    return RecoveryAnswer::neverAskAgain;
}

JobPaymentRecovery::JobPaymentRecovery(QString jobId, Deps deps, QObject* parent)
    : QObject(parent), jobId_(std::move(jobId)), deps_(std::move(deps)) {}

void JobPaymentRecovery::onPayments(std::vector<JobPaymentsTableData> payments) {
    payments_ = std::move(payments);
    emit changed();
    if (!paymentRepairDone_) {
        // Set before the repair starts, so the repair runs at most once per object however often
        // payments arrive.
        paymentRepairDone_ = true;
        if (deps_.repo) detach(deps_.repo->repairPayments(), this, QStringLiteral("PaymentRepo"));
    }
    detach(runRecoveryCheck(), this, QStringLiteral("JobPaymentRecovery"));
}

void JobPaymentRecovery::offer(const JobPaymentsTableData& payment, double amount, bool terminalUnknown,
                               bool notTerminal) {
    recoveryPayment_ = payment;
    recoveryAmount_ = amount;
    recoveryDateText_ = formatRecoveryDate(payment.createdAt);
    recoveryTerminalUnknown_ = terminalUnknown;
    recoveryNotTerminal_ = notTerminal;
    emit changed();
}

QCoro::Task<void> JobPaymentRecovery::runRecoveryCheck() {
    // The object can be destroyed during any wait below, so members are touched only after self
    // has been tested again.
    QPointer<JobPaymentRecovery> self(this);
    auto finished = [self] {
        if (self) emit self->checkFinished();
    };
    if (recoveryChecked_ || recoveryPayment_) co_return finished();
    for (const JobPaymentsTableData& p : payments_)
        if (isOpenPayment(p)) co_return finished();
    if (deps_.cachedRecovery) {
        if (const std::optional<CachedRecovery> cached = deps_.cachedRecovery(jobId_)) {
            recoveryChecked_ = true;
            recoveryPayment_ = cached->payment;
            // The amount the provider verified goes before the one stored in the row.
            recoveryAmount_ = cached->verifiedAmount.value_or(cached->payment.amount);
            recoveryDateText_ = formatRecoveryDate(cached->payment.createdAt);
            emit changed();
            co_return finished();
        }
    }
    if (!deps_.repo) co_return finished();
    QCoro::Task<std::vector<JobPaymentsTableData>> read = deps_.repo->recoveryCandidates(jobId_);
    const std::vector<JobPaymentsTableData> candidates = co_await std::move(read);
    if (!self || candidates.empty()) co_return finished();
    // Set before the provider is asked, so payments arriving during the wait do not start a second
    // question. With no candidates it stays false and the next arrival looks again.
    recoveryChecked_ = true;
    const JobPaymentsTableData candidate = candidates.front();
    const QString ourRef = candidate.ourRef.value_or(QString()).trimmed();
    const QString providerRef = candidate.providerRef.value_or(QString()).trimmed();
    // Without either reference there is nothing to ask about, and the flag stays true.
    if (ourRef.isEmpty() && providerRef.isEmpty()) co_return finished();
    const QString key = candidate.provider.value_or(QString()).trimmed();
    std::shared_ptr<PaymentProvider> provider;
    if (deps_.resolveProvider) {
        QCoro::Task<std::shared_ptr<PaymentProvider>> resolving = deps_.resolveProvider(key);
        provider = co_await std::move(resolving);
    } else {
        QCoro::Task<std::shared_ptr<PaymentProvider>> resolving = resolvePaymentProvider(key, *deps_.repo);
        provider = co_await std::move(resolving);
    }
    if (!self) co_return;
    if (!provider) {
        // No provider could be made this time, so the next arrival may try again.
        recoveryChecked_ = false;
        co_return finished();
    }
    QCoro::Task<ProviderVerification> asked =
        provider->checkStatus(ourRef, providerRef.isEmpty() ? std::nullopt : std::optional<QString>(providerRef));
    const ProviderVerification v = co_await std::move(asked);
    if (!self) co_return;
    const bool terminal = isTerminalProviderKey(candidate.provider);
    switch (recoveryAnswerOf(v)) {
    case RecoveryAnswer::reattach: offer(candidate, v.amount.value_or(candidate.amount), false, !terminal); break;
    case RecoveryAnswer::neverAskAgain: {
        // Recorded through the repository, as the flag lasts only as long as this object.
        QCoro::Task<void> decline = deps_.repo->declineRecovery(candidate.id);
        co_await std::move(decline);
        break;
    }
    case RecoveryAnswer::askAgainLater:
        // An unclear terminal payment is offered with the row's own amount and marked unknown. For
        // the card reader nothing is offered, and the cleared flag lets the next arrival ask
        // again.
        if (terminal)
            offer(candidate, candidate.amount, true, false);
        else
            recoveryChecked_ = false;
        break;
    }
    finished();
}

}  // namespace qw
