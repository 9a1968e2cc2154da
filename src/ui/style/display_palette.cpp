/*
 * Defines two roles: a translucent hairline, white on dark and black on light, and an opaque plate
 * face.
 */
#include "ui/style/display_palette.h"

namespace qw::DisplayPalette {
// name, dark, light
const ColorRole cardDivider{"cardDivider", QColor(255, 255, 255, 26), QColor(0, 0, 0, 20)};
const ColorRole plateFill{"plateFill", QColor::fromRgb(0x0A0F1A), QColor::fromRgb(0xF8FAFC)};
}  // namespace qw::DisplayPalette
