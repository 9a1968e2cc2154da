/*
 * Declares the inventory_history table from one column list. QW_DECLARE_TABLE turns the list into
 * InventoryHistoryTableCompanion, which InventoryHistoryTableCompanion::fromMap in
 * inventory_companions.cpp fills from a history map before the row is written. The table has
 * neither an updated_at nor a deleted_at column, in keeping with rows that are not edited.
 */
#pragma once
// Stock movements of inventory items; written once, never edited.
#include "data/schema.h"

// item_id, linked_inbound_order_id and linked_job_id carry no REFERENCES constraint, so the
// database does not check them and a movement can outlive what it points to. order_number and
// job_title are kept in the row itself, readable without looking up the linked row. The three cost
// columns are nullable, so a movement without a cost differs from one at cost 0.
#define QW_INVENTORY_HISTORY_COLUMNS(X)                                                                                \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(itemId, "item_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(type, "type", Text, NotNull, "'edit'", QW_NONE)                                                                  \
    X(change, "change", Integer, NotNull, "0", QW_NONE)                                                                \
    X(newQuantity, "new_quantity", Integer, Nullable, QW_NONE, QW_NONE)                                                \
    X(unitCost, "unit_cost", Real, Nullable, QW_NONE, QW_NONE)                                                         \
    X(avgCost, "avg_cost", Real, Nullable, QW_NONE, QW_NONE)                                                           \
    X(newCost, "new_cost", Real, Nullable, QW_NONE, QW_NONE)                                                           \
    X(note, "note", Text, Nullable, QW_NONE, QW_NONE)                                                                  \
    X(userName, "user_name", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(linkedInboundOrderId, "linked_inbound_order_id", Text, Nullable, QW_NONE, QW_NONE)                               \
    X(orderNumber, "order_number", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(linkedJobId, "linked_job_id", Text, Nullable, QW_NONE, QW_NONE)                                                  \
    X(jobTitle, "job_title", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)
// The type and change defaults in the list are repeated as fallbacks in fromMap; keep the two in
// step.
QW_DECLARE_TABLE(InventoryHistory, "inventory_history", QW_INVENTORY_HISTORY_COLUMNS, WithRowid, "id")
