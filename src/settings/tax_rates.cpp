/*
 * Stateless arithmetic for adding tax to an amount or taking it out, plus the rate lists. In the
 * conversions a missing, zero, negative or NaN rate means untaxed, and the amount comes back
 * unrounded.
 */
#include "settings/tax_rates.h"

#include <algorithm>

#include "core/money.h"

namespace qw {

std::vector<double> defaultTaxRates() { return {0, 5, 10, 20}; }

std::vector<double> mergeTaxRates(const std::vector<double>& base, const std::vector<double>& extra) {
    std::vector<double> out = base;
    // Searches the growing result, so repeats within extra collapse too: {0, 5} with {7, 5, 7}
    // gives {0, 5, 7}. Equality is exact.
    for (double rate : extra)
        if (rate > 0 && std::find(out.begin(), out.end(), rate) == out.end()) out.push_back(rate);
    return out;
}

double netFromGross(const QString& basis, int decimalPlaces, std::optional<double> rate, double amount) {
    const double r = rate.value_or(0);
    if (!(amount > 0) || basis != QLatin1String("gross") || !(r > 0)) return amount;
    // 10 gross at 20 with two places: 10 / 1.2 gives 8.33.
    return roundTo(amount / (1 + r / 100), decimalPlaces);
}

double grossFromNet(int decimalPlaces, std::optional<double> rate, double amount) {
    const double r = rate.value_or(0);
    if (!(amount > 0) || !(r > 0)) return amount;
    return roundTo(amount * (1 + r / 100), decimalPlaces);
}

double netFromInclusive(bool pricesIncludeTax, std::optional<double> rate, double price) {
    const double r = rate.value_or(0);
    if (!pricesIncludeTax || !(r > 0) || !(price > 0)) return price;
    return price / (1 + r / 100);
}

}  // namespace qw
