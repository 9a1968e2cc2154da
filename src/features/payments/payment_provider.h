#pragma once
// What both card routes offer the payment flows: the card-reader app and the shop's card
// terminal take a request, report one result map on the return channel, and answer a status
// look-up by our reference afterwards.
#include "core/enum_names.h"
#include "core/enums.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

QW_ENUM(PaymentBlockReason, disabledRemotely, notConnected, appNotInstalled, currencyMismatch, invalidAmount,
        unsupportedPlatform)
QW_ENUM(PaymentResult, success, failed, cancelled, unknown)
QW_ENUM(PaymentOrigin, job, quick, pos)

// What a provider is asked to charge.
struct CardReaderRequest {
    double amount = 0;   // major units
    QString currency;    // ISO 4217 alphabetic code
    QString ourRef;      // the pending payment row's our_ref
    int decimals = 2;    // of the money settings
    QString ownerId;     // the job, else the document
    QString originName;  // PaymentOrigin member name
    std::optional<QString> title;
};

// A return map as a provider reads it.
struct CardReaderReturn {
    PaymentResult result = PaymentResult::unknown;
    std::optional<QString> transactionCode;
    std::optional<QString> failureCause;
};

// A provider's answer about one transaction.
struct CardTransactionStatus {
    bool found = false;
    bool successful = false;
    std::optional<double> amount;     // major units, may include a tip
    std::optional<double> tipAmount;  // major units
    std::optional<QString> transactionCode;
    std::optional<QString> cardLast4;
    std::optional<QString> cardBrand;
    std::optional<QString> currency;
    bool retryable = false;  // the look-up could not tell now; ask again later
    std::optional<QString> statusText;

    static CardTransactionStatus notFoundRetryable() {
        CardTransactionStatus s;
        s.retryable = true;
        return s;
    }
    static CardTransactionStatus notFoundFinal() { return {}; }
    bool operator==(const CardTransactionStatus&) const = default;
};

using PaymentReturnMap = QMap<QString, QString>;

class PaymentProvider {
public:
    virtual ~PaymentProvider() = default;

    // What the payment row stores as its provider ("sumup", "terminal_zvt").
    virtual QString providerKey() const = 0;
    virtual QString displayName() const = 0;
    virtual bool capabilityFlag() const = 0;
    // Why the provider cannot take this payment now, or none.
    virtual QCoro::Task<std::optional<PaymentBlockReason>> blockReason(QString currency, double amount) = 0;
    // Whether an attempt was started; its outcome arrives on the return channel.
    virtual QCoro::Task<bool> start(CardReaderRequest request) = 0;
    virtual CardReaderReturn parseReturn(const PaymentReturnMap& map) const = 0;
    // Never fails: a look-up that cannot tell answers a retryable status.
    virtual QCoro::Task<CardTransactionStatus> checkStatus(QString ourRef, std::optional<QString> transactionCode) = 0;
    // Whether the provider can be reached now; none for a provider without such a check.
    virtual std::function<QCoro::Task<bool>()> reachabilityCheck() { return {}; }
};

}  // namespace qw
