/*
 * Defines the key screens' colour roles as name, dark value, light value. The accents keep one
 * value in both themes, while untested and the roles from band to sheet change with the theme. The
 * photo controls don't change, as they sit on a picture and not on a themed surface.
 */
#include "ui/style/vehicle_key_style.h"

namespace qw::VehicleKeyPalette {
const ColorRole accent{"keyAccent", QColor::fromRgb(0x2563EB), QColor::fromRgb(0x2563EB)};
const ColorRole amber{"keyAmber", QColor::fromRgb(0xD97706), QColor::fromRgb(0xD97706)};
const ColorRole warnTint{"keyWarnTint", QColor::fromRgb(0xF59E0B), QColor::fromRgb(0xF59E0B)};
const ColorRole violet{"keyViolet", QColor::fromRgb(0x8B5CF6), QColor::fromRgb(0x8B5CF6)};
const ColorRole passed{"keyPassed", QColor::fromRgb(0x10B981), QColor::fromRgb(0x10B981)};
const ColorRole failed{"keyFailed", QColor::fromRgb(0xEF4444), QColor::fromRgb(0xEF4444)};
const ColorRole untested{"keyUntested", QColor::fromRgb(0x64748B), QColor::fromRgb(0x94A3B8)};
const ColorRole band{"keyBand", QColor::fromRgb(0x0A0F1A), QColor::fromRgb(0xF8FAFC)};
const ColorRole chipText{"keyChipText", QColor::fromRgb(0xE2E8F0), QColor::fromRgb(0x334155)};
const ColorRole handle{"keyHandle", QColor::fromRgb(0x1F2937), QColor::fromRgb(0xE2E8F0)};
const ColorRole sheet{"keySheet", QColor::fromRgb(0x111827), QColor::fromRgb(0xFFFFFF)};
// The top byte is the alpha: 0x8C is 140 of 255, about 55 % black; fromRgb would drop it and give
// solid black.
const ColorRole photoButton{"keyPhotoButton", QColor::fromRgba(0x8C000000), QColor::fromRgba(0x8C000000)};
// 0x73 is 115 of 255, about 45 %.
const ColorRole galleryArrowFill{"keyGalleryArrow", QColor::fromRgba(0x73000000), QColor::fromRgba(0x73000000)};
const ColorRole onPhoto{"keyOnPhoto", QColor::fromRgb(0xFFFFFF), QColor::fromRgb(0xFFFFFF)};
}  // namespace qw::VehicleKeyPalette
