#include "ui/style/sheet_palette.h"

namespace qw::SheetPalette {
// name, dark, light
const ColorRole barrier{"sheetStepBarrier", QColor(0, 0, 0, 158), QColor(0, 0, 0, 97)};
const ColorRole frostedFill{"sheetFrostedFill", QColor(0x0A, 0x0F, 0x1A, 240), QColor(255, 255, 255, 245)};
const ColorRole handle{"sheetHandle", QColor(255, 255, 255, 56), QColor(0, 0, 0, 48)};
const ColorRole hairline{"sheetHairline", QColor(255, 255, 255, 26), QColor(0, 0, 0, 20)};
const ColorRole tabsFill{"statusTabsFill", QColor::fromRgb(0x1F2937), QColor::fromRgb(0xF8FAFC)};
}  // namespace qw::SheetPalette
