/*
 * Declares the form_links table from a single column list that QW_DECLARE_TABLE takes by name, so
 * a column is added or changed in one entry holding its C++ field, SQL name, type, nullability,
 * default and extra constraint.
 */
#pragma once
// Customer form links; code is unique across the table.
#include "data/schema.h"

// Text defaults carry their own single quotes because they are SQL literals: "'en'" reaches SQL as
// 'en'. A NotNull column with QW_NONE for its default, such as expires_at, must be given a value
// on insert. is_synced defaults to 1, so a row meant to count as unsynced has to say so. A row
// with deleted_at filled in is still a row, so its code stays taken.
#define QW_FORM_LINKS_COLUMNS(X)                                                                                       \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(code, "code", Text, NotNull, QW_NONE, "UNIQUE")                                                                  \
    X(language, "language", Text, NotNull, "'en'", QW_NONE)                                                            \
    X(phoneCountryCode, "phone_country_code", Text, NotNull, "'US'", QW_NONE)                                          \
    X(expiresAt, "expires_at", Text, NotNull, QW_NONE, QW_NONE)                                                        \
    X(isUsed, "is_used", Boolean, NotNull, "0", QW_NONE)                                                               \
    X(scope, "scope", Text, NotNull, "'full'", QW_NONE)                                                                \
    X(clientId, "client_id", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(FormLinks, "form_links", QW_FORM_LINKS_COLUMNS, WithRowid, "id")
