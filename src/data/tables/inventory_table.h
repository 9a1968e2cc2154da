/*
 * Declares the inventory table from one column list. QW_DECLARE_TABLE expands it into
 * InventoryTableData, the stored row, and InventoryTableCompanion, the row to be written. In
 * inventory_companions.cpp the companion is filled either from a new item's map or from a stored
 * row merged with a change map. Both paths list the columns by hand, so a column added here has to
 * be added there to take part.
 */
#pragma once
// Stock items. The per-user SKU index comes from uniqueIndexStatements()
// (data/tables/schema_upgrade.h).
#include "data/schema.h"

// Maps use the SQL names as keys, so the second price is price_2 in a map and price2 in C++.
// quantity, critical_quantity and cost_price take no NULL and have defaults, which lets code do
// sums on them without a NULL case. The selling prices and tax rates are nullable, so "not set"
// stays distinct from 0. sku is nullable too: SQLite treats NULLs as distinct in a unique index,
// so items without a SKU don't collide there.
#define QW_INVENTORY_COLUMNS(X)                                                                                        \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(name, "name", Text, NotNull, QW_NONE, QW_NONE)                                                                   \
    X(category, "category", Text, NotNull, "'Other'", QW_NONE)                                                         \
    X(subcategory, "subcategory", Text, Nullable, QW_NONE, QW_NONE)                                                    \
    X(sku, "sku", Text, Nullable, QW_NONE, QW_NONE)                                                                    \
    X(location, "location", Text, Nullable, QW_NONE, QW_NONE)                                                          \
    X(quantity, "quantity", Integer, NotNull, "0", QW_NONE)                                                            \
    X(criticalQuantity, "critical_quantity", Integer, NotNull, "5", QW_NONE)                                           \
    X(costPrice, "cost_price", Real, NotNull, "0.0", QW_NONE)                                                          \
    X(price, "price", Real, Nullable, QW_NONE, QW_NONE)                                                                \
    X(price2, "price_2", Real, Nullable, QW_NONE, QW_NONE)                                                             \
    X(taxRate, "tax_rate", Real, Nullable, QW_NONE, QW_NONE)                                                           \
    X(purchaseBasis, "purchase_basis", Text, NotNull, "'net'", QW_NONE)                                                \
    X(purchaseTaxRate, "purchase_tax_rate", Real, Nullable, QW_NONE, QW_NONE)                                          \
    X(saleLocation, "sale_location", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(posEnabled, "pos_enabled", Boolean, NotNull, "0", QW_NONE)                                                       \
    X(imageUrl, "image_url", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(searchName, "search_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
// The list is handed over by name and expanded inside the table macro, so it has to be defined
// above this line.
QW_DECLARE_TABLE(Inventory, "inventory", QW_INVENTORY_COLUMNS, WithRowid, "id")
