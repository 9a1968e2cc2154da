/*
 * Turns the values of the item form into a stored item, either a new one or an edit. The save is
 * one coroutine: it settles an empty cost, the user and duplicates first, uploads a picked photo,
 * then writes the row, the stock movement and the history entries. For an edit the typed quantity
 * becomes a difference, which moves the stock through restock or deductStock and not through the
 * row update. The result's outcome tells how the save ended, also when a step threw.
 */
#include "features/inventory/inventory_save.h"

#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "data/tables/search_name.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"

#include <QDateTime>
#include <algorithm>

namespace qw {

namespace {

// An absent number becomes an explicit null, so the key stays in the map and an update can clear
// the old value.
Json optionalNumber(std::optional<double> v) { return v ? Json(*v) : Json(nullptr); }

Json historyEntry(const char* type, qint64 change, qint64 newQuantity) {
    return Json{{"type", type}, {"change", change}, {"new_quantity", newQuantity}};
}

}  // namespace

Json inventoryChangeMap(const InventoryFormValues& v, double cost, qint64 quantity, const QString& userId,
                        const QString& userEmail) {
    const QString name = v.name.trimmed();
    const bool automotive = v.category == QLatin1String("inventory.cat_automotive");
    Json m = Json::object();
    m["name"] = name.toStdString();
    m["search_name"] = searchNameOf(name).toStdString();
    m["sku"] = v.sku.trimmed().toStdString();
    m["category"] = v.category.toStdString();
    m["subcategory"] = v.subcategory ? Json(v.subcategory->toStdString()) : Json(nullptr);
    m["notes"] = v.notes.trimmed().toStdString();
    m["location"] = v.location.trimmed().toStdString();
    m["quantity"] = quantity;
    // Text that yields no whole number falls back to a threshold of 5.
    m["critical_quantity"] = wholeNumberOf(v.criticalText).value_or(5);
    m["cost_price"] = roundTo(cost, SettingsService::instance().decimalPlaces());
    m["price"] = parseAmountOrZero(v.priceText);
    // Null outside the automotive category even if the form still holds a tier price, so moving an
    // item to another category clears it.
    m["price_2"] = automotive ? optionalNumber(parseAmount(v.tierPriceText)) : Json(nullptr);
    m["tax_rate"] = optionalNumber(v.salesTaxRate);
    m["purchase_basis"] = v.purchaseBasis.toStdString();
    m["purchase_tax_rate"] = optionalNumber(v.purchaseTaxRate);
    m["sale_location"] = v.saleLocation.trimmed().toStdString();
    m["pos_enabled"] = v.posEnabled;
    m["image_url"] = v.imageUrl ? Json(v.imageUrl->toStdString()) : Json(nullptr);
    m["user_id"] = userId.toStdString();
    m["user_email"] = userEmail.toStdString();
    return m;
}

QCoro::Task<InventorySaveResult> saveInventoryItem(InventoryRepo repo, InventoryFormValues values,
                                                   std::optional<InventoryEditContext> edit, InventorySaveHooks hooks) {
    InventorySaveResult result;
    // Without the hook nobody can confirm a blank cost, so the save ends with `enterCost` before
    // anything is read or written.
    if (values.costText.trimmed().isEmpty()) {
        bool saveZero = false;
        if (hooks.confirmEmptyCost) {
            auto asking = hooks.confirmEmptyCost();
            saveZero = co_await std::move(asking);
        }
        if (!saveZero) {
            result.outcome = InventorySaveResult::enterCost;
            co_return result;
        }
    }
    const std::optional<QString> userId = repo.currentUserId();
    if (!userId) {
        result.outcome = InventorySaveResult::noUser;
        co_return result;
    }
    const QString userEmail = currentUserEmailOf(repo.client()).value_or(QStringLiteral("no_email"));
    // From here on an exception ends as `failed`; one thrown by the cost question above reaches
    // the caller instead.
    try {
        const QString name = values.name.trimmed();
        const QString sku = values.sku.trimmed();
        // An edit excludes its own item, which would otherwise be found as its own duplicate.
        auto checking = repo.findDuplicate(edit ? std::optional<QString>(edit->itemId) : std::nullopt, name,
                                           sku.isEmpty() ? std::nullopt : std::optional<QString>(sku));
        const std::optional<InventoryTableData> other = co_await std::move(checking);
        if (other) {
            result.outcome = InventorySaveResult::duplicate;
            result.duplicateName = other->name;
            result.duplicateId = other->id;
            co_return result;
        }

        const qint64 q = wholeNumberOf(values.quantityText).value_or(0);
        const int decimals = SettingsService::instance().decimalPlaces();
        const double c = inventoryNetCost(values.costText, values.purchaseBasis, values.purchaseTaxRate,
                                          edit ? std::optional<LoadedCost>(edit->loaded) : std::nullopt, decimals);

        // The upload comes before the row is written so that the row can carry the URL. A new item
        // has no id yet, so its upload is linked after the insert.
        if (values.pickedPhoto) {
            const qint64 ms = hooks.nowMs ? hooks.nowMs() : QDateTime::currentMSecsSinceEpoch();
            const QString path = inventoryPhotoPath(*userId, name, *values.pickedPhoto, ms);
            auto uploading =
                repo.uploadImage(path, *values.pickedPhoto, edit ? std::optional<QString>(edit->itemId) : std::nullopt);
            const std::optional<QString> url = co_await std::move(uploading);
            // An empty string stops the save before the item is touched, no value keeps the photo
            // the form had, and anything else replaces it.
            if (url && url->isEmpty()) {
                result.outcome = InventorySaveResult::fileStorage;
                co_return result;
            }
            if (url) values.imageUrl = url;
        }
        result.imageUrl = values.imageUrl;

        std::optional<InventoryItem> storedItem;
        qint64 d = q;
        double cost = c;
        if (edit) {
            auto reading = repo.getItemById(edit->itemId);
            storedItem = co_await std::move(reading);
            if (!storedItem) {
                // The item is gone: no stock moves, and no photo or edit entry is written below.
                d = 0;
            } else {
                // Measured against the quantity the form loaded, so that movements made meanwhile
                // survive. Loaded 10, typed 12, stored now 7: d = 2 and the stock ends at 9, not
                // 12.
                d = q - edit->loadedQuantity.value_or(storedItem->quantity);
                cost = d == 0 ? c : storedItem->costPrice;
            }
        }
        Json changes = inventoryChangeMap(values, cost, q, *userId, userEmail);

        if (!edit) {
            auto inserting = repo.insertItem(changes);
            result.itemId = co_await std::move(inserting);
            // A value that does not start with "http" is the path of a local copy whose upload
            // still waits; only now is there an item id to give it.
            if (values.imageUrl && !values.imageUrl->startsWith(QLatin1String("http"))) {
                auto linking = repo.fixUploadQueueParentId(*values.imageUrl, result.itemId);
                co_await std::move(linking);
            }
            // The inserted row already holds the quantity, so this entry only records it; a
            // restock here would count it twice.
            Json initial = historyEntry("initial", q, q);
            initial["unit_cost"] = c;
            initial["avg_cost"] = c;
            auto adding = repo.addHistory(result.itemId, initial);
            co_await std::move(adding);
            result.outcome = InventorySaveResult::saved;
            co_return result;
        }

        result.itemId = edit->itemId;
        // Writing the typed quantity would overwrite movements made since the form was loaded; the
        // stock moves by `d` below instead.
        changes.erase("quantity");
        const bool costChanged =
            costInputsChanged(values.costText, values.purchaseBasis, values.purchaseTaxRate, edit->loaded);
        // The cost is written directly only when its inputs changed and no stock moves. On an
        // addition restock blends `c` into the average: 10 units at 4.00 plus 5 at 7.00 give 75 /
        // 15 = 5.00. Were 7.00 written first, the average would start from it and stay 7.00.
        if (d != 0 || !costChanged) changes.erase("cost_price");
        const qint64 s = storedItem ? storedItem->quantity : q;
        // updateItem takes `changes` by reference and alters it, so the edit note further down
        // works on the map as the update left it.
        auto updating = repo.updateItem(edit->itemId, changes, edit->baseMap);
        co_await std::move(updating);
        if (d > 0) {
            auto adding = repo.restock(edit->itemId, d, c, QStringLiteral("inventory.quick_update"));
            co_await std::move(adding);
        } else if (d < 0) {
            // Asks for no more than the stock read above, since deductStock throws on a larger
            // amount. Stored 3, loaded 10, typed 4: d = -6 and n = 3. With a stock of 0 there is
            // nothing to remove and no call.
            const qint64 n = std::min(-d, s);
            if (n > 0) {
                auto removing = repo.deductStock(s, edit->itemId, n, QStringLiteral("inventory.quick_update"));
                co_await std::move(removing);
            }
        }
        // The quantity the history entries below show, with the same floor: 3 - 6 gives 0. It is
        // worked out from the earlier read, not read again.
        const qint64 q1 = std::max<qint64>(0, s + d);
        if (storedItem) {
            const QString oldUrl = storedItem->imageUrl.value_or(QString());
            const QString newUrl = values.imageUrl.value_or(QString());
            std::optional<Json> photo;
            if (oldUrl.isEmpty() && !newUrl.isEmpty()) {
                photo = historyEntry("photo_added", 0, q1);
                (*photo)["note"] = "inventory.history_type_photo_added";
            } else if (!oldUrl.isEmpty() && newUrl.isEmpty()) {
                photo = historyEntry("photo_removed", 0, q1);
                (*photo)["note"] = "inventory.history_type_photo_removed";
            } else if (oldUrl != newUrl) {
                // Both URLs are set and differ. A replacement shares its type with a first photo;
                // only the note tells them apart.
                photo = historyEntry("photo_added", 0, q1);
                (*photo)["note"] = "inventory.history_type_photo_changed";
            }
            if (photo) {
                auto adding = repo.addHistory(edit->itemId, *photo);
                co_await std::move(adding);
            }
            // The old object goes only after the update, when the row has been given its new
            // photo. The inner catch keeps a cleanup error from the outer one, which would report
            // a saved item as `failed`.
            if (!oldUrl.isEmpty() && oldUrl != newUrl) {
                try {
                    auto removing = repo.deleteImage(oldUrl);
                    co_await std::move(removing);
                } catch (...) {
                    debugLog(QStringLiteral("[Inventory] orphan cleanup failed: ") +
                             errorText(std::current_exception()));
                }
            }
            // `storedItem` was read before the update, so its map still has the old values to
            // compare with. Without a note there is no edit entry.
            if (const std::optional<QString> note = inventoryEditNote(storedItem->toMap(), changes, d != 0)) {
                Json entry = historyEntry("edit", 0, q1);
                entry["note"] = note->toStdString();
                auto adding = repo.addHistory(edit->itemId, entry);
                co_await std::move(adding);
            }
        }
        result.outcome = InventorySaveResult::saved;
    } catch (...) {
        // The error text goes only to the log; the caller learns no more than `failed`.
        const QString error = errorText(std::current_exception());
        debugLog(QStringLiteral("Save Error: ") + error);
        debugLog(QStringLiteral("Stack trace: saveInventoryItem"));
        result.outcome = InventorySaveResult::failed;
    }
    co_return result;
}

}  // namespace qw
