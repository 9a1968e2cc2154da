/*
 * Converts inbound orders and their lines between the local row, JSON maps and the drafts a form
 * edits. Loading a row parses its items text into typed lines and also keeps the text itself,
 * since formLines reads its drafts from that text first. Reading a line throws
 * std::invalid_argument when a field has the wrong type, and the two readers answer differently:
 * fromRow then shows no lines at all, while formLines leaves out just the line concerned.
 */
#include "features/records/inbound_order.h"

#include "core/json.h"

#include "features/records/feature_repo.h"

#include <stdexcept>

namespace qw {

namespace {

// Treats a null value like a missing key, so the readers below need one test for both. The pointer
// leads into `map` and is valid only as long as that map is.
const Json* field(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

// The fallback stands in for a missing or null value only: an empty text is returned as it is, and
// a number or list throws.
QString jsonTextField(const Json& map, const char* key, const QString& fallback = {}) {
    const Json* v = field(map, key);
    if (!v) return fallback;
    if (!v->is_string()) throw std::invalid_argument(std::string("line field is not text: ") + key);
    return QString::fromStdString(v->get<std::string>());
}

// Keeps "no value" apart from an empty text, which comes back as a present "".
std::optional<QString> optionalText(const Json& map, const char* key) {
    if (!field(map, key)) return std::nullopt;
    return jsonTextField(map, key);
}

std::optional<double> optionalNumber(const Json& map, const char* key) {
    const Json* v = field(map, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) throw std::invalid_argument(std::string("line field is not a number: ") + key);
    return v->get<double>();
}

// The snake-case key, else the camel-case one.
const char* eitherKey(const Json& map, const char* snake, const char* camel) {
    // A null under the snake-case key also falls through: {"unit_cost": null, "unitCost": 2.5}
    // reads 2.5. With neither present the camel-case key is returned, and reading it gives none.
    return field(map, snake) ? snake : camel;
}

Json textOrNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); }
Json numberOrNull(const std::optional<double>& v) { return v ? Json(*v) : Json(); }
Json timeOrNull(const std::optional<Instant>& v) { return textOrNull(toUtcIsoOrNull(v)); }

}  // namespace

InboundItemDraft InboundItemDraft::fromItem(const Json& line) {
    if (!line.is_object()) throw std::invalid_argument("line is not a map");
    InboundItemDraft d;
    d.inventoryId = optionalText(line, eitherKey(line, "inventory_id", "inventoryId"));
    d.name = jsonTextField(line, "name");
    d.sku = optionalText(line, "sku");
    // A line without a quantity counts as one piece here, but as 0 in InboundOrderItem::fromJson.
    // The cast drops a fraction, so 2.9 becomes 2.
    d.quantity = qint64(optionalNumber(line, "quantity").value_or(1));
    d.unitCost = optionalNumber(line, eitherKey(line, "unit_cost", "unitCost")).value_or(0);
    d.notes = optionalText(line, "notes");
    d.imageUrl = optionalText(line, eitherKey(line, "image_url", "imageUrl"));
    d.price = optionalNumber(line, "price");
    d.category = optionalText(line, "category");
    d.subcategory = optionalText(line, "subcategory");
    d.location = optionalText(line, "location");
    if (const auto critical = optionalNumber(line, "critical_quantity")) d.criticalQuantity = qint64(*critical);
    d.purchaseBasis = jsonTextField(line, "purchase_basis", QStringLiteral("net"));
    d.purchaseTaxRate = optionalNumber(line, "purchase_tax_rate");
    return d;
}

// Most unset fields are written as concrete defaults, so a draft read back from this map has ""
// for a missing sku and 5 for a missing critical quantity. Only inventory_id, image_url and
// purchase_tax_rate stay null.
Json InboundItemDraft::toMap() const {
    Json m = Json::object();
    m["inventory_id"] = textOrNull(inventoryId);
    m["name"] = name.toStdString();
    m["sku"] = sku.value_or(QString()).toStdString();
    m["quantity"] = quantity;
    m["unit_cost"] = unitCost;
    // Worked out at each write and not read back by fromItem: 3 pieces at 2.5 give 7.5, whatever
    // total the source line carried.
    m["total_cost"] = double(quantity) * unitCost;
    m["price"] = price.value_or(0.0);
    m["category"] = category.value_or(QString()).toStdString();
    m["subcategory"] = subcategory.value_or(QString()).toStdString();
    m["location"] = location.value_or(QString()).toStdString();
    m["critical_quantity"] = criticalQuantity.value_or(5);
    m["notes"] = notes.value_or(QString()).toStdString();
    m["image_url"] = textOrNull(imageUrl);
    m["purchase_basis"] = purchaseBasis.toStdString();
    m["purchase_tax_rate"] = numberOrNull(purchaseTaxRate);
    return m;
}

// Writes the same snake-case keys that fromJson and InboundItemDraft::fromItem read; formLines
// relies on this when an order has no items text. A key added here needs its counterpart in both
// readers.
Json InboundOrderItem::toMap() const {
    Json m = Json::object();
    m["inventory_id"] = textOrNull(inventoryId);
    m["name"] = name.toStdString();
    m["sku"] = sku.toStdString();
    m["quantity"] = quantity;
    m["unit_cost"] = unitCost;
    m["price"] = price;
    m["category"] = category.toStdString();
    m["subcategory"] = subcategory.toStdString();
    m["location"] = location.toStdString();
    m["critical_quantity"] = criticalQuantity;
    m["notes"] = notes.toStdString();
    m["image_url"] = textOrNull(imageUrl);
    m["purchase_basis"] = purchaseBasis.toStdString();
    m["purchase_tax_rate"] = numberOrNull(purchaseTaxRate);
    return m;
}

