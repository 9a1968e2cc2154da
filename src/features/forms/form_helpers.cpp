/*
 * Works out what the record forms offer, show and note down, from arguments alone; the only things
 * kept between calls are constant lookup tables. For inventory, visibleInventoryStructure filters
 * with inventoryKeyVisible, and its result is what categoryForNewItem chooses from. The document
 * settings texts come from expanding the settings field list, where the C++ type of each member
 * selects the addFormText overload. Edit notes compare the displayed texts of old and new values
 * and come out as JSON text.
 */
#include "features/forms/form_helpers.h"

#include "core/money.h"
#include "core/translations.h"
#include "settings/tax_rates.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace qw {

bool inventoryKeyVisible(const QString& key, const std::function<bool(const QString&)>& moduleOn) {
    static const QHash<QString, QString> moduleOfKey{
        {QStringLiteral("inventory.cat_automotive"), QStringLiteral("vehicles")},
        {QStringLiteral("inventory.cat_locks"), QStringLiteral("properties")},
        {QStringLiteral("inventory.cat_electronic_access"), QStringLiteral("properties")},
        {QStringLiteral("inventory.subcat_house_key_blanks"), QStringLiteral("properties")},
        {QStringLiteral("inventory.subcat_padlock_key_blanks"), QStringLiteral("properties")},
    };
    const auto it = moduleOfKey.constFind(key);
    // A key missing from the table depends on no module and is visible. moduleOn is asked only for
    // listed keys, and must then be callable.
    return it == moduleOfKey.cend() || moduleOn(*it);
}

std::vector<InventoryCategory> visibleInventoryStructure(const std::vector<InventoryCategory>& structure,
                                                         const QString& currentCategory,
                                                         const QString& currentSubcategory,
                                                         const std::function<bool(const QString&)>& moduleOn) {
    std::vector<InventoryCategory> out;
    for (const InventoryCategory& category : structure) {
        // The current category stays even with its module off, so an existing item does not lose
        // its value. Its subcategories are still filtered one by one below, and a category left
        // with none is kept with an empty list.
        if (category.name != currentCategory && !inventoryKeyVisible(category.name, moduleOn)) continue;
        InventoryCategory kept{category.name, {}};
        for (const QString& sub : category.subcategories)
            if (sub == currentSubcategory || inventoryKeyVisible(sub, moduleOn)) kept.subcategories.append(sub);
        out.push_back(std::move(kept));
    }
    return out;
}

std::optional<QString> categoryForNewItem(const std::vector<InventoryCategory>& visible,
                                          const QString& currentCategory) {
    // Nothing to switch to; this also guards front(), which is undefined on an empty vector.
    if (visible.empty()) return std::nullopt;
    const bool present = std::any_of(visible.begin(), visible.end(),
                                     [&](const InventoryCategory& c) { return c.name == currentCategory; });
    if (present) return std::nullopt;
    return visible.front().name;
}

double shownPurchaseCost(const QString& basis, int decimalPlaces, std::optional<double> rate, double netCost) {
    // Any basis other than exactly "gross", an empty one included, shows the net cost.
    if (basis != QLatin1String("gross")) return netCost;
    return grossFromNet(decimalPlaces, rate, netCost);
}

