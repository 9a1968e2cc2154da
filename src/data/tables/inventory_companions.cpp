// The partial rows that the inventory repository writes: a new item from its
// map, a stored item with the changes of a change map, and a stock movement
// from its history map.
#include "core/timestamps.h"
#include "data/tables/change_map_values.h"
#include "data/tables/inventory_history_table.h"
#include "data/tables/inventory_table.h"

#include <cmath>

namespace qw {

namespace {

using namespace changemap;

// A text is false here, "true" included: a JSON boolean or a nonzero number is needed to switch
// the flag on.
bool flagOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    return false;
}

// The change's value when it is present and not null; else the row's.
QString textOrStored(const Json& changes, const char* key, const QString& stored) {
    const ChangedField c = changeAt(changes, key);
    return c.isNull() ? stored : textFormOf(*c.value);
}

// With no stored value to fall back on, a missing key and a null both end as NULL.
Value<QString> textOrNull(const Json& map, const char* key) { return nullableText(map, key, std::nullopt); }

// Keeps an unknown number apart from zero: {} gives NULL, while {"new_quantity": 0} gives 0.
Value<qint64> integerOrNull(const Json& map, const char* key) {
    const ChangedField c = changeAt(map, key);
    if (c.isNull()) return Value<qint64>::null();
    return Value<qint64>(integerOf(key, *c.value));
}

}  // namespace

