/*
 * Defines document colours whose dark and light values match, so pages look alike in both modes.
 */
#include "ui/style/document_palette.h"

namespace qw::DocumentPalette {
// name, dark, light
const ColorRole paper{"paper", QColor::fromRgb(0xFFFFFF), QColor::fromRgb(0xFFFFFF)};
const ColorRole accent{"documentAccent", QColor::fromRgb(0x2196F3), QColor::fromRgb(0x2196F3)};
const ColorRole ink{"ink", QColor::fromRgb(0x000000), QColor::fromRgb(0x000000)};
// fromRgba reads 0xAARRGGBB: 0x42 is alpha 66 of 255, about 26 % black; fromRgb would make it
// solid.
const ColorRole signLine{"signLine", QColor::fromRgba(0x42000000), QColor::fromRgba(0x42000000)};
const ColorRole signHint{"signHint", QColor::fromRgba(0x61000000), QColor::fromRgba(0x61000000)};
const ColorRole pageShadow{"pageShadow", QColor::fromRgb(0x000000), QColor::fromRgb(0x000000)};
}  // namespace qw::DocumentPalette
