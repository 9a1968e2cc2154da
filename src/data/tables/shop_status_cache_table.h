#pragma once
// Fallback copy of the shop status for the TV displays; never pushed.
#include "data/schema.h"

#define QW_SHOP_STATUS_CACHE_COLUMNS(X)                                                                                \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(status, "status", Text, NotNull, "'open'", QW_NONE)                                                              \
    X(returnMessage, "return_message", Text, NotNull, "''", QW_NONE)                                                   \
    X(closedMessage, "closed_message", Text, NotNull, "''", QW_NONE)                                                   \
    X(emergencyPhone, "emergency_phone", Text, NotNull, "''", QW_NONE)                                                 \
    X(businessHours, "business_hours", Text, NotNull, "'{}'", QW_NONE)                                                 \
    X(autoMode, "auto_mode", Boolean, NotNull, "0", QW_NONE)                                                           \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(ShopStatusCache, "shop_status_cache", QW_SHOP_STATUS_CACHE_COLUMNS, WithRowid, "id")
