#pragma once
// Colours of the expenses module: one per built-in category (the "other"
// category and unknown keys take the secondary text colour) and the cyan of
// entries made from a recurring series.
#include "ui/style/palette.h"

#include <QString>

namespace qw::ExpensePalette {
extern const ColorRole catFood;
extern const ColorRole catFuel;
extern const ColorRole catTools;
extern const ColorRole catSupplies;
extern const ColorRole catInventory;
extern const ColorRole catShipping;
extern const ColorRole catCustoms;
extern const ColorRole catCommission;
extern const ColorRole catVehicle;
extern const ColorRole catInsurance;
extern const ColorRole catRent;
extern const ColorRole catUtilities;
extern const ColorRole catMarketing;
extern const ColorRole catSoftware;
extern const ColorRole fromRecurring;  // history entries of generated payments
}  // namespace qw::ExpensePalette
