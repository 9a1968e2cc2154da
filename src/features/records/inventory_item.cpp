/*
 * Converts a stock item from its database row to the screen struct and from there to the JSON map
 * other code compares or sends. Optional columns go two ways: some collapse to an empty text or
 * zero, the others stay optional and come out of the map as JSON null. A row read and written back
 * through both methods therefore does not keep the difference between null and empty for the
 * collapsed ones.
 */
#include "features/records/inventory_item.h"

#include "core/json.h"

#include "features/records/feature_repo.h"

namespace qw {

InventoryItem InventoryItem::fromRow(const InventoryTableData& r) {
    InventoryItem i;
    i.id = r.id;
    i.userId = r.userId;
    i.userEmail = r.userEmail.value_or(QString());
    i.name = r.name;
    i.searchName = r.searchName.value_or(QString());
    i.sku = r.sku.value_or(QString());
    i.category = r.category;
    i.subcategory = r.subcategory;
    i.location = r.location.value_or(QString());
    i.quantity = r.quantity;
    i.criticalQuantity = r.criticalQuantity;
    i.costPrice = r.costPrice;
    // A missing main price becomes 0, while the second price and both tax rates stay optional, so
    // an unset rate can still be told from a rate of 0.
    i.price = r.price.value_or(0.0);
    i.price2 = r.price2;
    i.taxRate = r.taxRate;
    i.purchaseBasis = r.purchaseBasis;
    i.purchaseTaxRate = r.purchaseTaxRate;
    i.saleLocation = r.saleLocation;
    i.posEnabled = r.posEnabled;
    i.notes = r.notes.value_or(QString());
    i.imageUrl = r.imageUrl;
    i.createdAt = storedTimeOrNow(r.createdAt);
    i.updatedAt = storedTime(r.updatedAt);
    return i;
}

Json InventoryItem::toMap() const {
    auto text = [](const QString& t) { return Json(t.toStdString()); };
    // A default-built Json is null, so the key is still written when the value is absent and the
    // map has the same keys for every item.
    auto optionalText = [](const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(); };
    auto optionalReal = [](const std::optional<double>& v) { return v ? Json(*v) : Json(); };
    Json m = Json::object();
    m["id"] = text(id);
    m["user_id"] = text(userId);
    m["user_email"] = text(userEmail);
    m["name"] = text(name);
    m["search_name"] = text(searchName);
    m["sku"] = text(sku);
    m["category"] = text(category);
    m["subcategory"] = optionalText(subcategory);
    m["location"] = text(location);
    m["quantity"] = quantity;
    m["critical_quantity"] = criticalQuantity;
    m["cost_price"] = costPrice;
    m["price"] = price;
    m["price_2"] = optionalReal(price2);
    m["tax_rate"] = optionalReal(taxRate);
    m["purchase_basis"] = text(purchaseBasis);
    m["purchase_tax_rate"] = optionalReal(purchaseTaxRate);
    m["sale_location"] = optionalText(saleLocation);
    m["pos_enabled"] = posEnabled;
    m["notes"] = text(notes);
    m["image_url"] = optionalText(imageUrl);
    m["created_at"] = text(toUtcIso(createdAt));
    // updatedAt may be absent, unlike createdAt, so it takes the optional route and ends as null
    // instead of a text.
    const std::optional<QString> updated = toUtcIsoOrNull(updatedAt);
    m["updated_at"] = optionalText(updated);
    return m;
}

}  // namespace qw
