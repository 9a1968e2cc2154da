#pragma once
#include "ui/style/metrics.h"

// The job form's sizes and tints (the general scale is in metrics.h; colours are the
// palette's job status, warning, primary, danger and success roles).
namespace qw::JobFormMetrics {
constexpr int maxWidth = 1100;
constexpr int pad = Spacing::xl;
constexpr int columnGap = Spacing::xl;
constexpr int sectionGap = Spacing::lg;
constexpr int rowGap = Spacing::md;
constexpr int statusTileGap = Spacing::sm;
constexpr int statusIcon = IconSize::xl;
constexpr int statusTilePad = Spacing::md;
constexpr int linkIconBox = 40;
constexpr int clearButton = 32;
constexpr int chipGap = Spacing::sm;
constexpr int stepButton = 28;
// A chosen status tile: its colour at 15 % under a 2 px border.
constexpr double statusTint = 0.15;
constexpr double statusBorderWidth = 2;
// The amber ground of the lock notice.
constexpr double lockTint = 0.12;
// Inputs of a locked form are drawn at half opacity.
constexpr double lockedOpacity = 0.5;
// The unit names listed under the unit input.
constexpr int unitListMaxHeight = 200;
constexpr int unitListMaxWidth = 400;
constexpr int unitListGap = Spacing::xs;
constexpr int unitListRadius = Radius::card;
constexpr int unitRowHeight = 40;
constexpr int unitRowPadH = Spacing::lg;
constexpr int unitRowIconGap = Spacing::lg;
}  // namespace qw::JobFormMetrics