InboundOrderItem InboundOrderItem::fromJson(const Json& map) {
    if (!map.is_object()) throw std::invalid_argument("line is not a map");
    // The id is checked but not kept: a number there makes the line unreadable, while a missing or
    // null id is accepted.
    if (const Json* id = field(map, "id"); id && !id->is_string()) throw std::invalid_argument("line id is not text");
    InboundOrderItem i;
    i.inventoryId = optionalText(map, "inventory_id");
    i.name = jsonTextField(map, "name");
    // Only snake-case keys are read here, unlike in InboundItemDraft::fromItem, and missing
    // numbers become 0.
    i.sku = jsonTextField(map, "sku");
    i.quantity = qint64(optionalNumber(map, "quantity").value_or(0));
    i.unitCost = optionalNumber(map, "unit_cost").value_or(0);
    i.price = optionalNumber(map, "price").value_or(0);
    i.category = jsonTextField(map, "category");
    i.subcategory = jsonTextField(map, "subcategory");
    i.location = jsonTextField(map, "location");
    i.criticalQuantity = qint64(optionalNumber(map, "critical_quantity").value_or(0));
    i.notes = jsonTextField(map, "notes");
    i.imageUrl = optionalText(map, "image_url");
    i.purchaseBasis = jsonTextField(map, "purchase_basis", QStringLiteral("net"));
    i.purchaseTaxRate = optionalNumber(map, "purchase_tax_rate");
    return i;
}

InboundOrder InboundOrder::fromRow(const InboundOrdersTableData& r) {
    InboundOrder o;
    o.id = r.id;
    o.userId = r.userId;
    o.userEmail = r.userEmail.value_or(QString());
    o.orderNumber = r.orderNumber;
    o.supplierName = r.supplierName.value_or(QString());
    o.trackingNumber = r.trackingNumber.value_or(QString());
    o.carrier = r.carrier.value_or(QString());
    o.status = r.status;
    o.receivedToInventory = r.receivedToInventory;
    o.receivedAt = storedTime(r.receivedAt);
    o.expectedDate = storedTime(r.expectedDate);
    // The total and the item count come from the row's own columns, not from the lines, so they
    // hold even when the lines can't be read.
    o.totalCost = r.totalCost.value_or(0.0);
    o.totalItems = r.totalItems;
    o.notes = r.notes.value_or(QString());
    try {
        const Json items = Json::parse(r.items.toStdString());
        if (items.is_array()) {
            // Lines collect in a local vector and move over only once all are read. If the second
            // of three throws, the order keeps an empty list instead of a partial one.
            std::vector<InboundOrderItem> lines;
            for (const Json& line : items) lines.push_back(InboundOrderItem::fromJson(line));
            o.items = std::move(lines);
        }
    } catch (const std::exception&) {
        // Unreadable lines: the order shows none.
    }
    o.createdAt = storedTimeOrNow(r.createdAt);
    o.updatedAt = storedTime(r.updatedAt);
    // Kept even when parsing failed above, so formLines can still recover the readable lines.
    o.itemsText = r.items;
    return o;
}

std::vector<InboundItemDraft> InboundOrder::formLines() const {
    Json maps = Json::array();
    // Without stored text the typed lines are turned into maps first, so both sources pass through
    // the same fromItem reading.
    if (itemsText.isEmpty()) {
        for (const InboundOrderItem& line : items) maps.push_back(line.toMap());
    } else {
        // Broken text gives a discarded value, which is not an array either, so it ends in the
        // same empty result as a map or a plain word.
        maps = Json::parse(itemsText.toStdString(), nullptr, false);
        if (!maps.is_array()) return {};
    }
    std::vector<InboundItemDraft> lines;
    for (const Json& map : maps) {
        // The try sits inside the loop so that one bad line costs only itself: with a text as
        // quantity in the second of three lines, the form gets the first and third.
        try {
            lines.push_back(InboundItemDraft::fromItem(map));
        } catch (const std::invalid_argument&) {
            // Left out rather than shown wrong.
        }
    }
    return lines;
}

Json InboundOrder::toMap() const {
    Json lines = Json::array();
    // The typed lines are written, not itemsText, so a stored key that InboundOrderItem doesn't
    // hold, such as total_cost, is absent from the result.
    for (const InboundOrderItem& line : items) lines.push_back(line.toMap());
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["user_id"] = userId.toStdString();
    m["user_email"] = userEmail.toStdString();
    m["order_number"] = orderNumber.toStdString();
    m["supplier_name"] = supplierName.toStdString();
    m["tracking_number"] = trackingNumber.toStdString();
    m["carrier"] = carrier.toStdString();
    m["status"] = status.toStdString();
    m["received_to_inventory"] = receivedToInventory;
    // Optional times are written as UTC text or null; created_at below always has a value, because
    // fromRow falls back to the current time.
    m["received_at"] = timeOrNull(receivedAt);
    m["expected_date"] = timeOrNull(expectedDate);
    m["total_cost"] = totalCost;
    m["total_items"] = totalItems;
    m["notes"] = notes.toStdString();
    m["items"] = lines;
    m["created_at"] = toUtcIso(createdAt).toStdString();
    m["updated_at"] = timeOrNull(updatedAt);
    return m;
}

}  // namespace qw
