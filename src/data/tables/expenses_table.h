/*
 * Holds the column list of the expenses table as a macro that applies X to each entry, and passes
 * it to QW_DECLARE_TABLE. The functions in expense_companions.cpp fill these columns, either from
 * a map alone or from a stored row plus changes. Their fallbacks follow the nullability set here:
 * a NotNull column gets a default or keeps its stored value, while a nullable one can be written
 * as NULL.
 */
#pragma once
// Expenses; is_paid is the one nullable boolean (null means nobody said).
#include "data/schema.h"

// Defaults are SQL text, hence the inner quotes around '[]' and 'expenses.cat_other'. Both
// attachment columns hold a JSON list as text and are never NULL, so "no files" is '[]'. The
// percentage has no range limit in this list; the companion functions clamp it to 0 to 100, and a
// write that goes round them must do the same. Neither deleted_at nor local_pdf_path is read from
// a map: a new row leaves them unassigned, and a changed row carries the stored values over. A new
// column also needs a line in fromMap, or new rows get only its default.
#define QW_EXPENSES_COLUMNS(X)                                                                                         \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(title, "title", Text, NotNull, QW_NONE, QW_NONE)                                                                 \
    X(category, "category", Text, NotNull, "'expenses.cat_other'", QW_NONE)                                            \
    X(customCategory, "custom_category", Text, Nullable, QW_NONE, QW_NONE)                                             \
    X(amount, "amount", Real, NotNull, "0.0", QW_NONE)                                                                 \
    X(description, "description", Text, Nullable, QW_NONE, QW_NONE)                                                    \
    X(vendor, "vendor", Text, Nullable, QW_NONE, QW_NONE)                                                              \
    X(imageUrls, "image_urls", Text, NotNull, "'[]'", QW_NONE)                                                         \
    X(pdfUrls, "pdf_urls", Text, NotNull, "'[]'", QW_NONE)                                                             \
    X(isRecurring, "is_recurring", Boolean, NotNull, "0", QW_NONE)                                                     \
    X(recurringFrequency, "recurring_frequency", Text, Nullable, QW_NONE, QW_NONE)                                     \
    X(parentRecurringId, "parent_recurring_id", Text, Nullable, QW_NONE, QW_NONE)                                      \
    X(date, "date", Text, NotNull, QW_NONE, QW_NONE)                                                                   \
    X(isTaxDeductible, "is_tax_deductible", Boolean, NotNull, "0", QW_NONE)                                            \
    X(taxDeductiblePercentage, "tax_deductible_percentage", Real, NotNull, "0.0", QW_NONE)                             \
    X(taxDeductibleAmount, "tax_deductible_amount", Real, NotNull, "0.0", QW_NONE)                                     \
    X(isPaid, "is_paid", Boolean, Nullable, QW_NONE, QW_NONE)                                                          \
    X(excludeFromReports, "exclude_from_reports", Boolean, NotNull, "0", QW_NONE)                                      \
    X(linkedInboundOrderId, "linked_inbound_order_id", Text, Nullable, QW_NONE, QW_NONE)                               \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(searchTitle, "search_title", Text, NotNull, "''", QW_NONE)                                                       \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localPdfPath, "local_pdf_path", Text, Nullable, QW_NONE, QW_NONE)
// Keyed by the text id, with the rowid kept as a separate number that fromRowWithChanges leaves
// out of its writes.
QW_DECLARE_TABLE(Expenses, "expenses", QW_EXPENSES_COLUMNS, WithRowid, "id")
