#include "ui/style/tour_palette.h"

namespace qw::TourPalette {
// name, dark, light; the shade is #0D0D0D at 85 %.
const ColorRole shade{"tourShade", QColor(0x0D, 0x0D, 0x0D, 217), QColor(0x0D, 0x0D, 0x0D, 217)};
const ColorRole card{"tourCard", QColor(0x11, 0x18, 0x27), QColor(0xFF, 0xFF, 0xFF)};
}  // namespace qw::TourPalette

namespace qw {

const TourStepCardStyle& defaultTourStepCardStyle() {
    static const TourStepCardStyle s;
    return s;
}

}  // namespace qw
