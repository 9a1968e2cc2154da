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

// Decodes the asset's text into its entries, in order, filling the decimals
// table of InvoiceSettings as it goes. Throws at the first fault (malformed
// JSON, an element that is no object, "decimals" present but not a number):
// entries before the fault have already reached the table.
std::vector<CurrencyEntry> readCurrencies(const QByteArray& assetJson);
std::vector<CurrencyEntry> currenciesFromObjects(const std::vector<Json>& objects);

// Reads the asset (again at every call) and decodes it on a worker thread. On
// any failure logs the error and gives fallbackCurrencies(). The path is the
// delivered asset unless a test gives another.
QCoro::Task<std::vector<CurrencyEntry>> loadCurrencies(std::optional<QString> path = {});

}  // namespace qw
