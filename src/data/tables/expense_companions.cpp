// The partial rows that the expense repository writes: an expense map as a
// new row, a stored expense with the columns a change map names, and a
// history entry map.
#include "core/timestamps.h"
#include "data/tables/change_map_values.h"
#include "data/tables/expense_history_table.h"
#include "data/tables/expenses_table.h"
#include "data/tables/history_details.h"

#include <algorithm>
#include <stdexcept>

namespace qw {

namespace {

using namespace changemap;

// Null counts as missing. With the stored value as fallback, a change map therefore cannot clear a
// NotNull text by sending null, though it can send an empty text.
QString expenseText(const Json& map, const char* key, const QString& fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : textFormOf(*c.value);
}

// A number, or numeric text (a backend reply may quote a numeric column).
double expenseNumber(const char* key, const Json& v) {
    // The text "12.50" gives 12.5. Text that does not parse, such as "12,50", falls through to
    // realOf, which throws TypeError because the value is still a string.
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).toDouble(&ok);
        if (ok) return d;
    }
    return realOf(key, v);
}

// The fallback covers missing and null only; a value of the wrong kind throws instead of being
// replaced by it.
double numberOr(const Json& map, const char* key, double fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : expenseNumber(key, *c.value);
}

// Any number but 0 is true. For text, only the exact forms "true" and "1" are, so "True" and "yes"
// give false, as do lists and objects.
bool flagOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return v.get<std::string>() == "true" || v.get<std::string>() == "1";
    return false;
}

// With a stored flag as fallback, null leaves the flag alone; turning it off takes an explicit
// false.
bool flagOr(const Json& map, const char* key, bool fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : flagOf(*c.value);
}

// Out-of-range input is pulled to the nearest bound, not refused: 120 becomes 100 and -5 becomes
// 0.
double percentage(double v) { return std::clamp(v, 0.0, 100.0); }

// A list encoded, a text taken as it is (JSON already); none for anything else.
std::optional<QString> attachmentList(const ChangedField& c) {
    // No result means "nothing usable", which fromMap turns into an empty list and
    // fromRowWithChanges into keeping the stored one. An empty array does give a result, "[]", and
    // so empties the column.
    if (c.isNull()) return std::nullopt;
    if (c.value->is_array()) return QString::fromStdString(c.value->dump());
    if (c.value->is_string()) return QString::fromStdString(c.value->get<std::string>());
    return std::nullopt;
}

}  // namespace

