/*
 * Builds the expense screens' category colours and the PDF report's colours as constant roles,
 * from 0xRRGGBB numbers unpacked by small file-local helpers. Apart from the scan icon's fill,
 * every value passes through rgb() and is opaque. The header has to be included here: its extern
 * declarations give these constants external linkage, which a namespace-scope const otherwise
 * lacks.
 */
#include "ui/style/expense_palette.h"

namespace qw::ExpensePalette {
namespace {
// Shifts and masks out one byte per channel, so 0x8D6E63 becomes 141, 110, 99. Bits above the
// lowest 24 are dropped, so an alpha put there has no effect.
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
}  // namespace

// name, dark, light: the category colours read the same in both themes.
const ColorRole catFood{"expenseCatFood", rgb(0x8D6E63), rgb(0x8D6E63)};
const ColorRole catFuel{"expenseCatFuel", rgb(0xFF8F00), rgb(0xFF8F00)};
const ColorRole catTools{"expenseCatTools", rgb(0x5E35B1), rgb(0x5E35B1)};
const ColorRole catSupplies{"expenseCatSupplies", rgb(0x1E88E5), rgb(0x1E88E5)};
const ColorRole catInventory{"expenseCatInventory", rgb(0x00838F), rgb(0x00838F)};
const ColorRole catShipping{"expenseCatShipping", rgb(0x6D4C41), rgb(0x6D4C41)};
const ColorRole catCustoms{"expenseCatCustoms", rgb(0x546E7A), rgb(0x546E7A)};
const ColorRole catCommission{"expenseCatCommission", rgb(0xAD1457), rgb(0xAD1457)};
const ColorRole catVehicle{"expenseCatVehicle", rgb(0x43A047), rgb(0x43A047)};
const ColorRole catInsurance{"expenseCatInsurance", rgb(0x00897B), rgb(0x00897B)};
const ColorRole catRent{"expenseCatRent", rgb(0xD81B60), rgb(0xD81B60)};
const ColorRole catUtilities{"expenseCatUtilities", rgb(0xE53935), rgb(0xE53935)};
const ColorRole catMarketing{"expenseCatMarketing", rgb(0x8E24AA), rgb(0x8E24AA)};
const ColorRole catSoftware{"expenseCatSoftware", rgb(0x3949AB), rgb(0x3949AB)};
const ColorRole fromRecurring{"expenseFromRecurring", rgb(0x06B6D4), rgb(0x06B6D4)};
// Spelled out with QColor because rgb() cannot carry an alpha; 26 of 255 is about 10 %.
const ColorRole scanIconFill{"expenseScanIconFill", QColor(0x25, 0x63, 0xEB, 26), QColor(0x25, 0x63, 0xEB, 26)};
}  // namespace qw::ExpensePalette

namespace qw::ExpensePdfPalette {
namespace {
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
// Takes a single value and uses it for both modes, so a report colour cannot differ between dark
// and light.
ColorRole paper(const char* name, unsigned v) { return ColorRole{name, rgb(v), rgb(v)}; }
}  // namespace

const ColorRole headerBand = paper("expensePdfHeaderBand", 0x1E40AF);
const ColorRole headerSubtle = paper("expensePdfHeaderSubtle", 0xBFDBFE);
const ColorRole onBand = paper("expensePdfOnBand", 0xFFFFFF);
const ColorRole sectionStart = paper("expensePdfSectionStart", 0x1E40AF);
const ColorRole sectionEnd = paper("expensePdfSectionEnd", 0x3B82F6);
const ColorRole line = paper("expensePdfLine", 0xCBD5E1);
const ColorRole labelFill = paper("expensePdfLabelFill", 0xF1F5F9);
const ColorRole lightBox = paper("expensePdfLightBox", 0xF8FAFC);
const ColorRole taxBox = paper("expensePdfTaxBox", 0xECFDF5);
const ColorRole taxValue = paper("expensePdfTaxValue", 0x047857);
const ColorRole text = paper("expensePdfText", 0x111827);
const ColorRole muted = paper("expensePdfMuted", 0x6B7280);
}  // namespace qw::ExpensePdfPalette
