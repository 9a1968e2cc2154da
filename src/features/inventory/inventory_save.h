#pragma once
// The item form's save: one change map from the form's values, the duplicate check, the photo
// upload, the insert or the update against the form's snapshot, a typed quantity applied as a
// stock change against the quantity the form opened with, and the history entries.
#include "features/inventory/inventory_item_view.h"
#include "features/inventory/inventory_repo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

// What the form holds when the save starts.
struct InventoryFormValues {
    QString name, sku, quantityText, criticalText, costText, priceText, tierPriceText;
    QString location, saleLocation, notes;
    QString category = QStringLiteral("inventory.cat_keys");
    std::optional<QString> subcategory;
    std::optional<double> salesTaxRate;
    QString purchaseBasis = QStringLiteral("net");
    std::optional<double> purchaseTaxRate;
    bool posEnabled = false;
    // The stored photo (URL or local path) and a newly picked one.
    std::optional<QString> imageUrl;
    std::optional<QByteArray> pickedPhoto;
};

// An edited item as the form opened it.
struct InventoryEditContext {
    QString itemId;
    std::optional<Json> baseMap;
    std::optional<qint64> loadedQuantity;
    LoadedCost loaded;
};

struct InventorySaveHooks {
    // The cost is empty: true saves it as 0, anything else lets the user enter one.
    std::function<QCoro::Task<bool>()> confirmEmptyCost;
    // Milliseconds of the photo's object name; the clock when unset.
    std::function<qint64()> nowMs;
};

struct InventorySaveResult {
    enum Outcome {
        enterCost,    // the user chose to enter a cost
        noUser,       // nobody is signed in
        duplicate,    // another item has the name or SKU
        fileStorage,  // the photo was neither uploaded nor kept
        saved,
        failed,  // written so far stays
    } outcome = failed;
    QString itemId;
    // The existing item of a duplicate.
    QString duplicateName;
    QString duplicateId;
    // The photo the item holds now.
    std::optional<QString> imageUrl;
};

// The change map of the form's values, keys in the backend's order.
Json inventoryChangeMap(const InventoryFormValues& values, double cost, qint64 quantity, const QString& userId,
                        const QString& userEmail);

QCoro::Task<InventorySaveResult> saveInventoryItem(InventoryRepo repo, InventoryFormValues values,
                                                   std::optional<InventoryEditContext> edit,
                                                   InventorySaveHooks hooks = {});

}  // namespace qw
