#pragma once
// The currency list of the pickers (assets/currencies.json) and the decimal
// places of each currency code.
#include "core/json_fwd.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

struct CurrencyEntry {
    QString code;  // as stored (the decimals table uses it upper-cased)
    QString name;  // shown by the pickers; a translation key in the built-in list
    QString symbol;
    std::optional<int> decimals;

    bool operator==(const CurrencyEntry&) const = default;
};

// TRY, USD, EUR and GBP with two decimals: used when the asset cannot be read.
const std::vector<CurrencyEntry>& fallbackCurrencies();

}  // namespace qw
