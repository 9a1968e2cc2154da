#pragma once
// Fixes the program's clock for one scope and gives the real clock back at its end, also when an
// assertion leaves the test early.
#include "core/timestamps.h"

namespace qw::test {

class ClockScope {
public:
    explicit ClockScope(const Instant& at) { Clock::setNowForTesting(at); }
    ~ClockScope() { Clock::setNowForTesting(std::nullopt); }
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;
};

}  // namespace qw::test
