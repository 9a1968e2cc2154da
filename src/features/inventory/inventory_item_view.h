#pragma once
// What the stock item screens show and check, apart from their widgets: the stock status,
// prices, margins, the stock bar, the label choices, the form's checks and derived lines, and
// the texts of an edit note. Pure functions over the item and the form's texts.
#include "core/json.h"
#include "features/records/inventory_item.h"
#include "ui/style/palette.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// ---- stock status ----

enum class StockStatus { out, low, in };

// Quantity 0: out; above the critical quantity: in; anything else (negative stock too): low.
StockStatus stockStatusOf(qint64 quantity, qint64 critical);

struct StockStatusLook {
    QString labelKey;
    QString icon;
    const ColorRole* color = nullptr;
};
StockStatusLook stockStatusLook(StockStatus status);

// ---- prices and margins ----

// One amount when the tier price is none or equal; else "low-high", the smaller first.
QString inventoryPriceText(double price, std::optional<double> price2, const std::function<QString(double)>& money);

struct ItemMargin {
    double amount = 0;
    double percent = 0;  // of the net price; 0 when the net price is not above 0
};
// The margin of a price over a net cost: the price's net part (tax taken out when prices
// include tax) less the cost.
ItemMargin itemMargin(double price, double netCost, std::optional<double> taxRate, bool pricesIncludeTax);

// The percentage written with no decimals, as the margin lines show it.
QString wholePercentText(double percent);

// ---- the form's derived lines ----

// The whole number a quantity field holds (surrounding space ignored); none otherwise.
std::optional<qint64> wholeNumberOf(const QString& text);

struct FormStockLine {
    StockStatus status = StockStatus::out;
    // " (3 / 5)" for a low stock above 0; empty otherwise.
    QString suffix;
};
// The form's stock status from the quantity text (unreadable counts as 0) and the critical
// quantity text (unreadable counts as 5).
FormStockLine formStockLine(const QString& quantityText, const QString& criticalText);

// What the form's margin line shows.
struct FormMarginLine {
    enum Kind { hidden, noCost, margin } kind = hidden;
    ItemMargin value;
};
FormMarginLine formMarginLine(const QString& costText, double netCost, const QString& priceText,
                              std::optional<double> salesTaxRate, bool pricesIncludeTax);

// The cost inputs of an edited item as the form opened with them.
struct LoadedCost {
    QString costText;
    double storedCost = 0;
    QString basis = QStringLiteral("net");
    std::optional<double> taxRate;
};
// The net cost of the typed cost: the stored net cost while an edited item's cost text, basis
// and (on a gross basis) rate are as loaded, so an untouched gross cost is never converted back
// from its rounded text; else the typed amount made net.
double inventoryNetCost(const QString& costText, const QString& basis, std::optional<double> taxRate,
                        const std::optional<LoadedCost>& loaded, int decimalPlaces);
// Whether the cost inputs differ from those the form opened with.
bool costInputsChanged(const QString& costText, const QString& basis, std::optional<double> taxRate,
                       const LoadedCost& loaded);

// ---- the form's checks (translation keys of the errors) ----

std::optional<QString> validateName(const QString& text);
std::optional<QString> validateQuantity(const QString& text);
std::optional<QString> validateCriticalQuantity(const QString& text);

// A picked photo is accepted up to and including 60 MiB.
inline constexpr qint64 kMaxInventoryPhotoBytes = 62'914'560;
bool inventoryPhotoTooLarge(qint64 bytes);

// At least four bytes starting 0x89 "PNG".
bool isPngBytes(const QByteArray& bytes);
// The storage path of an item's new photo: user id, "/", then the object name from the item's
// name (or "item").
QString inventoryPhotoPath(const QString& userId, const QString& itemName, const QByteArray& bytes, qint64 timeMs);

// "stok-foto-" + the item id: the details' photo and the form's photo share it.
QString stockPhotoHeroTag(const QString& itemId);

// ---- edit note values ----

// One value in an edit note: money for the prices, a tax rate for the rates, digits for
// integers, two decimals for other numbers, "true"/"false", texts as they are ("null" as "").
QString formatChangeValue(const Json& value, const QString& field);
// The label key of a field in the edit note; the key itself when it has none.
QString inventoryEditLabelKey(const QString& field);
// The edit note of a save: none when nothing shown changed.
std::optional<QString> inventoryEditNote(const Json& before, const Json& changes, bool quantityMoved);

// ---- cards ----

// With a critical quantity above 0: quantity / (3 x critical) in 0..1 and a marker at one
// third; else 0 below one unit and 1 from one unit, without a marker.
struct StockLevel {
    double fraction = 0;
    bool marker = false;
};
StockLevel stockLevelOf(qint64 quantity, qint64 critical);

// The subcategory when set, else the category; built-in keys translated.
QString inventoryCategoryLabel(const QString& category, const std::optional<QString>& subcategory);
// A category or subcategory value as shown: "inventory." keys translated, anything else as stored.
QString inventoryKeyLabel(const QString& value);

// ---- labels ----

struct LabelTypeOption {
    QString titleKey;
    QString icon;
    std::optional<QString> text;
    std::optional<QString> code;
    bool enabled = false;
};
// The six label choices of an item, in their order (shelf labels first).
std::vector<LabelTypeOption> labelTypeOptions(const QString& location, const QString& name, const QString& sku);

}  // namespace qw
