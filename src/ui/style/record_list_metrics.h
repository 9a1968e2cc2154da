#pragma once
#include "ui/style/metrics.h"

// Sizes and timings of the animated record lists, in logical pixels and milliseconds.
namespace qw::RecordListMetrics {

// A row growing in or shrinking out.
constexpr int revealMs = 320;
// A new row waits this long before it grows in, so a burst of rows starts together.
constexpr int entranceDelayMs = 180;
// The default reveal slides in from this fraction of the row's height above its place.
constexpr double revealSlide = 0.12;
// The scale reveal grows from this scale to full size.
constexpr double revealScaleFrom = 0.92;

// A removed row is dropped at the latest after this long, even if its animation never ends.
constexpr int removalDeadlineMs = 5000;
// More rows than this vanishing at once (a new filter, a bulk delete) are replaced without animation.
constexpr int maxAnimatedRemovals = 3;
// A record counts as new when it was created less than this long before it shows.
constexpr int newRowWindowMs = 10000;

// The tint of a new row: held, then faded out.
constexpr int highlightHoldMs = 1400;
constexpr int highlightFadeMs = 600;
constexpr double highlightAlpha = 0.16;
constexpr int highlightRadius = Radius::card;

// The pulse a process-wide signal plays on one element, and how long a request waits for it.
constexpr int pulseMs = 700;
constexpr int pulseWaitMs = 1200;

// The list itself.
constexpr int spinnerSide = 32;
constexpr double spinnerStroke = 3;
constexpr int loadingMoreSide = 24;
constexpr double loadingMoreStroke = 2;
constexpr int loadingMorePadV = Spacing::lg;
constexpr int gridGap = Spacing::lg;
constexpr int defaultRowGap = Spacing::sm;
constexpr int defaultLoadMoreExtent = 400;
// Rows built beyond the viewport's edges, so a short scroll finds them ready.
constexpr int overscan = 200;
// The height assumed for a row that was never built.
constexpr int estimatedRowHeight = 72;

}  // namespace qw::RecordListMetrics
