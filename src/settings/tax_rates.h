#pragma once
// Tax rates: the lists the forms offer, and net and gross amounts.
#include <QString>
#include <optional>
#include <vector>

namespace qw {

// The built-in list: 0, 5, 10 and 20.
std::vector<double> defaultTaxRates();
// A copy of base with each extra rate above 0 that is not already present appended, in order.
std::vector<double> mergeTaxRates(const std::vector<double>& base, const std::vector<double>& extra);
// The net of a gross amount: amount / (1 + rate / 100) rounded to the decimal places, for a
// positive amount on the "gross" basis with a positive rate; otherwise the amount as it is.
double netFromGross(const QString& basis, int decimalPlaces, std::optional<double> rate, double amount);
// The way back: amount x (1 + rate / 100) rounded to the decimal places when the amount and the
// rate are positive; otherwise the amount as it is.
double grossFromNet(int decimalPlaces, std::optional<double> rate, double amount);
// The net part of a price that includes tax: price / (1 + rate / 100), not
// rounded, when prices include tax and the rate and the price are above 0;
// otherwise the price as it is.
double netFromInclusive(bool pricesIncludeTax, std::optional<double> rate, double price);

}  // namespace qw
