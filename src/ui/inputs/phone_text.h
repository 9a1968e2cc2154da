#pragma once
// Text rules of the phone inputs: country search, dial codes and comparing numbers.
#include <QString>
#include <optional>

#include "settings/phone_countries.h"

namespace qw {

// Latin letters with accents folded to their base letter (a fixed table; letters outside it,
// such as s with cedilla or the dotless i, stay as they are).
QString foldLatinAccents(const QString& text);

// Whether a country fits a lower-cased, folded search: a query of digits (with or without a
// leading plus) matches dial codes containing them; any other query matches English or
// translated names containing it.
bool countryMatchesQuery(const PhoneCountry& country, const QString& foldedQuery);

// The number without a leading plus and the country's dial code, trimmed.
QString stripDialCode(const QString& number, const PhoneCountry& country);

// Spaces, dashes, dots and brackets removed, "+" put in front.
QString cleanPhoneNumber(const QString& phone);
// After clean-up, "+" and 7 to 15 ASCII digits.
bool isValidPhoneNumber(const std::optional<QString>& phone);

bool hasNoDigits(const QString& text);
int digitCount(const QString& text);

// One identity per phone number however it is written: the dial code and the national digits
// without leading zeros; the bare digits when no country fits.
QString canonicalPhone(const QString& phone, const QString& countryCode);

}  // namespace qw
