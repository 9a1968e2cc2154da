#pragma once
// What a new account starts with, and the emptiness test that decides when the
// defaults are put in.
#include "core/json_fwd.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// Built-in settings, read whenever a list setting holds nothing. Entries are
// translation keys except the tax rates and "purchase_basis"; lists keep order.
const Json& defaultUserSettings();

// Null, an empty list or an empty object. An empty text is not empty.
bool isEmptySettingValue(const Json& value);

// The nine settings default seeding looks at, in order.
const QStringList& seedableSettingKeys();

// How many of key_types, immobilizer_types, vault_categories, tax_rates and
// quick_job_titles are empty in a backend row; three or more marks a new account.
int emptyNewAccountKeyCount(const Json& row);
constexpr int kNewAccountEmptyKeys = 3;

// The fields of the backend row created for an account that has none: the
// default table, the language and, when known, the phone country.
Json newAccountSettings(const QString& languageCode, const std::optional<QString>& phoneCountry);

// The fields to write into an existing row: the default of each empty seedable
// key (null for the two without a default), and the language when it is empty
// by the same test. Empty when nothing is missing.
Json seedPatchFor(const Json& row, const QString& languageCode);

// The tax rates of a row, as numbers; the defaults when the key is absent.
std::vector<double> taxRatesOf(const std::optional<Json>& row);

// The stock category tree of a row: categories in the stored order, those
// missing from the order after them in the tree's own order, each with its
// subcategories. The default tree when the row holds none.
struct InventoryCategory {
    QString name;
    QStringList subcategories;
    bool operator==(const InventoryCategory&) const = default;
};
std::vector<InventoryCategory> inventoryStructureOf(const std::optional<Json>& row);

}  // namespace qw
