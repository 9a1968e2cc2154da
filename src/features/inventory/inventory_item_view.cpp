/*
 * Turns the raw values of a stock item, and the raw texts of its form, into what the screens show:
 * statuses, price and margin figures, error keys, note texts and label choices. No state is kept
 * between calls; the money, percent and tax formats come from the settings service at the time of
 * the call. The form's functions share one whole-number parser, so a text the checks reject is
 * also the text that falls back to a default in the stock line. The list's bar, the form and the
 * details rest on the same quantity and critical quantity pair. Most results hold translation
 * keys, not translated text, and the caller translates them.
 */
#include "features/inventory/inventory_item_view.h"

#include "core/money.h"
#include "core/stored_file_name.h"
#include "core/translations.h"
#include "features/forms/form_helpers.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace qw {

// The zero test comes first so that an item without stock is out even when the critical quantity
// is negative. The critical quantity itself still counts as low: with 5, a quantity of 5 is low
// and 6 is in. With 0, any positive quantity is in and only negative stock is low.
StockStatus stockStatusOf(qint64 quantity, qint64 critical) {
    if (quantity == 0) return StockStatus::out;
    if (quantity > critical) return StockStatus::in;
    return StockStatus::low;
}

// The colour is a pointer to a shared palette role, which the caller must not delete. Low leaves
// the switch and takes the final return, so every path yields a look.
StockStatusLook stockStatusLook(StockStatus status) {
    switch (status) {
    case StockStatus::out: return {QStringLiteral("inventory.out_of_stock"), QStringLiteral("error"), &Palette::danger};
    case StockStatus::in:
        return {QStringLiteral("inventory.in_stock"), QStringLiteral("check_circle"), &Palette::success};
    case StockStatus::low: break;
    }
    return {QStringLiteral("inventory.low_stock"), QStringLiteral("warning"), &Palette::warning};
}

// The amounts are compared as exact doubles before formatting. The order of the two arguments does
// not matter: 12 with a tier price of 9.5 gives the 9.5 first.
QString inventoryPriceText(double price, std::optional<double> price2, const std::function<QString(double)>& money) {
    if (!price2 || *price2 == price) return money(price);
    return money(std::min(price, *price2)) + QLatin1Char('-') + money(std::max(price, *price2));
}

// The cost must already be net; only the price has its tax taken out here. A net price of 100 over
// a cost of 60 gives 40 and 40 %; a net price of 50 over the same cost gives -10 and -20 %.
ItemMargin itemMargin(double price, double netCost, std::optional<double> taxRate, bool pricesIncludeTax) {
    const double net = netFromInclusive(pricesIncludeTax, taxRate, price);
    ItemMargin m;
    m.amount = net - netCost;
    // The test avoids a division by zero, and a negative net price, which would flip the sign of
    // the percentage.
    m.percent = net > 0 ? m.amount / net * 100 : 0;
    return m;
}

// Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13.
QString wholePercentText(double percent) {
    return SettingsService::instance().formatPercent(QString::number(std::llround(percent)));
}

