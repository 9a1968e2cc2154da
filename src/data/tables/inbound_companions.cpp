// The partial rows that the inbound order repository writes: an order map as
// a new row, a stored order with the columns a change map names, and a
// history entry map.
#include "core/job.h"
#include "core/timestamps.h"
#include "data/tables/change_map_values.h"
#include "data/tables/history_details.h"
#include "data/tables/inbound_order_history_table.h"
#include "data/tables/inbound_orders_table.h"

#include <stdexcept>

namespace qw {

namespace {

using namespace changemap;

// changeAt's isNull() is true for a missing key as well as for a JSON null, so both give the
// fallback, and the value is dereferenced only when there is one. With the fallback "pending", {}
// and {"status": null} both give "pending".
QString textOr(const Json& map, const char* key, const QString& fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : textFormOf(*c.value);
}

// Numbers count as true unless they are zero. Of the texts, just "true" and "1" do, matched
// exactly, so "TRUE" and "yes" are false. A list, a map or a null is false too.
bool flagOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return v.get<std::string>() == "true" || v.get<std::string>() == "1";
    return false;
}

// The lines as stored: a list encoded, a text as it is (JSON already); none otherwise.
std::optional<QString> itemsText(const ChangedField& c) {
    if (c.isNull()) return std::nullopt;
    if (c.value->is_array()) return QString::fromStdString(c.value->dump());
    // Dumping a text again would wrap it in quotes: [] would be stored as "[]", a JSON string
    // instead of a list.
    if (c.value->is_string()) return QString::fromStdString(c.value->get<std::string>());
    // A map or a number counts as no lines given. fromMap then stores an empty list, and
    // fromRowWithChanges keeps the stored lines.
    return std::nullopt;
}

qint64 wholeOr(const Json& map, const char* key, qint64 fallback) {
    const ChangedField c = changeAt(map, key);
    return c.isNull() ? fallback : integerOf(key, *c.value);
}

}  // namespace

// Builds a full row for a new order. The keys are the SQL column names, and the fallbacks repeat
// the column defaults of the table, so a change to one belongs in both places. The id alone has no
// fallback.
InboundOrdersTableCompanion InboundOrdersTableCompanion::fromMap(const Json& map, bool synced) {
    InboundOrdersTableCompanion c;
    c.id = requiredTextId(map, "an inbound order needs an id");
    c.userId = textOr(map, "user_id", QString());
    c.orderNumber = textOr(map, "order_number", QString());
    c.supplierName = nullableText(map, "supplier_name", std::nullopt);
    c.trackingNumber = nullableText(map, "tracking_number", std::nullopt);
    c.carrier = nullableText(map, "carrier", std::nullopt);
    c.notes = nullableText(map, "notes", std::nullopt);
    c.userEmail = nullableText(map, "user_email", std::nullopt);
    c.status = textOr(map, "status", QStringLiteral("pending"));
    c.totalItems = wholeOr(map, "total_items", 0);
    c.totalCost = nullableReal(map, "total_cost", std::nullopt);
    c.expectedDate = nullableText(map, "expected_date", std::nullopt);
    c.receivedAt = nullableText(map, "received_at", std::nullopt);
    const ChangedField received = changeAt(map, "received_to_inventory");
    // The null test has to come first: it keeps a missing key from being dereferenced and makes it
    // false.
    c.receivedToInventory = !received.isNull() && flagOf(*received.value);
    c.items = itemsText(changeAt(map, "items")).value_or(QStringLiteral("[]"));
    c.createdAt = nullableText(map, "created_at", std::nullopt);
    c.updatedAt = nullableText(map, "updated_at", std::nullopt);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Starts from a copy of the stored row, so id, user_id and created_at stay as stored even if the
// change map names them. For nullable columns a missing key keeps the stored value and a null
// clears it; for order_number and status a null keeps the stored value.
InboundOrdersTableCompanion InboundOrdersTableCompanion::fromRowWithChanges(const InboundOrdersTableData& row,
                                                                            const Json& changes, bool synced) {
    // The row is written whole; only what the change names moves.
    InboundOrdersTableCompanion c = row.toCompanion(false);
    c.orderNumber = textOr(changes, "order_number", row.orderNumber);
    c.status = textOr(changes, "status", row.status);
    const ChangedField received = changeAt(changes, "received_to_inventory");
    if (!received.isNull()) c.receivedToInventory = flagOf(*received.value);
    // The guard means the QString() fallback is not reached: a missing or null stamp leaves the
    // copied one in place.
    if (!changeAt(changes, "updated_at").isNull()) c.updatedAt = textOr(changes, "updated_at", QString());
    c.supplierName = nullableText(changes, "supplier_name", row.supplierName);
    c.trackingNumber = nullableText(changes, "tracking_number", row.trackingNumber);
    c.carrier = nullableText(changes, "carrier", row.carrier);
    c.notes = nullableText(changes, "notes", row.notes);
    c.userEmail = nullableText(changes, "user_email", row.userEmail);
    // This tests present and not isNull(), so a null resets the count. With 4 stored, {} keeps 4,
    // {"total_items": null} gives 0 and {"total_items": 6} gives 6.
    if (changeAt(changes, "total_items").present) c.totalItems = wholeOr(changes, "total_items", 0);
    c.totalCost = nullableReal(changes, "total_cost", row.totalCost);
    c.expectedDate = nullableText(changes, "expected_date", row.expectedDate);
    c.receivedAt = nullableText(changes, "received_at", row.receivedAt);
    if (const auto items = itemsText(changeAt(changes, "items"))) c.items = *items;
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    // Must follow the copy above, which starts from the whole stored row. Absent is not the same
    // as null: it marks the rowid as not part of this write.
    c.rowid = Value<qint64>::absent();
    return c;
}

InboundOrderHistoryTableCompanion InboundOrderHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    InboundOrderHistoryTableCompanion c;
    c.id = requiredTextId(map, "an inbound history entry needs an id");
    c.orderId = textOr(map, "order_id", QString());
    c.userId = textOr(map, "user_id", QString());
    c.type = textOr(map, "type", QStringLiteral("updated"));
    c.note = nullableText(map, "note", std::nullopt);
    c.oldStatus = nullableText(map, "old_status", std::nullopt);
    c.newStatus = nullableText(map, "new_status", std::nullopt);
    // The pointer goes over untested because historyDetailsColumn checks it. {"a": 1} is stored as
    // its JSON text, while a list such as [1, 2] gives null.
    c.details = historyDetailsColumn(changeAt(map, "details").value);
    c.userName = nullableText(map, "user_name", std::nullopt);
    c.userEmail = nullableText(map, "user_email", std::nullopt);
    c.createdAt = nullableText(map, "created_at", std::nullopt);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
