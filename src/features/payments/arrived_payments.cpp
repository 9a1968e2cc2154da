/*
 * Holds one process-wide list of arrived payments, which replace overwrites and take hands over
 * and empties, and sums amounts per key.
 */
#include "features/payments/arrived_payments.h"

#include <utility>

namespace qw {

namespace {
QList<ArrivedPayment>& arrivedPaymentsToAnnounce() {
    static QList<ArrivedPayment> payments;
    return payments;
}
}  // namespace

bool isNonPositiveTotal(const QString& key, double total) {
    Q_UNUSED(key);
    return total <= 0;  // false for NaN: such an entry stays
}

// Totals are complete before the check, so a negative amount counts against its key: 30 and -10
// stay as 20, while 50 and -50 give 0 and drop out.
QMap<QString, double> sumPositiveAmountsByKey(const QList<std::pair<QString, double>>& amounts) {
    QMap<QString, double> sums;
    for (const auto& [key, amount] : amounts) sums[key] += amount;
    for (auto it = sums.begin(); it != sums.end();) {
        if (isNonPositiveTotal(it.key(), it.value()))
            it = sums.erase(it);
        else
            ++it;
    }
    return sums;
}

void ArrivedPaymentsToAnnounce::replace(QList<ArrivedPayment> payments) {
    arrivedPaymentsToAnnounce() = std::move(payments);
}

QList<ArrivedPayment> ArrivedPaymentsToAnnounce::take() { return std::exchange(arrivedPaymentsToAnnounce(), {}); }

const QList<ArrivedPayment>& ArrivedPaymentsToAnnounce::current() { return arrivedPaymentsToAnnounce(); }

}  // namespace qw
