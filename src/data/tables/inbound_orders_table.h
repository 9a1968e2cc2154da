/*
 * Declares the inbound_orders table from one column list. QW_DECLARE_TABLE expands that list into
 * the types the repository code works with: InboundOrdersTableData for a stored row and
 * InboundOrdersTableCompanion for a row to be written. The companion's fromMap and
 * fromRowWithChanges, in inbound_companions.cpp, name the columns by hand, so a new entry here
 * usually needs a line there as well.
 */
#pragma once
// Purchase orders placed with suppliers; items holds the order lines as JSON.
#include "data/schema.h"

// The defaults apply to an insert that leaves the column out. Rows built by fromMap set status,
// total_items, items and received_to_inventory themselves, with the same values. total_cost is
// nullable, so an unknown cost stays distinct from a cost of 0, whereas total_items can't make
// that distinction.
#define QW_INBOUND_ORDERS_COLUMNS(X)                                                                                   \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(orderNumber, "order_number", Text, NotNull, QW_NONE, QW_NONE)                                                    \
    X(supplierName, "supplier_name", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(trackingNumber, "tracking_number", Text, Nullable, QW_NONE, QW_NONE)                                             \
    X(carrier, "carrier", Text, Nullable, QW_NONE, QW_NONE)                                                            \
    X(status, "status", Text, NotNull, "'pending'", QW_NONE)                                                           \
    X(totalItems, "total_items", Integer, NotNull, "0", QW_NONE)                                                       \
    X(totalCost, "total_cost", Real, Nullable, QW_NONE, QW_NONE)                                                       \
    X(expectedDate, "expected_date", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(notes, "notes", Text, Nullable, QW_NONE, QW_NONE)                                                                \
    X(items, "items", Text, NotNull, "'[]'", QW_NONE)                                                                  \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(receivedToInventory, "received_to_inventory", Boolean, NotNull, "0", QW_NONE)                                    \
    X(receivedAt, "received_at", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
// The column macro is passed without arguments so that the table macro can expand it with an X of
// its own.
QW_DECLARE_TABLE(InboundOrders, "inbound_orders", QW_INBOUND_ORDERS_COLUMNS, WithRowid, "id")
