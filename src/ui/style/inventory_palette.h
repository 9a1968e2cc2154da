#pragma once
// Colours of the built-in stock categories, read the same in both themes, and
// the fallbacks of categories a user made up.
#include "ui/style/palette.h"

namespace qw::InventoryPalette {
extern const ColorRole catKeys;
extern const ColorRole catLocks;
extern const ColorRole catTools;
extern const ColorRole catAutomotive;
extern const ColorRole catElectronicAccess;
extern const ColorRole catSupplies;
extern const ColorRole catOther;
// The item form's accent for a user's own category.
extern const ColorRole customCategoryAccent;
// Lists and pickers: a user's own category, muted in each theme.
extern const ColorRole customCategory;
}  // namespace qw::InventoryPalette
