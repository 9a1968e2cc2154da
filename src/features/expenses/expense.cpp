/*
 * Turns a row of the local expenses table into the Expense value the screens use, and tells
 * whether an expense stands on its own, without links to a series or an order.
 */
#include "features/expenses/expense.h"

#include "features/feature_repo.h"

namespace qw {

namespace {
// A link counts as missing when it is absent, empty or only whitespace, so a stored "  " does not
// tie an expense to anything.
bool blank(const std::optional<QString>& s) { return !s || s->trimmed().isEmpty(); }
}  // namespace

Expense Expense::fromRow(const ExpensesTableData& r) {
    Expense e;
    e.id = r.id;
    e.userId = r.userId;
    e.title = r.title;
    e.category = r.category;
    e.customCategory = r.customCategory;
    e.amount = r.amount;
    e.description = r.description.value_or(QString());
    e.vendor = r.vendor.value_or(QString());
    e.imageUrls = textListFromJson(r.imageUrls);
    e.pdfUrls = textListFromJson(r.pdfUrls);
    e.isRecurring = r.isRecurring;
    e.recurringFrequency = r.recurringFrequency;
    e.parentRecurringId = r.parentRecurringId;
    e.date = storedTime(r.date);
    e.isTaxDeductible = r.isTaxDeductible;
    e.taxDeductiblePercentage = r.taxDeductiblePercentage;
    e.taxDeductibleAmount = r.taxDeductibleAmount;
    e.isPaid = r.isPaid;
    e.excludeFromReports = r.excludeFromReports;
    e.linkedInboundOrderId = r.linkedInboundOrderId;
    e.userEmail = r.userEmail.value_or(QString());
    // createdAt is not optional in Expense, unlike date and updatedAt, so it takes the variant
    // that returns a plain time.
    e.createdAt = storedTimeOrNow(r.createdAt);
    e.updatedAt = storedTime(r.updatedAt);
    return e;
}

bool isStandaloneExpense(const Expense& e) {
    return !e.isRecurring && blank(e.parentRecurringId) && blank(e.linkedInboundOrderId);
}

}  // namespace qw
