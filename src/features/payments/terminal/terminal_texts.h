#pragma once
// The user's words for what the card terminal reported: the failure of a payment by its
// result code or kind, the terminal's own text, and a failed connection test.
#include "features/payments/payment_provider.h"

#include <QString>
#include <optional>

namespace qw {

// The translation key for a terminal map: first by "zvt-code", then by "zvt-kind"; none for a
// success and for kinds it does not know.
std::optional<QString> terminalFailureKey(const PaymentReturnMap& map);
// "zvt-text" trimmed, none when absent or empty.
std::optional<QString> terminalResultText(const PaymentReturnMap& map);
// The attempt did not get through to the terminal at all.
bool isTerminalUnreachable(const PaymentReturnMap& map);
// The key of the message for a failed connection test's error word.
QString terminalTestErrorKey(const QString& errorWord);

}  // namespace qw
