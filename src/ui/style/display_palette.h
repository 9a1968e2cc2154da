#pragma once
#include "ui/style/palette.h"

// Colours of the screen frame, cards and record badges that the general palette has no role for.
namespace qw::DisplayPalette {
extern const ColorRole cardDivider;  // the hairline under a detail card's header
extern const ColorRole plateFill;    // a vehicle number plate's face
}  // namespace qw::DisplayPalette
