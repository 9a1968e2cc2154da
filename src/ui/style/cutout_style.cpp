/*
 * Defines the cut-out editor's colours, dark value first; the accent and erase colours are equal
 * in both themes.
 */
#include "ui/style/cutout_style.h"

namespace qw::CutoutPalette {
namespace {
QColor rgb(unsigned v) { return QColor::fromRgb(v); }
}  // namespace
const ColorRole accent{"cutoutAccent", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole erase{"cutoutErase", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole lens{"cutoutLens", rgb(0x111827), rgb(0xFFFFFF)};
const ColorRole checkerBase{"cutoutCheckerBase", rgb(0x2C2C30), rgb(0xFFFFFF)};
const ColorRole checkerSquare{"cutoutCheckerSquare", rgb(0x3A3A3F), rgb(0xE6E6EA)};
// Alpha leads here: 0xE6 is about 90 %, 0xF2 about 95 %; rgb() would make them opaque.
const ColorRole chipFill{"cutoutChipFill", QColor::fromRgba(0xE61F2937), QColor::fromRgba(0xF2FFFFFF)};
const ColorRole previewBorder{"cutoutPreviewBorder", rgb(0x334155), rgb(0xE2E8F0)};
}  // namespace qw::CutoutPalette
