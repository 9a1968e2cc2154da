#pragma once
// An expense as the screens read it from a local expenses row, its backend
// row map, the fixed categories with their icons and colours, and the label
// texts of categories, frequencies and history lines.
#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/expenses_table.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct ColorRole;

struct Expense {
    QString id;
    QString userId;
    QString userEmail;
    QString title;
    double amount = 0;
    QString category;
    std::optional<QString> customCategory;
    QString vendor;
    QString description;
    std::optional<Instant> date;  // local time
    bool isPaid = false;
    bool isRecurring = false;
    std::optional<QString> recurringFrequency;
    std::optional<QString> parentRecurringId;
    bool isTaxDeductible = false;
    double taxDeductiblePercentage = 0;
    double taxDeductibleAmount = 0;
    // A stock purchase: counted apart from the expense totals.
    bool excludeFromReports = false;
    std::optional<QString> linkedInboundOrderId;
    QStringList imageUrls;
    QStringList pdfUrls;
    QString searchTitle;
    Instant createdAt;  // local time
    std::optional<Instant> updatedAt;

    // Missing texts read as "", an unreadable or non-list attachment list as
    // empty, an unreadable date as none, created_at as now when unreadable.
    static Expense fromRow(const ExpensesTableData& row);
    // The backend row map, its 24 keys in column order, times as UTC text.
    Json toJson() const;
    // The date, or created_at when it has none.
    Instant effectiveDate() const { return date.value_or(createdAt); }
    // The parent's id, or the expense's own for the first of a series.
    QString seriesId() const;
    bool operator==(const Expense&) const = default;
};

// Not recurring, not part of a recurring series and not booked from an inbound
// order: only such an expense can be re-created on its own after a deletion.
bool isStandaloneExpense(const Expense& expense);

// ---- categories ----

struct ExpenseCategory {
    const char* key;
    const char* icon;
    const ColorRole* color;  // null: the secondary text colour
};
// The 15 categories in the order of the list's filter chips.
const QList<ExpenseCategory>& expenseCategories();
QStringList expenseCategoryKeys();
// A stored key stays as it is; a plain word ("Fuel", "stock") gives its key;
// anything else, "shipping", "customs" and "commission" too, "expenses.cat_other".
QString expenseCategoryKey(const QString& word);
// The category's icon; the long receipt for a key not in the list.
QString expenseCategoryIcon(const QString& key);
// The category's colour in the current theme; the secondary text colour for
// "expenses.cat_other" and keys not in the list.
QColor expenseCategoryColor(const QString& key);
// The name a screen shows: the custom name of an "other" expense that has
// one, else the key's translation (the key itself when it has none).
QString expenseCategoryLabel(const QString& category, const std::optional<QString>& customCategory = {});

// ---- recurrence ----

// "weekly" ... "yearly" as their translated labels; none or "" gives "",
// any other word comes back unchanged.
QString expenseFrequencyLabel(const std::optional<QString>& frequency);

// ---- history ----

// An "expenses.field_..." key translated; any other text unchanged.
QString expenseHistoryFieldLabel(const QString& label);
// One side of a change line for its field: "-" for nothing, category keys
// and yes/no translated, dates of date fields as short dates, frequencies
// as their labels.
QString formatExpenseHistoryValue(const QString& field, const QString& value);
// A history note as the history section shows it: the change note of an
// edit as the translated field names over one "label: old → new" line per
// field; another key (with its named values) translated; a dotted word
// translated; anything else, unreadable JSON too, unchanged.
QString formatExpenseHistoryNote(const QString& note);

// ---- amounts and files ----

// The tax contained in a gross amount at a rate in percent, to `places`
// decimals; 0 unless both are above 0.
double includedTaxAmount(int places, double gross, double rate);
// "<Expenses>_<title>.pdf" with path and white-space characters replaced by "_".
QString expensePdfFileName(const Expense& expense);

}  // namespace qw
