/*
 * Describes the columns of an expense's history entries in one macro list and has QW_DECLARE_TABLE
 * build the table from it, to be filled by ExpenseHistoryTableCompanion::fromMap.
 */
#pragma once
// Activity history of expenses: one row per event, written once and never edited.
#include "data/schema.h"

// The default of type carries its own single quotes because it is SQL text; fromMap uses the same
// word as its fallback, so both change together. The id, expense_id and user_id columns have no
// default and must be supplied.
#define QW_EXPENSE_HISTORY_COLUMNS(X)                                                                                  \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(expenseId, "expense_id", Text, NotNull, QW_NONE, QW_NONE)                                                        \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(type, "type", Text, NotNull, "'updated'", QW_NONE)                                                               \
    X(note, "note", Text, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(details, "details", Text, Nullable, QW_NONE, QW_NONE)                                                            \
    X(userName, "user_name", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)
// The entry's own id is the key, not expense_id, so one expense can have many entries.
QW_DECLARE_TABLE(ExpenseHistory, "expense_history", QW_EXPENSE_HISTORY_COLUMNS, WithRowid, "id")