QString formatQuantityForSeparator(double value, const QString& decimalSeparator) {
    // -0.0 compares equal to 0, so the assignment replaces it with a positive zero.
    if (value == 0) value = 0;  // no "-0"
    // Gives the shortest digits that read back as the same value, without exponent or group
    // separators, so the only dot to replace is the decimal point.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (decimalSeparator == QLatin1String(",")) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

DeductibleAmount setDeductibleAmount(std::optional<double> amount, int decimalPlaces, const QString& amountText,
                                     const QString& percentText) {
    DeductibleAmount out{std::nullopt, amountText, percentText};
    // Only the amount is rounded; the texts stay as handed in, also when there is no amount.
    if (amount) out.amount = roundTo(*amount, decimalPlaces);
    return out;
}

const QStringList& receiptScanCategories() {
    static const QStringList keys{
        QStringLiteral("expenses.cat_food"),       QStringLiteral("expenses.cat_fuel"),
        QStringLiteral("expenses.cat_tools"),      QStringLiteral("expenses.cat_supplies"),
        QStringLiteral("expenses.cat_vehicle"),    QStringLiteral("expenses.cat_insurance"),
        QStringLiteral("expenses.cat_rent"),       QStringLiteral("expenses.cat_utilities"),
        QStringLiteral("expenses.cat_marketing"),  QStringLiteral("expenses.cat_software"),
        QStringLiteral("expenses.cat_shipping"),   QStringLiteral("expenses.cat_customs"),
        QStringLiteral("expenses.cat_commission"), QStringLiteral("expenses.cat_other"),
    };
    return keys;
}

bool isReceiptScanCategory(const QString& key) { return receiptScanCategories().contains(key); }

// For 5 March 2024, "yyyy-MM-dd" gives INB-240305-, "MM/dd/yyyy" gives INB-030524-, and a format
// starting with anything else gives INB-050324-. The check is case-sensitive.
QString inboundNumberPrefix(const QDate& date, const QString& dateFormat) {
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QString yy = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')).right(2);
    const QString mm = two(date.month());
    const QString dd = two(date.day());
    QString part;
    if (dateFormat.startsWith(QLatin1Char('y')))
        part = yy + mm + dd;
    else if (dateFormat.startsWith(QLatin1Char('M')))
        part = mm + dd + yy;
    else
        part = dd + mm + yy;
    return QStringLiteral("INB-") + part + QLatin1Char('-');
}

std::optional<InvoiceLineItem> remainingCreditLine(const InvoiceLineItem& line, const QHash<QString, double>& credited,
                                                   int decimalPlaces) {
    const double done = credited.value(line.id, 0);
    // A line without an entry counts as 0 credited and comes back unchanged, with its stored
    // amounts rather than recomputed ones.
    if (!(done > 0)) return line;
    // Rounding removes binary residue: 0.8 less credits of 0.1 + 0.7 leaves about 1e-16, which
    // would otherwise pass as a quantity still to credit.
    const double left = roundTo(line.quantity - done, 6);
    if (!(left > 0)) return std::nullopt;
    InvoiceLineItem out = line;
    out.quantity = left;
    // The rest is priced anew from the unit price: 5 at 20 with 2 credited leaves 3 and an amount
    // of 60. Fields not set here keep the values of the full line.
    out.amount = roundTo(line.unitPrice * left, decimalPlaces);
    out.lineTotal = out.amount;
    return out;
}

std::optional<double> fixedDiscountAsPercent(const QList<InvoiceLineItem>& lines, double amount, int decimalPlaces,
                                             const DiscountForPercent& discountFor) {
    double sum = 0;
    for (const InvoiceLineItem& line : lines) sum += line.amount;
    // Also keeps the division below from a zero sum. The negated form turns away NaN as well.
    if (!(sum > 0) || !(amount > 0)) return std::nullopt;
    const double target = roundTo(amount, decimalPlaces);
    const double percent = amount / sum * 100;
    // Tries the shortest percentage first. For 100 off a sum of 300 at two places, with a discount
    // that is the rounded share of the sum, 33 gives 99.00, 33.3 gives 99.90, 33.33 gives 99.99
    // and 33.333 gives 100.00, so 33.333 is returned.
    for (int decimals = 0; decimals <= 4; ++decimals) {
        const double candidate = QString::number(percent, 'f', decimals).toDouble();
        // The comparison is exact, so discountFor has to round to the same decimalPlaces for a
        // match to be dependable.
        if (discountFor(lines, candidate) == target) return candidate;
    }
    return std::nullopt;
}

// Out-of-range requests go to the nearest end: -1 opens tab 0 and 9 opens tab 6.
int documentSettingsTab(int requested) { return std::clamp(requested, 0, kDocumentSettingsTabCount - 1); }

namespace {
// Settings with a text value that the form offers as a choice rather than an input.
bool isChoiceSetting(const QString& key) {
    static const QSet<QString> choices{"currency_position",     "percent_position",          "invoice_number_format",
                                       "receipt_number_format", "credit_note_number_format", "font_family",
                                       "invoice_language"};
    return choices.contains(key);
}
bool isNextNumber(const QString& key) {
    static const QSet<QString> next{"next_invoice_number", "next_credit_note_number", "next_receipt_number",
                                    "next_cash_receipt_number"};
    return next.contains(key);
}
bool isNumberInput(const QString& key) {
    static const QSet<QString> paddings{"invoice_number_padding", "credit_note_number_padding",
                                        "receipt_number_padding"};
    return isNextNumber(key) || paddings.contains(key);
}

void addFormText(DocumentSettingsFormTexts& out, const InvoiceSettings&, const char* rule, const QString& key,
                 const QString& value) {
    const QLatin1String r(rule);
    // The rule name from the field list decides here, since texts under other rules share the same
    // C++ type.
    if ((r == QLatin1String("Text") || r == QLatin1String("Series")) && !isChoiceSetting(key)) out.byKey[key] = value;
}
// Takes int64_t members only. A bool or plain int member matches the template below better than a
// conversion to this overload, and so would get no text.
void addFormText(DocumentSettingsFormTexts& out, const InvoiceSettings&, const char*, const QString& key,
                 int64_t value) {
    // An integer setting that is neither a next number nor a padding gets no entry in byKey.
    if (!isNumberInput(key)) return;
    out.byKey[key] = QString::number(value);
    if (isNextNumber(key)) out.loadedNextNumbers[key] = out.byKey[key];
}
void addFormText(DocumentSettingsFormTexts& out, const InvoiceSettings& settings, const char*, const QString& key,
                 double value) {
    // A value of 0 or less still gets its key, with an empty text.
    out.byKey[key] = value > 0 ? settings.formatNumber(value) : QString();
}
// Flags, lists, colours and the other choices are plain values of the form.
template <class T>
void addFormText(DocumentSettingsFormTexts&, const InvoiceSettings&, const char*, const QString&, const T&) {}
}  // namespace

DocumentSettingsFormTexts documentSettingsFormTexts(const InvoiceSettings& settings) {
    DocumentSettingsFormTexts out;
// Expands to one addFormText call per settings field. #rule passes the rule's name as text, and
// the member's type picks the overload at compile time.
#define QW_FORM_TEXT(rule, type, member, key, def)                                                                     \
    addFormText(out, settings, #rule, QStringLiteral(key), settings.member);
    QW_INVOICE_SETTINGS_FIELDS(QW_FORM_TEXT)
#undef QW_FORM_TEXT
    return out;
}

QString formatChangeLine(const QString& label, const QString& oldText, const QString& newText) {
    return label + QStringLiteral(": ") + oldText + QStringLiteral(" → ") + newText;
}

std::optional<QString> fieldsUpdatedNote(const QString& noteKey, const Json& before, const Json& changes,
                                         const FieldChangeNoteRules& rules) {
    // Fallback for fields without a paired texts rule. Strings are taken raw because dump() would
    // put quotes around them.
    const auto text = [&rules](const QString& key, const Json& value) -> QString {
        if (rules.text) return rules.text(key, value);
        if (value.is_null()) return QString();
        if (value.is_string()) return QString::fromStdString(value.get<std::string>());
        return QString::fromStdString(value.dump());
    };
    QStringList fields;
    QStringList lines;
    // The changes must be an object or null: key() throws on the elements of an array, while null
    // simply has no entries.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (rules.skip && rules.skip(key)) continue;
        const std::string k = it.key();
        // A missing key, or a before that is no object, counts as null. The contains check is
        // needed because reading an absent key from a const object is undefined.
        const Json old = before.is_object() && before.contains(k) ? before[k] : Json(nullptr);
        QString oldText, newText;
        if (rules.texts) {
            std::tie(oldText, newText) = rules.texts(key, old, it.value());
        } else {
            oldText = text(key, old);
            newText = text(key, it.value());
        }
        // Compares what the reader would see, not the JSON: by default null and an empty string
        // both show as "", so going from one to the other is no change.
        if (oldText == newText) continue;
        const QString label = rules.label ? rules.label(key) : key;
        // Fields sharing a label are named once, but each still adds its own change line.
        if (!fields.contains(label)) fields << label;
        lines << (rules.line ? rules.line(label, oldText, newText) : formatChangeLine(label, oldText, newText));
    }
    // With no rules set, a price going from 10 to 12 gives fields "price" and details "price: 10 →
    // 12". If nothing differed there is no note at all, rather than an empty one.
    if (fields.isEmpty()) return std::nullopt;
    Json note = Json::object();
    note["key"] = noteKey.toStdString();
    note["namedArgs"] = Json::object();
    note["namedArgs"]["fields"] = fields.join(QStringLiteral(", ")).toStdString();
    note["namedArgs"]["details"] = lines.join(rules.lineJoin).toStdString();
    return QString::fromStdString(note.dump());
}

}  // namespace qw