// A failed conversion returns 0, so only the flag tells it from a typed 0. Empty text, "2.5" and
// numbers too large for 64 bits all give none.
std::optional<qint64> wholeNumberOf(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// A quantity of "3" with an empty critical field is read as 3 against 5, which gives low and the
// suffix " (3 / 5)".
FormStockLine formStockLine(const QString& quantityText, const QString& criticalText) {
    const qint64 qty = wholeNumberOf(quantityText).value_or(0);
    const qint64 critical = wholeNumberOf(criticalText).value_or(5);
    FormStockLine line;
    line.status = stockStatusOf(qty, critical);
    // Negative stock is low as well, but gets no suffix.
    if (line.status == StockStatus::low && qty > 0)
        line.suffix =
            QStringLiteral(" (") + QString::number(qty) + QStringLiteral(" / ") + QString::number(critical) + ')';
    return line;
}

// The order of the checks decides the line: with cost and price both 0 it stays hidden, even when
// the cost field is empty. The missing cost is then judged by the text, not the value, so a typed
// "0" counts as a real cost and gives a margin.
FormMarginLine formMarginLine(const QString& costText, double netCost, const QString& priceText,
                              std::optional<double> salesTaxRate, bool pricesIncludeTax) {
    const double price = parseAmountOrZero(priceText);
    FormMarginLine line;
    if (netCost == 0 && price == 0) return line;
    if (costText.trimmed().isEmpty()) {
        line.kind = FormMarginLine::noCost;
        return line;
    }
    line.kind = FormMarginLine::margin;
    line.value = itemMargin(price, netCost, salesTaxRate, pricesIncludeTax);
    return line;
}

// The cost text is compared character by character, so typing "10" over a loaded "10.00" counts as
// a change and converts the amount again. On the net basis the rate plays no part in the cost, so
// a new rate alone keeps the stored value.
double inventoryNetCost(const QString& costText, const QString& basis, std::optional<double> taxRate,
                        const std::optional<LoadedCost>& loaded, int decimalPlaces) {
    if (loaded && costText == loaded->costText && basis == loaded->basis &&
        (basis == QLatin1String("net") || taxRate == loaded->taxRate))
        return loaded->storedCost;
    return netFromGross(basis, decimalPlaces, taxRate, parseAmountOrZero(costText));
}

// Stricter than the reuse test in inventoryNetCost: a new rate counts as a change on the net basis
// too, although the net cost stays the stored one there.
bool costInputsChanged(const QString& costText, const QString& basis, std::optional<double> taxRate,
                       const LoadedCost& loaded) {
    return costText != loaded.costText || basis != loaded.basis || taxRate != loaded.taxRate;
}

// As in the other checks, none means the text is accepted.
std::optional<QString> validateName(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("inventory.name_required");
    return std::nullopt;
}

// Empty text is tested before parsing so that it gets its own message. 0 is accepted; "-1" and
// "2.5" are both invalid.
std::optional<QString> validateQuantity(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("inventory.qty_required");
    const std::optional<qint64> v = wholeNumberOf(text);
    if (!v || *v < 0) return QStringLiteral("inventory.invalid_qty");
    return std::nullopt;
}

// The field is optional: empty passes, and formStockLine then works with its default.
std::optional<QString> validateCriticalQuantity(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const std::optional<qint64> v = wholeNumberOf(text);
    if (!v) return QStringLiteral("inventory.invalid_qty");
    if (*v < 0) return QStringLiteral("inventory.critical_qty_negative");
    return std::nullopt;
}

bool inventoryPhotoTooLarge(qint64 bytes) { return bytes > kMaxInventoryPhotoBytes; }

bool isPngBytes(const QByteArray& bytes) {
    // The size test must come first, as it guards the indexing. The cast is needed because a
    // signed char would hold 0x89 as -119 and never equal 137.
    return bytes.size() >= 4 && quint8(bytes[0]) == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

// The extension follows the content, not a file name: whatever lacks the PNG start is stored as
// jpg.
QString inventoryPhotoPath(const QString& userId, const QString& itemName, const QByteArray& bytes, qint64 timeMs) {
    const QString ext = isPngBytes(bytes) ? QStringLiteral("png") : QStringLiteral("jpg");
    return userId + QLatin1Char('/') +
           storageFileName(itemName.trimmed(), 0, ext, QStringLiteral("item"), QStringLiteral("inventory_img"), 0,
                           timeMs);
}

QString stockPhotoHeroTag(const QString& itemId) { return QStringLiteral("stok-foto-") + itemId; }

QString formatChangeValue(const Json& value, const QString& field) {
    if (value.is_null()) return {};
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number()) {
        const double v = value.get<double>();
        // The price and rate fields are tested before the integer case, so a whole price such as
        // 20 is still written as money and not as bare digits.
        if (field == QLatin1String("price") || field == QLatin1String("price_2") ||
            field == QLatin1String("cost_price"))
            return SettingsService::instance().invoiceSettings().formatMoney(v);
        if (field == QLatin1String("tax_rate") || field == QLatin1String("purchase_tax_rate"))
            return SettingsService::instance().formatTaxRate(v);
        if (value.is_number_integer()) return QString::number(value.get<qint64>());
        return QString::number(v, 'f', 2);
    }
    // Strings are read directly because dump() would put them in quotes; dump() serves the
    // remaining kinds, arrays and objects.
    const QString text =
        value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    return text == QLatin1String("null") ? QString() : text;
}

// A field absent from the table is still listed in the note, under its raw name. To keep a field
// out, it has to be skipped in inventoryEditNote.
QString inventoryEditLabelKey(const QString& field) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("name"), QStringLiteral("inventory.field_name")},
        {QStringLiteral("sku"), QStringLiteral("inventory.field_sku")},
        {QStringLiteral("category"), QStringLiteral("inventory.field_category")},
        {QStringLiteral("subcategory"), QStringLiteral("inventory.field_subcategory")},
        {QStringLiteral("notes"), QStringLiteral("inventory.field_notes")},
        {QStringLiteral("location"), QStringLiteral("inventory.field_location")},
        {QStringLiteral("critical_quantity"), QStringLiteral("inventory.field_critical_quantity")},
        {QStringLiteral("price"), QStringLiteral("inventory.field_price")},
        {QStringLiteral("price_2"), QStringLiteral("inventory.field_tier_price")},
        {QStringLiteral("cost_price"), QStringLiteral("inventory.field_cost")},
        {QStringLiteral("tax_rate"), QStringLiteral("jobs.tax_rate")},
        {QStringLiteral("sale_location"), QStringLiteral("inventory.field_sale_location")},
        {QStringLiteral("pos_enabled"), QStringLiteral("inventory.field_pos_enabled")},
        {QStringLiteral("purchase_basis"), QStringLiteral("settings.purchase_basis_title")},
        {QStringLiteral("purchase_tax_rate"), QStringLiteral("inventory.purchase_tax_rate_label")},
    };
    return labels.value(field, field);
}

