#pragma once
// A connected card-payment account fixes the business currency to its own, so
// amounts sent to the provider are in the account's currency.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

// The fields of the user's card-payment connection the lock reads.
struct PaymentConnectionInfo {
    QString status;  // "connected" when connected
    std::optional<QString> accountCurrency;
};

// Reads the user's connection (none when there is none); may fail.
using PaymentConnectionReader = std::function<QCoro::Task<std::optional<PaymentConnectionInfo>>()>;

// Reads the user's newest live connection row from the local database.
PaymentConnectionReader storedPaymentConnection(QString userId);

// The connected account's currency, trimmed and upper case; none when not
// connected or unknown. Never fails (failures are logged).
QCoro::Task<std::optional<QString>> connectedAccountCurrency(PaymentConnectionReader reader);

// Switches the settings currency to the locked one; gives the new code, or none
// when nothing changed. Never fails (failures are logged).
QCoro::Task<std::optional<QString>> applyCurrencyLock(PaymentConnectionReader reader);

}  // namespace qw
