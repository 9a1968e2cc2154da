#pragma once
// Texts of payments shared by the screens and the history timelines.
#include "core/json_fwd.h"

#include <QString>

namespace qw {

// "CASH", "CARD" and "TRANSFER" (any case) as their labels; anything else unchanged.
QString paymentMethodLabel(const QString& method);

// The sentence of a "payment" history entry from its details (amount, method,
// tip, failed, refunded).
QString paymentHistoryText(const Json& details);

// A number under a key of a details map; missing or not a number gives 0.
double detailsNumber(const Json& details, const char* key);

}  // namespace qw
