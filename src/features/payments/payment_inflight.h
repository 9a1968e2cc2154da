#pragma once
// The device preference that marks a card attempt still waiting for its result
// ("payment_inflight"), so an interrupted payment can be found again.
class QSettings;

namespace qw {

inline constexpr const char* kPaymentInflightKey = "payment_inflight";

// Removes the marker from `preferences` (the settings service's device
// preferences when none); a missing store or marker is no error.
void clearPaymentInflight(QSettings* preferences = nullptr);

}  // namespace qw
