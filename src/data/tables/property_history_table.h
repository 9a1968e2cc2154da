/*
 * Declares the property_history table through the same column list scheme as the properties table.
 * PropertyHistoryTableCompanion::fromMap in property_companions.cpp builds its rows from a field
 * map and stamps the local time and the synced flag itself.
 */
#pragma once
// Activity history of properties: one row per event, written once and never edited.
#include "data/schema.h"

// The 'updated' default of type matches the fallback in fromMap, so change both together. The
// user's name and e-mail are columns of the entry itself, and both may be null.
#define QW_PROPERTY_HISTORY_COLUMNS(X)                                                                                 \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(propertyId, "property_id", Text, NotNull, QW_NONE, QW_NONE)                                                      \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(type, "type", Text, NotNull, "'updated'", QW_NONE)                                                               \
    X(note, "note", Text, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(details, "details", Text, Nullable, QW_NONE, QW_NONE)                                                            \
    X(userName, "user_name", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)
// The key is the entry's own id, not property_id, so one property can have many entries.
QW_DECLARE_TABLE(PropertyHistory, "property_history", QW_PROPERTY_HISTORY_COLUMNS, WithRowid, "id")
