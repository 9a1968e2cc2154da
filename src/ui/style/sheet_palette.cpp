/*
 * Defines the sheets' colours as dark and light pairs, alpha included, and a black whose opacity
 * the caller chooses; the header's extern declarations give these constants external linkage.
 */
#include "ui/style/sheet_palette.h"

#include "ui/style/sheet_metrics.h"

namespace qw::SheetPalette {
// name, dark, light
const ColorRole frostedFill{"sheetFrostedFill", QColor(0x0A, 0x0F, 0x1A, 240), QColor(255, 255, 255, 245)};
const ColorRole handle{"sheetHandle", QColor(255, 255, 255, 56), QColor(0, 0, 0, 48)};
const ColorRole hairline{"sheetHairline", QColor(255, 255, 255, 26), QColor(0, 0, 0, 20)};
const ColorRole tabsFill{"statusTabsFill", QColor::fromRgb(0x1F2937), QColor::fromRgb(0xF8FAFC)};
QColor barrierAt(double opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }
}  // namespace qw::SheetPalette
