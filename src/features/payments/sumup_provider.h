#pragma once
// The card-reader app as a payment provider: its payment URL with every
// parameter, the return link it opens afterwards, the launch through the
// desktop's URL opener, the reading of its return map and its status look-up
// through the backend. On this desktop the route always ends in a block
// reason; the shop's card terminal takes the card payments.
#include "features/payments/payment_provider.h"
#include "features/payments/payment_repo.h"

#include <QString>
#include <optional>

namespace qw {

inline constexpr const char* kCardReaderAppId = "com.quillworth.app";

// "sumupmerchant://pay/1.0?" with affiliate-key, amount, total, currency,
// foreign-tx-id, title (only when not blank), callback and app-id, in that
// order, form-encoded. Throws std::invalid_argument for decimals outside 0..20.
QString cardReaderPaymentUrl(const QString& affiliateKey, const QString& callbackUrl, const CardReaderRequest& request);
// "quillworth://sumup-result/<origin>/<owner id>", unencoded.
QString cardReaderCallbackUrl(const QString& ownerId, const QString& originName);
// The app's return map: success, cancelled, failed or unknown with its code and cause.
CardReaderReturn parseCardReaderReturn(const PaymentReturnMap& map);
// The translation key of a failure cause the user can act on, or none.
std::optional<QString> cardReaderErrorKey(const std::optional<QString>& failureCause);

class SumUpProvider : public PaymentProvider {
public:
    SumUpProvider(QString affiliateKey, PaymentRepo repository);
    const QString& affiliateKey() const { return affiliateKey_; }

    QString providerKey() const override { return QStringLiteral("sumup"); }
    QString displayName() const override { return QStringLiteral("SumUp"); }
    bool capabilityFlag() const override { return true; }
    // The gate's reason for the currency and amount, else unsupportedPlatform.
    QCoro::Task<std::optional<PaymentBlockReason>> blockReason(QString currency, double amount) override;
    // Opens the payment URL as an external application; false (and a log line) on any failure.
    QCoro::Task<bool> start(CardReaderRequest request) override;
    CardReaderReturn parseReturn(const PaymentReturnMap& map) const override { return parseCardReaderReturn(map); }
    QCoro::Task<CardTransactionStatus> checkStatus(QString ourRef, std::optional<QString> transactionCode) override;

    // The provider's start by its own name.
    QCoro::Task<bool> launch(CardReaderRequest request) { return start(std::move(request)); }

private:
    QString affiliateKey_;
    PaymentRepo repository_;
};

}  // namespace qw
