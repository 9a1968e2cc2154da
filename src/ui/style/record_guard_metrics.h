#pragma once
#include "ui/style/metrics.h"

// The sheets shown when a record open in a form was deleted elsewhere.
namespace qw::RecordGuardMetrics {
constexpr int actionGap = Spacing::smPlus;  // between the stacked full-width buttons
constexpr int editingBodyLines = 6;
constexpr int movedBodyLines = 8;
constexpr int movedSelfCloseMs = 5000;
}  // namespace qw::RecordGuardMetrics
