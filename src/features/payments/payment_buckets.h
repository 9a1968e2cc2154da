#pragma once
// The three buckets an amount is credited to by payment method: cash, card,
// and everything else (transfer and other methods).
#include <QMap>
#include <QString>
#include <functional>

namespace qw {

// "cash" in any letter case.
bool isCashMethod(const QString& method);

// Credits each part of the split under its own method and what the split
// leaves under the main method; without a split the whole amount goes under
// the main method. A part that is exactly 0 is not credited.
void allocatePaymentByMethod(const QString& mainMethod, const QMap<QString, double>* split,
                             const std::function<void(double)>& addOther, const std::function<void(double)>& addCard,
                             const std::function<void(double)>& addCash, double amount);

}  // namespace qw
