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
extern const ColorRole scanIconFill;   // the scan sheet's icon square: the primary at 10 %
}  // namespace qw::ExpensePalette

// The expense report's colours: ink on paper, the same in both theme modes.
namespace qw::ExpensePdfPalette {
extern const ColorRole headerBand;    // the band at the top of every page
extern const ColorRole headerSubtle;  // "expense report" under the logo
extern const ColorRole onBand;        // texts on the header and section bands
extern const ColorRole sectionStart;  // a section bar's gradient, left
extern const ColorRole sectionEnd;    // and right
extern const ColorRole line;          // table lines, frames, the footer rule
extern const ColorRole labelFill;     // the label cells of the details table
extern const ColorRole lightBox;      // the description box
extern const ColorRole taxBox;        // the tax advantage box
extern const ColorRole taxValue;      // its figures
extern const ColorRole text;          // body text
extern const ColorRole muted;         // the footer and the "PDF n" lines
}  // namespace qw::ExpensePdfPalette
