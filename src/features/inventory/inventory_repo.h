#pragma once
// The inventory repository: stock items live, their writes, the stock list,
// and the one rule by which every caller moves stock.
//
// How a caller moves stock (counter sales, jobs, inbound orders, imports, the
// item screens, document deletions):
// - One item on its own: `restock` (additions, with the unit cost for the
//   running average) or `deductStock` (removals that must not exceed the
//   stock; shows the low-stock notice). Both take the item's lock themselves.
// - Several items together with rows of the caller's own (a job and its used
//   items, a deleted document and its lines): `withStockLocks` with the item
//   ids, then inside it one `AppDatabase::transaction` in which each item goes
//   through `applyStockChange(..., &tx)`. The returned `StockChange` says
//   whether the stock fell to the low-stock threshold; show `notifyLowStock`
//   after the commit, then start the push.
// Never write `quantity` or `cost_price` of an item, its stock history or a
// STOCK_* operation any other way: the backend's procedures and the sync
// engine expect exactly what the rule writes.
#include "core/enums.h"
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "data/tables/inventory_history_table.h"
#include "data/tables/search_name.h"
#include "features/records/feature_repo.h"
#include "features/records/inventory_item.h"
#include "features/records/write_road.h"
#include "search/relevance.h"
#include "settings/default_settings.h"
#include "ui/history/history_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class InventoryDao;
class OfflineQueue;
class SyncEngine;
class Transaction;
struct InventoryListQuery;

// The object path of a stored photo URL in bucket "inventory-images" when it
// names an object inside the user's own folder (first segment = user id)
// without empty, "." or ".." segments; none otherwise (a local path, another
// user's folder, a path that climbs out).
std::optional<QString> inventoryImageObjectPath(const QString& url, const QString& userId);
// The key under which stock changes of one item take turns.
QString inventoryLockKey(const QString& itemId);
// The operation id of the `ordinal`-th addition or removal of an item that the job procedure
// called under `jobOpId` makes: a name-based UUID (version 5) in the namespace `jobOpId`, of
// "<item id>/add" or "<item id>/remove", with "/<ordinal>" after it from the second on. The
// backend makes the same ids for the moves of that procedure, so a local stand-in for the
// procedure and the procedure itself never both move the stock.
QString stockMoveOpId(const QString& jobOpId, const QString& itemId, bool removal, int ordinal = 0);
// Whether a fall from `before` to `after` crosses the low-stock threshold from
// above: `critical` above 0, `before` above it, `after` at or below it.
bool crossesLowStock(qint64 critical, qint64 before, qint64 after);
// Runs `body` holding the stock locks of every item in `itemIds` (empty ids
// skipped). They are taken in sorted order, each once, so two callers holding
// several never wait on each other in a ring. Take them before a transaction
// opens, never inside one: a holder may need the database.
QCoro::Task<void> withStockLocks(QStringList itemIds, std::function<QCoro::Task<void>()> body);

// One change of the stock rule, as applyStockChange takes it.
struct StockMove {
    QString itemId;
    qint64 delta = 0;
    QString type;
    std::optional<Json> extra;
    std::optional<double> unitCost;
    std::optional<double> newCost;
    std::optional<QString> opId;
};
struct StockWrite;

// What one change by the stock rule did to its item.
struct StockChange {
    QString name;
    qint64 critical = 0;
    qint64 before = 0;
    qint64 after = 0;
    // False for a delta of 0: nothing was written.
    bool written = false;
    // The stock fell to the low-stock threshold from above with this change.
    bool fellToLowStock() const { return written && crossesLowStock(critical, before, after); }
};

// What one stock list shows: the list controller and the three counts are
// kept per distinct filter.
struct InventoryListFilter {
    QString searchText;
    std::optional<QString> category;
    bool lowStockOnly = false;
    InventorySort sort = InventorySort::recent;
    bool operator==(const InventoryListFilter&) const = default;
};

// How a search ranks an item: the name, its SKU and location, the last change.
RelevanceDescriptor inventoryItemSearchRecord(const InventoryItem& item,
                                              const std::function<QString(const QString&)>& translate = {});

class InventoryRepo;

// The ids of the signed-in user's items the stock list's search finds for `query`, in any
// category and without a practical row limit (what the pickers' search controllers resolve).
QCoro::Task<QSet<QString>> searchInventoryIds(InventoryRepo repo, QString query);

class InventoryRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static InventoryRepo& instance();
    static void resetInstance();

    // Besides the write road, the engine's low-stock hook shows the notice.

    // Makes this repository's update the conflict answers' road for "inventory".
    static void registerConflictUpdate(InventoryRepo repo);

    // The item with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<InventoryItem> watchItem(QString id) const;
    // The signed-in user's item unless it is deleted; none when nobody is signed in.
    QCoro::Task<std::optional<InventoryItem>> getItemById(QString id) const;

    // The signed-in user's live items, in no set order; empty when nobody is signed in.
    QCoro::Task<std::vector<InventoryItem>> listItems() const;
    // The same, read again after every change of the table; one empty list when signed out.
    ListStream<InventoryItem> watchAllItems() const;

    // The item's history entries, newest first, live.
    ListStream<HistoryEntry> watchHistory(QString itemId) const;
    static HistoryEntry historyEntryFromRow(const InventoryHistoryTableData& row);

    // ---- the stock list (inventory_list.cpp) ----

    // The user's category tree: the categories in the stored order, those
    // the order misses after them; the built-in tree without a stored one.
    std::vector<InventoryCategory> inventoryStructure() const;
    // Search word -> the category and subcategory keys of the user's tree
    // whose label contains it (InventoryDao::categoryLabelFilter).
    QMap<QString, QStringList> labelMatchesOf(const std::optional<QString>& searchText) const;
    // The signed-in user's live items, searched, of one category, only the low
    // ones, sorted with `id` last, cut to `limit`; live. Nobody signed in: one empty list.
    ListStream<InventoryItem> watchList(qint64 limit, std::optional<QString> search = std::nullopt,
                                        std::optional<QString> category = std::nullopt, bool lowStockOnly = false,
                                        InventorySort sort = InventorySort::recent) const;
    // The ids of the items a list of this limit and search holds (any category), read once;
    // empty when nobody is signed in.
    QCoro::Task<QSet<QString>> listIds(qint64 limit, std::optional<QString> search) const;
    // The counts of a filter (a blank search is no search), live; 0 when nobody is signed in.
    ListStream<qint64> totalCount(const InventoryListFilter& filter) const;
    ListStream<qint64> lowStockCount(const InventoryListFilter& filter) const;
    ListStream<qint64> outOfStockCount(const InventoryListFilter& filter) const;
    // Item id -> how often it was taken out for use (removals an inbound order booked do not
    // count); empty when nobody is signed in. Read once, not live.
    QCoro::Task<QMap<QString, qint64>> usageCounts() const;

    // ---- item writes (inventory_writes.cpp) ----

    // Stores a new item (locally first, then the backend, else the queue) and
    // gives its id; the stored map gains "id", "user_id", "user_email"
    // ("no_email" without one), "created_at" and "updated_at". Nobody signed
    // in: "Not authenticated".
    QCoro::Task<QString> insertItem(Json map) const;
    // Another live item of the user with the same name key, else with the
    // same SKU ignoring case (an empty SKU never matches); none when nobody is signed in.
    QCoro::Task<std::optional<InventoryTableData>> findDuplicate(std::optional<QString> excludeId, QString name,
                                                                 std::optional<QString> sku = std::nullopt) const;
    // Writes `changes` over the user's item: locally unsynced at once, then
    // the backend (synced with its stamp) or the queue with the base copy.
    // `formSnapshot` is the item map the form loaded: what the user left as
    // loaded but the stored row changed since is dropped. `changes` gains
    // "updated_at" and "expected_updated_at". A missing or deleted item:
    // nothing written. A "quantity" that falls to the threshold notifies.
    QCoro::Task<void> updateItem(QString id, Json& changes, std::optional<Json> formSnapshot = std::nullopt) const;
    // Stores a photo in "inventory-images" at `path`: its public URL, or the
    // local copy's path while its upload waits (linked to `itemId` when
    // given); none on failure (logged), and the caller keeps the old photo.
    QCoro::Task<std::optional<QString>> uploadImage(QString path, QByteArray bytes,
                                                    std::optional<QString> itemId = std::nullopt) const;
    // Removes the photo's object when the URL names one in the user's own
    // folder of "inventory-images"; anything else removes nothing. Never throws.
    QCoro::Task<void> deleteImage(QString url) const;
    // Gives queued uploads of this local file their parent item. Never throws.
    QCoro::Task<void> fixUploadQueueParentId(QString localPath, QString itemId) const;
    // Soft-deletes the item and queues its DELETE (with its photo and its
    // history) in one transaction, then starts the push. Nobody signed in:
    // "Not authenticated". With the caller's `tx` both are written in it and
    // the caller starts the push after its commit.
    QCoro::Task<void> deleteItem(QString id, Transaction* tx = nullptr) const;

    // ---- stock (inventory_stock.cpp) ----

    // The stock rule, without a lock of its own. `delta` > 0 adds (with
    // `unitCost`: the cost becomes the weighted average, rounded to the money
    // decimals; below one unit in all, the unit cost itself), < 0 removes
    // (never below 0; `newCost` sets the cost as given), 0 writes nothing. The
    // row, the history entry (`extra` laid over the base fields) and the
    // STOCK_ADD_DELTA / STOCK_REMOVE_DELTA operation are written in one
    // transaction: the caller's `tx` when given (the caller then starts the
    // push after its commit), else one of its own. Never call it with a
    // transaction open while waiting for the item's lock. A missing or
    // deleted item: "Item not found". Gives what the change did; the caller
    // decides whether a fall to the threshold is announced.
    QCoro::Task<StockChange> applyStockChange(QString itemId, qint64 delta, QString type,
                                              std::optional<Json> extra = std::nullopt, bool kick = true,
                                              std::optional<double> unitCost = std::nullopt,
                                              std::optional<double> newCost = std::nullopt, Transaction* tx = nullptr,
                                              std::optional<QString> opId = std::nullopt) const;
    // The rule for many changes inside the caller's `tx`, in their order, as one job on the
    // database: the same rows, history entries and queued operations as one
    // applyStockChange(..., kick false, &tx) per change; a later change of an item sees the
    // earlier one. A missing or deleted item: "Item not found" (the caller's transaction
    // then rolls back with nothing of the batch written).
    QCoro::Task<std::vector<StockChange>> applyStockChanges(Transaction& tx, std::vector<StockMove> moves) const;
    // Adds `quantity` units under the item's lock. Quantity below 1:
    // std::invalid_argument "quantity must be positive"; nobody signed in:
    // "Not authenticated".
    QCoro::Task<void> restock(QString itemId, qint64 quantity, std::optional<double> unitCost = std::nullopt,
                              std::optional<QString> note = std::nullopt, bool kick = true) const;
    // Removes `quantity` units under the item's lock and shows the low-stock
    // notice when the stock falls to the threshold. `available` is the stock
    // as the caller knows it; it or the stored quantity below `quantity`:
    // InsufficientStockException("insufficient_stock"), nothing written.
    QCoro::Task<void> deductStock(qint64 available, QString itemId, qint64 quantity,
                                  std::optional<QString> note = std::nullopt, bool kick = true) const;
    // The base of a history entry: id, item, the user's id, name ("App User"
    // without one) and e-mail, type, created_at = now, and "unit_cost" only when given.
    Json newHistoryMap(QString entryId, QString itemId, QString type,
                       std::optional<double> unitCost = std::nullopt) const;
    // A history entry that moves no stock (or whose movement the caller
    // wrote): stored locally, then on the backend, else queued. Nothing when
    // nobody is signed in.
    QCoro::Task<void> addHistory(QString itemId, Json fields) const;
    // Queues an operation on "inventory" for the signed-in user ("" when none).
    QCoro::Task<void> enqueue(QString operation, QString recordId, Json payload, bool kick = true) const;
    // The low-stock notice through the engine's hook; a failing notice is logged, never thrown.
    QCoro::Task<void> notifyLowStock(QString name, qint64 quantity) const;

private:
    using CountReader = ListStream<qint64> (InventoryDao::*)(const InventoryListQuery&);
    ListStream<qint64> count(const InventoryListFilter& filter, CountReader read) const;
    // What the rule needs of one change, taken on this thread before its job.
    StockWrite stockWrite(const StockMove& move) const;
    QCoro::Task<StockChange> removeUnderLock(QString itemId, QString userId, qint64 quantity, std::optional<Json> extra,
                                             bool kick) const;
};

}  // namespace qw
