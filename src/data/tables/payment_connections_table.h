#pragma once
// Card-provider account connections, only ever pulled from the backend.
#include "data/schema.h"

#define QW_PAYMENT_CONNECTIONS_COLUMNS(X)                                                                              \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(provider, "provider", Text, NotNull, QW_NONE, QW_NONE)                                                           \
    X(status, "status", Text, NotNull, "'connected'", QW_NONE)                                                         \
    X(accountId, "account_id", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(accountName, "account_name", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(accountCurrency, "account_currency", Text, Nullable, QW_NONE, QW_NONE)                                           \
    X(connectedAt, "connected_at", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(lastVerifiedAt, "last_verified_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(PaymentConnections, "payment_connections", QW_PAYMENT_CONNECTIONS_COLUMNS, WithRowid, "id")