// Builds a complete new row; with no stored row to fall back on, nullableText is given
// std::nullopt and the NotNull columns get fixed defaults. The defaults for the category and the
// two attachment lists repeat those in the table's column list, so a change to one belongs in
// both.
ExpensesTableCompanion ExpensesTableCompanion::fromMap(const Json& map, bool synced) {
    ExpensesTableCompanion c;
    c.id = nullableText(map, "id", std::nullopt);
    c.userId = expenseText(map, "user_id", QString());
    c.title = expenseText(map, "title", QString());
    c.category = expenseText(map, "category", QStringLiteral("expenses.cat_other"));
    c.customCategory = nullableText(map, "custom_category", std::nullopt);
    c.amount = numberOr(map, "amount", 0);
    c.description = nullableText(map, "description", std::nullopt);
    c.vendor = nullableText(map, "vendor", std::nullopt);
    c.imageUrls = attachmentList(changeAt(map, "image_urls")).value_or(QStringLiteral("[]"));
    c.pdfUrls = attachmentList(changeAt(map, "pdf_urls")).value_or(QStringLiteral("[]"));
    c.isRecurring = flagOr(map, "is_recurring", false);
    c.recurringFrequency = nullableText(map, "recurring_frequency", std::nullopt);
    c.parentRecurringId = nullableText(map, "parent_recurring_id", std::nullopt);
    c.date = expenseText(map, "date", QString());
    c.isTaxDeductible = flagOr(map, "is_tax_deductible", false);
    c.taxDeductiblePercentage = percentage(numberOr(map, "tax_deductible_percentage", 0));
    c.taxDeductibleAmount = numberOr(map, "tax_deductible_amount", 0);
    // Not read with flagOr, because a missing or null value has to stay NULL, distinct from an
    // explicit false.
    const ChangedField paid = changeAt(map, "is_paid");
    c.isPaid = paid.isNull() ? Value<bool>::null() : Value<bool>(flagOf(*paid.value));
    c.excludeFromReports = flagOr(map, "exclude_from_reports", false);
    c.linkedInboundOrderId = nullableText(map, "linked_inbound_order_id", std::nullopt);
    c.userEmail = nullableText(map, "user_email", std::nullopt);
    c.searchTitle = expenseText(map, "search_title", QString());
    c.createdAt = nullableText(map, "created_at", std::nullopt);
    c.updatedAt = nullableText(map, "updated_at", std::nullopt);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Copies the stored row first and then overrides single columns, so the order matters: a column
// not mentioned below, such as id, user_id or created_at, keeps its stored value even if the
// change map names it.
ExpensesTableCompanion ExpensesTableCompanion::fromRowWithChanges(const ExpensesTableData& row, const Json& changes,
                                                                  bool synced) {
    // Every column starts as stored, deleted_at and local_pdf_path included:
    // the row is written whole, and only what the change names moves.
    ExpensesTableCompanion c = row.toCompanion(false);
    c.title = expenseText(changes, "title", row.title);
    c.category = expenseText(changes, "category", row.category);
    // Not derived from the title: a change naming only the title leaves the old search text, so a
    // caller that wants both to move sends both keys.
    c.searchTitle = expenseText(changes, "search_title", row.searchTitle);
    // A null time keeps the stored one, which may itself be null.
    c.updatedAt = Value<QString>(changeAt(changes, "updated_at").isNull()
                                     ? row.updatedAt
                                     : std::optional<QString>(expenseText(changes, "updated_at", QString())));
    c.isRecurring = flagOr(changes, "is_recurring", row.isRecurring);
    c.isTaxDeductible = flagOr(changes, "is_tax_deductible", row.isTaxDeductible);
    c.amount = numberOr(changes, "amount", row.amount);
    // The clamp covers the fallback too, so a stored value outside 0 to 100 is brought into range
    // by the next write, even if the change does not name it.
    c.taxDeductiblePercentage = percentage(numberOr(changes, "tax_deductible_percentage", row.taxDeductiblePercentage));
    // Taken as given, never computed here: with 200 at 50 percent and a stored 100, changing the
    // amount to 300 leaves 100 unless the change names this key as well.
    c.taxDeductibleAmount = numberOr(changes, "tax_deductible_amount", row.taxDeductibleAmount);
    c.date = expenseText(changes, "date", row.date);
    c.customCategory = nullableText(changes, "custom_category", row.customCategory);
    c.description = nullableText(changes, "description", row.description);
    c.vendor = nullableText(changes, "vendor", row.vendor);
    c.linkedInboundOrderId = nullableText(changes, "linked_inbound_order_id", row.linkedInboundOrderId);
    c.recurringFrequency = nullableText(changes, "recurring_frequency", row.recurringFrequency);
    c.parentRecurringId = nullableText(changes, "parent_recurring_id", row.parentRecurringId);
    // Three cases: an absent key keeps the copied value, null writes NULL, and anything else goes
    // through flagOf.
    const ChangedField paid = changeAt(changes, "is_paid");
    if (paid.present) c.isPaid = paid.isNull() ? Value<bool>::null() : Value<bool>(flagOf(*paid.value));
    // This column takes no NULL, so an explicit null means false. That differs from flagOr above,
    // where null keeps the stored flag.
    const ChangedField excluded = changeAt(changes, "exclude_from_reports");
    if (excluded.present) c.excludeFromReports = !excluded.isNull() && flagOf(*excluded.value);
    // A null or a value that is neither list nor text leaves the attachments untouched; removing
    // them all takes an empty list.
    if (const auto images = attachmentList(changeAt(changes, "image_urls"))) c.imageUrls = *images;
    if (const auto pdfs = attachmentList(changeAt(changes, "pdf_urls"))) c.pdfUrls = *pdfs;
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    // The copied row may carry its rowid; making it absent leaves the row to be identified by its
    // id alone.
    c.rowid = Value<qint64>::absent();
    return c;
}

// Only the id is strict: a missing, null or non-text one, the number 7 included, throws
// std::invalid_argument before other columns are read. The remaining keys fall back to a default
// or NULL.
ExpenseHistoryTableCompanion ExpenseHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    ExpenseHistoryTableCompanion c;
    c.id = requiredTextId(map, "an expense history entry needs an id");
    c.expenseId = expenseText(map, "expense_id", QString());
    c.userId = expenseText(map, "user_id", QString());
    c.type = expenseText(map, "type", QStringLiteral("updated"));
    c.note = nullableText(map, "note", std::nullopt);
    c.details = historyDetailsColumn(changeAt(map, "details").value);
    c.userName = nullableText(map, "user_name", std::nullopt);
    c.userEmail = nullableText(map, "user_email", std::nullopt);
    c.createdAt = nullableText(map, "created_at", std::nullopt);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
