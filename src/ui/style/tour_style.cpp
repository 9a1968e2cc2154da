/*
 * Defines the guided tour's theme colours and one shared default card style that copies from them.
 */
#include "ui/style/tour_style.h"

namespace qw::TourPalette {
// name, dark, light
const ColorRole shade{"tourShade", QColor::fromRgb(0x0D0D0D), QColor::fromRgb(0x0D0D0D)};
const ColorRole cardFill{"tourCardFill", QColor::fromRgb(0x111827), QColor::fromRgb(0xFFFFFF)};
const ColorRole cardBorder{"tourCardBorder", QColor::fromRgb(0x1F2937), QColor::fromRgb(0xE2E8F0)};
const ColorRole cardShadow{"tourCardShadow", QColor(0, 0, 0, 46), QColor(0, 0, 0, 46)};
const ColorRole exitText{"tourExitText", QColor::fromRgb(0xFFFFFF), QColor::fromRgb(0xFFFFFF)};
}  // namespace qw::TourPalette

namespace qw {

const TourStepCardStyle& defaultTourStepCardStyle() {
    // Built on the first call, because roles defined in other files may not exist yet while this
    // file's globals are initialised.
    static const TourStepCardStyle s;
    return s;
}

}  // namespace qw
