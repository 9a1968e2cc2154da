#pragma once
// How much of a job's or document's price is paid: the owner's total, the
// confirmed and the pending amounts, in the money decimals of the settings.

namespace qw {

struct JobPaymentSummary {
    double total = 0;
    double confirmed = 0;
    double pending = 0;
    int decimals = 2;

    bool operator==(const JobPaymentSummary&) const = default;
};

}  // namespace qw
