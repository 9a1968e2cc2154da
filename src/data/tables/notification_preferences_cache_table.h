#pragma once
// Per-type notification switches, keyed by (user_id, type).
#include "data/schema.h"

#define QW_NOTIFICATION_PREFERENCES_CACHE_COLUMNS(X)                                                                   \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(type, "type", Text, NotNull, QW_NONE, QW_NONE)                                                                   \
    X(enabled, "enabled", Boolean, NotNull, "1", QW_NONE)                                                              \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)
QW_DECLARE_TABLE(NotificationPreferencesCache, "notification_preferences_cache",
                 QW_NOTIFICATION_PREFERENCES_CACHE_COLUMNS, WithRowid, "user_id", "type")
