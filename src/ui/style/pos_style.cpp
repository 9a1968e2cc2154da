#include "ui/style/pos_style.h"

namespace qw::PosPalette {
// name, dark, light
const ColorRole abovePrice{"posAbovePrice", QColor(0x06, 0xB6, 0xD4), QColor(0x06, 0xB6, 0xD4)};
const ColorRole onPill{"posOnPill", QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)};
}  // namespace qw::PosPalette
