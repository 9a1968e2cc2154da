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

    // The confirmed amount covers the total within half a unit.
    bool isFullyPaid() const { return confirmed + halfMoneyUnit(decimals) >= total; }

    bool operator==(const JobPaymentSummary&) const = default;
};

}  // namespace qw