// Builds a new item from its map. Columns that take no NULL get a fallback equal to the table
// default, and the nullable ones become NULL. As these fallbacks are written explicitly, changing
// a default in inventory_table.h alone does not change the items made here.
InventoryTableCompanion InventoryTableCompanion::fromMap(const Json& map, bool synced) {
    InventoryTableCompanion c;
    c.id = requiredTextId(map, "a stock item needs an id");
    // textOrStored serves for defaults here: there is no stored row, so the third argument is the
    // value for a missing or null key.
    c.userId = textOrStored(map, "user_id", QString());
    c.name = textOrStored(map, "name", QString());
    c.category = textOrStored(map, "category", QStringLiteral("Other"));
    c.subcategory = textOrNull(map, "subcategory");
    c.sku = textOrNull(map, "sku");
    c.location = textOrNull(map, "location");
    const ChangedField quantity = changeAt(map, "quantity");
    c.quantity = quantity.isNull() ? 0 : integerOf("quantity", *quantity.value);
    const ChangedField critical = changeAt(map, "critical_quantity");
    // An item without a threshold gets 5, the same as the column default. An explicit 0 is kept as
    // 0.
    c.criticalQuantity = critical.isNull() ? 5 : integerOf("critical_quantity", *critical.value);
    const ChangedField cost = changeAt(map, "cost_price");
    c.costPrice = cost.isNull() ? 0.0 : realOf("cost_price", *cost.value);
    c.price = nullableReal(map, "price", std::nullopt);
    c.price2 = nullableReal(map, "price_2", std::nullopt);
    c.taxRate = nullableReal(map, "tax_rate", std::nullopt);
    c.purchaseBasis = textOrStored(map, "purchase_basis", QStringLiteral("net"));
    c.purchaseTaxRate = nullableReal(map, "purchase_tax_rate", std::nullopt);
    c.saleLocation = textOrNull(map, "sale_location");
    const ChangedField pos = changeAt(map, "pos_enabled");
    c.posEnabled = !pos.isNull() && flagOf(*pos.value);
    c.imageUrl = textOrNull(map, "image_url");
    c.notes = textOrNull(map, "notes");
    c.searchName = textOrNull(map, "search_name");
    c.userEmail = textOrNull(map, "user_email");
    c.createdAt = textOrNull(map, "created_at");
    c.updatedAt = textOrNull(map, "updated_at");
    // Stamped with the time of this call; a local_updated_at in the map is not read.
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Merges a change map into a stored item. The companion is filled field by field and not copied
// from the row, so a new column needs its own line here to be carried over. Nullable columns can
// be cleared with a null, while the required ones keep what is stored.
InventoryTableCompanion InventoryTableCompanion::fromRowWithChanges(const InventoryTableData& row, const Json& changes,
                                                                    bool synced) {
    InventoryTableCompanion c;
    // Identity comes from the row: an id or user_id in the change map has no effect.
    c.id = row.id;
    c.userId = row.userId;
    c.name = textOrStored(changes, "name", row.name);
    c.category = textOrStored(changes, "category", row.category);
    c.purchaseBasis = textOrStored(changes, "purchase_basis", row.purchaseBasis);
    c.subcategory = nullableText(changes, "subcategory", row.subcategory);
    c.sku = nullableText(changes, "sku", row.sku);
    c.location = nullableText(changes, "location", row.location);
    c.saleLocation = nullableText(changes, "sale_location", row.saleLocation);
    c.imageUrl = nullableText(changes, "image_url", row.imageUrl);
    c.notes = nullableText(changes, "notes", row.notes);
    c.searchName = nullableText(changes, "search_name", row.searchName);
    // A null count or cost keeps the stored one: the columns take no NULL.
    const ChangedField quantity = changeAt(changes, "quantity");
    // With 7 stored, a missing key or a null leaves 7, 0 gives 0 and 12 gives 12. The value
    // replaces the stored count; it is not added to it.
    c.quantity = quantity.isNull() ? row.quantity : integerOf("quantity", *quantity.value);
    const ChangedField critical = changeAt(changes, "critical_quantity");
    c.criticalQuantity = critical.isNull() ? row.criticalQuantity : integerOf("critical_quantity", *critical.value);
    const ChangedField cost = changeAt(changes, "cost_price");
    c.costPrice = cost.isNull() ? row.costPrice : realOf("cost_price", *cost.value);
    // Unlike cost_price, these columns accept NULL, so a null in the map removes the price or rate
    // and a missing key keeps it.
    c.price = nullableReal(changes, "price", row.price);
    c.price2 = nullableReal(changes, "price_2", row.price2);
    c.taxRate = nullableReal(changes, "tax_rate", row.taxRate);
    c.purchaseTaxRate = nullableReal(changes, "purchase_tax_rate", row.purchaseTaxRate);
    const ChangedField pos = changeAt(changes, "pos_enabled");
    c.posEnabled = pos.isNull() ? row.posEnabled : flagOf(*pos.value);
    // The email and creation time are copied from the row too, whatever the change map holds for
    // them.
    c.userEmail = Value<QString>(row.userEmail);
    c.createdAt = Value<QString>(row.createdAt);
    const ChangedField stamp = changeAt(changes, "updated_at");
    // A null stamp keeps the stored one, so an update can't blank updated_at. local_updated_at
    // below moves with each call regardless.
    c.updatedAt = stamp.isNull() ? Value<QString>(row.updatedAt) : Value<QString>(textFormOf(*stamp.value));
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// Builds a movement from its history map. The map must bring the id, because a missing one becomes
// NULL here and the column is NOT NULL. There is no counterpart that merges changes, in line with
// rows that are not edited.
InventoryHistoryTableCompanion InventoryHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    InventoryHistoryTableCompanion c;
    c.id = textOrNull(map, "id");
    c.itemId = textOrStored(map, "item_id", QString());
    c.userId = textOrStored(map, "user_id", QString());
    c.type = textOrStored(map, "type", QStringLiteral("edit"));
    const ChangedField change = changeAt(map, "change");
    // A movement that names no change counts as 0, which suits an entry that leaves the stock
    // level alone. The resulting level is taken from new_quantity as given and is not worked out
    // from the change.
    c.change = change.isNull() ? 0 : integerOf("change", *change.value);
    c.newQuantity = integerOrNull(map, "new_quantity");
    c.unitCost = nullableReal(map, "unit_cost", std::nullopt);
    c.avgCost = nullableReal(map, "avg_cost", std::nullopt);
    c.newCost = nullableReal(map, "new_cost", std::nullopt);
    c.note = textOrNull(map, "note");
    c.userName = textOrNull(map, "user_name");
    c.userEmail = textOrNull(map, "user_email");
    c.linkedInboundOrderId = textOrNull(map, "linked_inbound_order_id");
    c.orderNumber = textOrNull(map, "order_number");
    c.linkedJobId = textOrNull(map, "linked_job_id");
    c.jobTitle = textOrNull(map, "job_title");
    c.createdAt = textOrNull(map, "created_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
