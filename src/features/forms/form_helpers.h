#pragma once
// Small steps the record forms share when they open, take over handed-in values or fill
// themselves from a stored record. Pure functions: the forms own the state.
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "features/records/invoice.h"
#include "settings/default_settings.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

// ---- inventory item form ----

// Whether a category or subcategory key may be offered with the modules that are on.
bool inventoryKeyVisible(const QString& key, const std::function<bool(const QString&)>& moduleOn);
// The structure the form offers: hidden categories and subcategories dropped, except the item's
// current ones, which always stay.
std::vector<InventoryCategory> visibleInventoryStructure(const std::vector<InventoryCategory>& structure,
                                                         const QString& currentCategory,
                                                         const QString& currentSubcategory,
                                                         const std::function<bool(const QString&)>& moduleOn);
// For a new item: the category to switch to (its subcategory then cleared) when the visible
// structure does not hold the current one; nothing when the current one stays.
std::optional<QString> categoryForNewItem(const std::vector<InventoryCategory>& visible,
                                          const QString& currentCategory);
// The purchase cost the item form shows for a stored net cost: gross on the "gross" basis.
double shownPurchaseCost(const QString& basis, int decimalPlaces, std::optional<double> rate, double netCost);

// ---- expense form ----

// The number as plain text (12, 12.5) written with the user's decimal separator.
QString formatQuantityForSeparator(double value, const QString& decimalSeparator);

// An explicit tax-deductible amount with the field texts it was taken with.
struct DeductibleAmount {
    std::optional<double> amount;
    QString amountText;
    QString percentText;
    bool operator==(const DeductibleAmount&) const = default;
};
DeductibleAmount setDeductibleAmount(std::optional<double> amount, int decimalPlaces, const QString& amountText,
                                     const QString& percentText);

// The expense categories a receipt scan may set, in the order they are listed.
const QStringList& receiptScanCategories();
bool isReceiptScanCategory(const QString& key);

// ---- inbound order form ----

// "INB-" + two-digit year, month and day in the order the date format starts with + "-".
QString inboundNumberPrefix(const QDate& date, const QString& dateFormat);

// ---- invoice form ----

// The part of a line that a credit note may still take, given the quantities already credited
// by line id; nothing when all of it was credited.
std::optional<InvoiceLineItem> remainingCreditLine(const InvoiceLineItem& line, const QHash<QString, double>& credited,
                                                   int decimalPlaces);
// The discount of the lines for a percentage, as the form computes it.
using DiscountForPercent = std::function<double(const QList<InvoiceLineItem>& lines, double percent)>;
// The percentage with the fewest decimals (0 to 4) whose discount is exactly the amount rounded
// to the decimal places; nothing when none is, or when the lines or the amount are not positive.
std::optional<double> fixedDiscountAsPercent(const QList<InvoiceLineItem>& lines, double amount, int decimalPlaces,
                                             const DiscountForPercent& discountFor);

// ---- document settings screen ----

inline constexpr int kDocumentSettingsTabCount = 7;
// The tab the screen opens on for a requested index.
int documentSettingsTab(int requested);

// ---- edit notes ----

// One line of an edit note: "label: old → new".
QString formatChangeLine(const QString& label, const QString& oldText, const QString& newText);

struct FieldChangeNoteRules {
    // Keys that never count as a change (bookkeeping, lists the note does not show).
    std::function<bool(const QString& key)> skip;
    // The label key of a field (the key itself when it has none).
    std::function<QString(const QString& key)> label;
    // A value as the note shows it; null as "", a text as it is, anything else as JSON when unset.
    std::function<QString(const QString& key, const Json& value)> text;
    // Both sides of one field at once (a field whose texts depend on each other); wins over text.
    std::function<std::pair<QString, QString>(const QString& key, const Json& before, const Json& after)> texts;
    // One change line (formatChangeLine when unset).
    std::function<QString(const QString& label, const QString& oldText, const QString& newText)> line;
    // What the change lines are joined with.
    QString lineJoin = QStringLiteral("\n");
};
// The note of an edit: every key of the change map (in its order) whose text differs from the
// stored one, its label listed once and one change line each, as the JSON text of
// {"key": noteKey, "namedArgs": {"fields": labels joined by ", ", "details": lines joined by the
// rules' lineJoin}}; none when nothing shown changed.
std::optional<QString> fieldsUpdatedNote(const QString& noteKey, const Json& before, const Json& changes,
                                         const FieldChangeNoteRules& rules);

// ---- document settings form ----

// The document settings form's text inputs filled from the settings record, by JSON key: the
// text settings as stored, the next numbers and paddings as decimal text, the receipt invoice
// threshold in the settings' number format (empty when not above 0). The four next numbers
// are also kept as loaded, so a later refresh can tell whether the user changed them.
struct DocumentSettingsFormTexts {
    QHash<QString, QString> byKey;
    QHash<QString, QString> loadedNextNumbers;
};
DocumentSettingsFormTexts documentSettingsFormTexts(const InvoiceSettings& settings);

}  // namespace qw