// The fields in the fixed list never reach the note; the cost price is left out only when the
// quantity moved in the same save.
std::optional<QString> inventoryEditNote(const Json& before, const Json& changes, bool quantityMoved) {
    static const QStringList never{"updated_at", "expected_updated_at", "created_at", "user_id",
                                   "user_email", "search_name",         "quantity",   "image_url"};
    FieldChangeNoteRules rules;
    rules.skip = [quantityMoved](const QString& key) {
        return never.contains(key) || (quantityMoved && key == QLatin1String("cost_price"));
    };
    rules.label = &inventoryEditLabelKey;
    // The rules pass the key first while formatChangeValue takes the value first, so the lambda
    // swaps them.
    rules.text = [](const QString& key, const Json& value) { return formatChangeValue(value, key); };
    return fieldsUpdatedNote(QStringLiteral("inventory.history_fields_updated"), before, changes, rules);
}

// With a critical quantity of 5 the bar is full at 15; a quantity of 5 gives 5 / 15, exactly at
// the marker. The clamp keeps negative stock at 0 and larger stock at 1. Both sides become doubles
// first, as an integer division would drop the fraction.
StockLevel stockLevelOf(qint64 quantity, qint64 critical) {
    if (critical > 0) return {std::clamp(double(quantity) / double(3 * critical), 0.0, 1.0), true};
    return {quantity < 1 ? 0.0 : 1.0, false};
}

QString inventoryKeyLabel(const QString& value) {
    return value.startsWith(QLatin1String("inventory.")) ? translate(value) : value;
}

// An empty subcategory counts as none, so the category shows instead of a blank label.
QString inventoryCategoryLabel(const QString& category, const std::optional<QString>& subcategory) {
    if (subcategory && !subcategory->isEmpty()) return inventoryKeyLabel(*subcategory);
    return inventoryKeyLabel(category);
}

// Each entry gives title, icon, printed text, code and whether it can be chosen. The order is
// relied on: LabelTypeSheet draws its divider before index 3 and reports the choice as an index.
// The full product label needs only one of its parts, so a name without a SKU prints as text
// alone.
std::vector<LabelTypeOption> labelTypeOptions(const QString& location, const QString& name, const QString& sku) {
    const QString loc = location.trimmed();
    const QString nm = name.trimmed();
    const QString code = sku.trimmed();
    // Blank values become none, so a disabled or partial option carries no empty text or code.
    const auto some = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
    return {
        {QStringLiteral("inventory.label_type_shelf_full"), QStringLiteral("warehouse"), some(loc), some(loc),
         !loc.isEmpty()},
        {QStringLiteral("inventory.label_type_shelf_barcode"), QStringLiteral("qr_code"), std::nullopt, some(loc),
         !loc.isEmpty()},
        {QStringLiteral("inventory.label_type_shelf_name"), QStringLiteral("notes"), some(loc), std::nullopt,
         !loc.isEmpty()},
        {QStringLiteral("inventory.label_type_product_barcode"), QStringLiteral("qr_code"), std::nullopt, some(code),
         !code.isEmpty()},
        {QStringLiteral("inventory.label_type_product_name"), QStringLiteral("notes"), some(nm), std::nullopt,
         !nm.isEmpty()},
        {QStringLiteral("inventory.label_type_product_full"), QStringLiteral("sell"), some(nm), some(code),
         !code.isEmpty() || !nm.isEmpty()},
    };
}

}  // namespace qw
