#pragma once
// What the vehicle form reads out of a VIN without any network (the model
// year, the maker), the checks of the VIN, year, make and model fields, and
// the text folding every make and model comparison uses.
#include <QString>
#include <functional>
#include <optional>

namespace qw {

using TranslateFn = std::function<QString(const QString& key)>;

// Folds a text to a-z, 0-9 and single spaces: Turkish capitals first (İ -> i,
// I -> ı), lower case, then the accents of the folding table; every other
// character separates words (Škoda -> koda, Citroën -> citroen,
// Mercedes-Benz -> mercedes benz). An empty text comes back as it is.
QString normalizeSearchText(const QString& text);

// The translated error of a VIN, or none when it is valid or truly empty: 17
// characters after trimming, none of I, O and Q (any case). Nothing else is
// checked.
std::optional<QString> vinValidationError(const std::optional<QString>& vin, const TranslateFn& translate = {});
// The model year from the 10th character, read in the 30-year cycle that ends
// in the current calendar year (the clock's, local): in 2026 A is 2010, T is
// 2026, V is 1997 and 9 is 2009. None for a short VIN or a character outside
// the cycle (U, Z, 0, I, O, Q).
std::optional<int> vinModelYear(const QString& vin);
// The maker by the world manufacturer identifier: the first three characters,
// else the first two; none when neither is known or the VIN is shorter than 3.
std::optional<QString> vinMaker(const QString& vin);
// How many identifiers of two and of three characters the maker table holds.
int vinMakerTableSizeForTest();

// An empty field is valid; else a whole number from 1886 to next year.
std::optional<QString> vehicleYearValidator(const std::optional<QString>& text, const TranslateFn& translate = {});
// At least two characters after trimming.
std::optional<QString> vehicleMakeValidator(const std::optional<QString>& text, const TranslateFn& translate = {});
std::optional<QString> vehicleModelValidator(const std::optional<QString>& text, const TranslateFn& translate = {});

// Suggestion order: one equal to the typed text (ignoring case) first, else
// plain text order. A comparator: true when a comes before b.
bool exactMatchFirst(const QString& typed, const QString& a, const QString& b);

}  // namespace qw
