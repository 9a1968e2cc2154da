#pragma once
#include "ui/style/palette.h"

// Colours of the step-by-step sheets and their small pieces that the general palette has no
// role for.
namespace qw::SheetPalette {
extern const ColorRole frostedFill;  // over the blurred window behind the sheet
extern const ColorRole handle;       // the drag handle
extern const ColorRole hairline;     // the strongest part of the hairline divider
extern const ColorRole tabsFill;     // the box around the status tabs
// Behind an animated sheet: black at the given opacity.
QColor barrierAt(double opacity);
}  // namespace qw::SheetPalette
