/*
 * Keeps one list for the whole process in a function-local static: replace overwrites it, dropping
 * payments nobody has taken yet, and take swaps it for an empty one.
 */
#include "features/records/arrived_payments.h"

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

void ArrivedPaymentsToAnnounce::replace(QList<ArrivedPayment> payments) {
    arrivedPaymentsToAnnounce() = std::move(payments);
}

QList<ArrivedPayment> ArrivedPaymentsToAnnounce::take() { return std::exchange(arrivedPaymentsToAnnounce(), {}); }

}  // namespace qw
