#pragma once
// Deciding what happened to a card payment: the provider's status answer read into what to do
// with the pending row, and the check of a card result against the provider before the row is
// settled.
#include "core/enums.h"
#include "features/payments/payment_provider.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class PaymentRepo;

// Retryable keeps the row pending; found and successful confirms; a found refund or charge
// back refunds, a found failure or cancellation fails, any other found word keeps it; not
// found keeps it when asked to or after a reported success, else fails.
SettlementAction settlementVerdict(PaymentResult result, const CardTransactionStatus& status,
                                   bool keepWhenNotFound = false);
// A status without currency matches; another than the settings' currency is logged and does
// not.
bool currencyMatches(const CardTransactionStatus& status);

// The collection's work with one card route.
class PaymentCollection {
public:
    PaymentCollection(std::shared_ptr<PaymentProvider> provider, PaymentRepo* repository);

    PaymentProvider* provider() const { return provider_.get(); }

    // What follows a row that was confirmed or refunded (its history entry, closing a paid job);
    // nothing until the collection's follow-ups are given.
    std::function<QCoro::Task<void>(QString paymentId)> afterSettled;

    // Checks a card result with the provider and settles the payment row by the verdict:
    // success when it was confirmed, cancelled or failed when it failed, failed when refunded,
    // unknown while it stays pending.
    QCoro::Task<PaymentResult> verifyReturn(QString ourRef, PaymentReturnMap map, QString paymentId);
    // Confirms the row with the provider's figures unless its currency differs (then false).
    QCoro::Task<bool> settleConfirmed(QString paymentId, CardTransactionStatus status,
                                      std::optional<QString> fallbackReference = std::nullopt);

private:
    QCoro::Task<void> followUp(QString paymentId);

    std::shared_ptr<PaymentProvider> provider_;
    PaymentRepo* repository_;
};

}  // namespace qw
