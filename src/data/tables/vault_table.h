#pragma once
// Secure notes; password and pin are stored encrypted by the vault feature, never readable.
#include "data/schema.h"

#define QW_VAULT_COLUMNS(X)                                                                                            \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(title, "title", Text, NotNull, QW_NONE, QW_NONE)                                                                 \
    X(category, "category", Text, NotNull, "'vault.cat_general_note'", QW_NONE)                                        \
    X(username, "username", Text, Nullable, QW_NONE, QW_NONE)                                                          \
    X(password, "password", Text, Nullable, QW_NONE, QW_NONE)                                                          \
    X(pin, "pin", Text, Nullable, QW_NONE, QW_NONE)                                                                    \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(url, "url", Text, Nullable, QW_NONE, QW_NONE)                                                                    \
    X(isFavorite, "is_favorite", Boolean, NotNull, "0", QW_NONE)                                                       \
    X(imageUrls, "image_urls", Text, NotNull, "'[]'", QW_NONE)                                                         \
    X(pdfUrls, "pdf_urls", Text, NotNull, "'[]'", QW_NONE)                                                             \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(searchTitle, "search_title", Text, NotNull, "''", QW_NONE)                                                       \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(Vault, "vault", QW_VAULT_COLUMNS, WithRowid, "id")
