/*
 * Copies a stored row into the item field by field; a text that is missing in the row can no
 * longer be told from an empty one afterwards.
 */
#include "features/inventory/inventory_item.h"

#include "features/feature_repo.h"

namespace qw {

InventoryItem InventoryItem::fromRow(const InventoryTableData& r) {
    InventoryItem i;
    i.id = r.id;
    i.userId = r.userId;
    i.name = r.name;
    i.category = r.category;
    i.subcategory = r.subcategory.value_or(QString());
    i.sku = r.sku.value_or(QString());
    i.location = r.location.value_or(QString());
    i.quantity = r.quantity;
    i.criticalQuantity = r.criticalQuantity;
    i.costPrice = r.costPrice;
    i.price = r.price;
    i.price2 = r.price2;
    i.taxRate = r.taxRate;
    i.purchaseBasis = r.purchaseBasis;
    i.purchaseTaxRate = r.purchaseTaxRate;
    i.saleLocation = r.saleLocation.value_or(QString());
    i.posEnabled = r.posEnabled;
    i.imageUrl = r.imageUrl.value_or(QString());
    i.notes = r.notes.value_or(QString());
    i.userEmail = r.userEmail.value_or(QString());
    // The item must have a creation time, so this helper supplies one in any case, whereas
    // updatedAt may stay empty.
    i.createdAt = storedTimeOrNow(r.createdAt);
    i.updatedAt = storedTime(r.updatedAt);
    return i;
}

}  // namespace qw
