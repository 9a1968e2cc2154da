/*
 * Defines the stock category colours from 0xRRGGBB literals through a file-local helper; only
 * customCategory differs between the dark and light themes.
 */
#include "ui/style/inventory_palette.h"

namespace qw::InventoryPalette {
namespace {
// Shifts and masks split out the channels: 0xFFD700 gives 255, 215, 0. Bits above the low 24 are
// dropped, so an alpha byte has no effect and the colour is opaque.
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
}  // namespace

// name, dark, light
const ColorRole catKeys{"inventoryCatKeys", rgb(0xFFD700), rgb(0xFFD700)};
const ColorRole catLocks{"inventoryCatLocks", rgb(0x5E35B1), rgb(0x5E35B1)};
const ColorRole catTools{"inventoryCatTools", rgb(0x1E88E5), rgb(0x1E88E5)};
const ColorRole catAutomotive{"inventoryCatAutomotive", rgb(0x43A047), rgb(0x43A047)};
const ColorRole catElectronicAccess{"inventoryCatElectronicAccess", rgb(0x00ACC1), rgb(0x00ACC1)};
const ColorRole catSupplies{"inventoryCatSupplies", rgb(0xF57C00), rgb(0xF57C00)};
const ColorRole catOther{"inventoryCatOther", rgb(0x9E9E9E), rgb(0x9E9E9E)};
const ColorRole customCategoryAccent{"inventoryCustomCategoryAccent", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole customCategory{"inventoryCustomCategory", rgb(0x94A3B8), rgb(0x64748B)};
}  // namespace qw::InventoryPalette
