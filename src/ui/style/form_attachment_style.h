#pragma once
// The attachment strip of a record form: 80 x 80 tiles with a remove disc, the file name under
// a file tile, and the box shown while there is none.
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

namespace qw::FormAttachmentMetrics {
constexpr int tileSide = 80;
constexpr int tileGap = Spacing::md;
constexpr int tileIcon = 32;
constexpr int tileRemoveSide = 22;
constexpr int tileRemoveIcon = IconSize::sm;
constexpr double tileCaptionSize = 9 * 1.3;  // 9 pt in logical pixels
constexpr int emptyIcon = 40;
}  // namespace qw::FormAttachmentMetrics

namespace qw::FormAttachmentPalette {
extern const ColorRole caption;      // the band under a file tile's name
extern const ColorRole removeDisc;   // the remove button's disc
extern const ColorRole removeCross;  // and its cross
}  // namespace qw::FormAttachmentPalette
