/*
 * Settles a pending payment row by asking the provider instead of relying on the card result
 * alone. verifyReturn parses the result, fetches the provider's status, turns both into a verdict
 * and writes the row through the repository; confirmed and refunded rows then run the afterSettled
 * callback. The repository is a plain pointer that is not owned, so it has to outlive the
 * collection and its running tasks.
 */
#include "features/payments/payment_settlement.h"

#include "core/log.h"
#include "features/payments/payment_repo.h"
#include "settings/settings_service.h"

namespace qw {

SettlementAction settlementVerdict(PaymentResult result, const CardTransactionStatus& status, bool keepWhenNotFound) {
    if (status.retryable) return SettlementAction::keepPending;
    if (status.found && status.successful) return SettlementAction::confirm;
    if (status.found) {
        const QString word = status.statusText.value_or(QString()).trimmed().toUpper();
        if (word == QLatin1String("REFUNDED") || word == QLatin1String("CHARGE_BACK") ||
            word == QLatin1String("CHARGEBACK"))
            return SettlementAction::refunded;
        if (word == QLatin1String("FAILED") || word == QLatin1String("CANCELLED") || word == QLatin1String("CANCELED"))
            return SettlementAction::fail;
        return SettlementAction::keepPending;
    }
    // For a transaction that was not found the reported result decides: success waits, whereas any
    // other result fails unless keepWhenNotFound is set.
    if (keepWhenNotFound) return SettlementAction::keepPending;
    return result == PaymentResult::success ? SettlementAction::keepPending : SettlementAction::fail;
}

bool currencyMatches(const CardTransactionStatus& status) {
    const QString theirs = status.currency.value_or(QString()).trimmed();
    if (theirs.isEmpty()) return true;
    const QString ours = SettingsService::instance().currencyCode();
    if (theirs.toUpper() == ours.toUpper()) return true;
    debugLog(QStringLiteral("[PaymentCollection] tutar yazılmadı: para birimi ") + theirs + QStringLiteral(" ≠ ") +
             ours);
    return false;
}

PaymentCollection::PaymentCollection(std::shared_ptr<PaymentProvider> provider, PaymentRepo* repository)
    : provider_(std::move(provider)), repository_(repository) {}

QCoro::Task<void> PaymentCollection::followUp(QString paymentId) {
    if (!afterSettled) co_return;
    // A coroutine lambda keeps its captures inside afterSettled, so the callback must not be
    // replaced while this wait runs.
    auto following = afterSettled(paymentId);
    co_await std::move(following);
}

QCoro::Task<bool> PaymentCollection::settleConfirmed(QString paymentId, CardTransactionStatus status,
                                                     std::optional<QString> fallbackReference) {
    // Checked before anything is written: an amount in another currency must not land in the row,
    // which therefore stays pending.
    if (!currencyMatches(status)) {
        debugLog(QStringLiteral("[PaymentCollection] tutar bilinemedi — satır bekleyen kaldı: ") + paymentId);
        co_return false;
    }
    PaymentSettleFields fields;
    // The code in the status wins; the fallback, which verifyReturn takes from the card result,
    // serves only when the status has none.
    fields.providerRef = status.transactionCode ? status.transactionCode : fallbackReference;
    fields.amount = status.amount;
    fields.tipAmount = status.tipAmount;
    fields.cardLast4 = status.cardLast4;
    fields.cardBrand = status.cardBrand;
    auto settling = repository_->settlePayment(paymentId, PaymentStatus::confirmed, fields);
    co_await std::move(settling);
    co_return true;
}

QCoro::Task<PaymentResult> PaymentCollection::verifyReturn(QString ourRef, PaymentReturnMap map, QString paymentId) {
    const CardReaderReturn parsed = provider_->parseReturn(map);
    auto asking = provider_->checkStatus(ourRef, std::nullopt);
    const CardTransactionStatus status = co_await std::move(asking);
    switch (settlementVerdict(parsed.result, status, false)) {
    case SettlementAction::confirm: {
        auto settling = settleConfirmed(paymentId, status, parsed.transactionCode);
        // A currency mismatch is reported as unknown rather than failed, and the follow-up is
        // skipped because the row was not confirmed.
        if (!co_await std::move(settling)) co_return PaymentResult::unknown;
        auto following = followUp(paymentId);
        co_await std::move(following);
        co_return PaymentResult::success;
    }
    case SettlementAction::fail: {
        auto settling = repository_->settlePayment(paymentId, PaymentStatus::failed, {});
        co_await std::move(settling);
        // Cancelled needs the card result to say so: a status of CANCELLED with a result of failed
        // still gives failed.
        co_return parsed.result == PaymentResult::cancelled ? PaymentResult::cancelled : PaymentResult::failed;
    }
    case SettlementAction::refunded: {
        PaymentSettleFields fields;
        fields.providerRef = status.transactionCode ? status.transactionCode : parsed.transactionCode;
        auto settling = repository_->settlePayment(paymentId, PaymentStatus::refunded, fields);
        co_await std::move(settling);
        auto following = followUp(paymentId);
        co_await std::move(following);
        co_return PaymentResult::failed;
    }
    case SettlementAction::keepPending: break;
    }
    co_return PaymentResult::unknown;
}

}  // namespace qw
