#pragma once
#include "core/invoice_settings.h"

#include <QString>
#include <optional>

namespace qw {

// Money text with the current settings (see currentInvoiceSettings()); a
// settings change is seen by the next call.
QString formatMoney(double amount);

// Decimal places of the current currency, from the current document settings.
int currentDecimalPlaces();

// The value rounded to the given decimal places: the exact binary value is
// rounded, halves away from zero (2.675 is stored just below the half, so it
// gives 2.67; 2.5 to 0 places gives 3, -2.5 gives -3). Negative places count
// as 0. NaN and infinities come back unchanged; a result of zero is +0.
double roundTo(double value, int places);

// A number with at most `decimals` decimals (rounded), trailing zeros dropped, none when
// whole: 4 gives 1.5, 2, 0.3333; 1 gives 2.3 for 2.25.
QString formatTrimmedNumber(double value, int decimals);
// A rate as a number with at most three decimals and no trailing zeros.
QString taxRateNumberText(double rate);

// Half of the smallest unit at the given decimal places (0.005 at 2): two
// amounts that differ by no more than this count as equal.
double halfMoneyUnit(int places);

// The amount a person typed, in either the European (1.234,56) or the English
// (1,234.56) way; nothing when the text is null, blank or not a readable
// number. Currency symbols and letters are not stripped. Amounts too large
// for a double give nothing. Never throws.
std::optional<double> parseAmount(const QString& text);
double parseAmountOrZero(const QString& text);

// The typed text with white space removed and grouping marks dropped, the
// decimal mark written as "."; text that cannot be read unambiguously comes
// back otherwise unchanged (and then does not parse).
QString normalizeAmountText(const QString& text);

// Whether the text is a whole number written plainly (-1234) or grouped in
// threes with the separator (-1,234,567).
bool hasThousandsGrouping(QStringView text, QStringView separator);

}  // namespace qw
