#pragma once
// How much of a job's or document's price is paid: the owner's total, the
// confirmed and the pending amounts, in the money decimals of the settings.
#include "core/money.h"

namespace qw {

struct JobPaymentSummary {
    double total = 0;
    double confirmed = 0;
    double pending = 0;
    int decimals = 2;

    // Half of the smallest money unit: the tolerance of every amount comparison of payments.
    double halfMinorUnit() const { return halfMoneyUnit(decimals); }
    // What is still to be collected; pending amounts are not deducted. Never below 0.
    double remaining() const {
        const double r = roundTo(total - confirmed, decimals);
        return r > 0 ? r : 0;
    }
    // The confirmed amount covers the total within half a unit.
    bool isFullyPaid() const { return total <= confirmed + halfMinorUnit(); }
    // What was confirmed beyond the total and what was refunded of it.
    double overcollected(double refunded) const { return confirmed - (total + refunded); }
    bool isOvercollected(double refunded) const { return overcollected(refunded) > halfMinorUnit(); }

    bool operator==(const JobPaymentSummary&) const = default;
};

}  // namespace qw
