/*
 * Hands an amount out to three callbacks by method name: the split's parts go first, each under
 * its own key, and what remains goes to the main method.
 */
#include "features/payments/payment_buckets.h"

namespace qw {

bool isCashMethod(const QString& method) { return method.compare(u"cash", Qt::CaseInsensitive) == 0; }

void allocatePaymentByMethod(const QString& mainMethod, const QMap<QString, double>* split,
                             const std::function<void(double)>& addOther, const std::function<void(double)>& addCard,
                             const std::function<void(double)>& addCash, double amount) {
    const auto credit = [&](const QString& method, double part) {
        if (part == 0) return;
        if (isCashMethod(method))
            addCash(part);
        else if (method.compare(u"card", Qt::CaseInsensitive) == 0)
            addCard(part);
        else
            addOther(part);
    };
    if (!split || split->isEmpty()) {
        credit(mainMethod, amount);
        return;
    }
    double used = 0;
    for (auto it = split->constBegin(); it != split->constEnd(); ++it) {
        credit(it.key(), it.value());
        used += it.value();
    }
    // With amount 100 and a split of card 30 and cash 50, the main method gets 20; a split that
    // uses all 100 leaves 0, which credit drops.
    credit(mainMethod, amount - used);
}

}  // namespace qw
