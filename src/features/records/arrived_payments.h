#pragma once
// The card payments a recovery run confirmed, handed over to the arrived-payment notice.
#include <QList>
#include <QString>

namespace qw {

struct ArrivedPayment {
    QString jobId;
    QString paymentId;
    double amount = 0;  // as the provider reports it, else the row's
    bool operator==(const ArrivedPayment&) const = default;
};

// Whether a summed total is left out of a notice: zero or below; NaN is kept.
bool isNonPositiveTotal(const QString& key, double total);

// The process-wide hand-over: replaced whole by a recovery run, taken by a notice and left
// empty in the same step, so no list is announced twice.
class ArrivedPaymentsToAnnounce {
public:
    static void replace(QList<ArrivedPayment> payments);
    // The list, with an empty one put in its place.
    static QList<ArrivedPayment> take();
};

}  // namespace qw
