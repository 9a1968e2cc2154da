/*
 * Builds the property roles from single hex values through two local helpers, one splitting the
 * number into a colour and one using it for both modes.
 */
#include "ui/style/property_style.h"

namespace qw::PropertyPalette {
namespace {
// Masks out each byte, so 0x43A047 becomes 67, 160, 71, fully opaque.
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
// The role keeps the name pointer without copying the text, so pass a string literal.
ColorRole both(const char* name, unsigned v) { return ColorRole{name, rgb(v), rgb(v)}; }
}  // namespace

const ColorRole residential = both("propertyResidential", 0x43A047);
const ColorRole commercial = both("propertyCommercial", 0x0097A7);
const ColorRole apartment = both("propertyApartment", 0x1E88E5);
const ColorRole office = both("propertyOffice", 0x00897B);
const ColorRole industrial = both("propertyIndustrial", 0x757575);
const ColorRole retail = both("propertyRetail", 0xE53935);
const ColorRole historyAdded = both("propertyHistoryAdded", 0x10B981);
const ColorRole historyEdited = both("propertyHistoryEdited", 0x2563EB);
const ColorRole historyRemoved = both("propertyHistoryRemoved", 0xEF4444);
const ColorRole unitsAccent = both("propertyUnitsAccent", 0x2563EB);
const ColorRole owner = both("propertyOwner", 0x10B981);
// Cyan, unlike Palette::jobActive, which is blue; qualify the name where both are in reach.
const ColorRole jobActive = both("propertyJobActive", 0x06B6D4);
const ColorRole jobPending = both("propertyJobPending", 0xF59E0B);
const ColorRole jobDone = both("propertyJobDone", 0x10B981);
}  // namespace qw::PropertyPalette
