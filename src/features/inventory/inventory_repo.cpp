/*
 * Holds the one shared repository and reads a single item and its history. The shared instance
 * sits in a slot that is filled on the first request and can be emptied again. The reads turn
 * table rows into the feature's own types: the live ones map a stream, the one-time read looks up
 * the signed-in user first.
 */
#include "features/inventory/inventory_repo.h"

#include "data/queries/inventory_dao.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<InventoryRepo>& inventoryRepoSlot() {
    static std::unique_ptr<InventoryRepo> slot;
    return slot;
}
}  // namespace

InventoryRepo& InventoryRepo::instance() {
    if (!inventoryRepoSlot()) inventoryRepoSlot() = std::make_unique<InventoryRepo>();
    return *inventoryRepoSlot();
}

// References handed out by instance() dangle after this; the next instance() call builds a new
// repository.
void InventoryRepo::resetInstance() { inventoryRepoSlot().reset(); }

ListStream<InventoryItem> InventoryRepo::watchItem(QString id) const {
    return watchRecordById<InventoryTable>(std::move(id), &InventoryItem::fromRow);
}

// None stands both for nobody signed in and for no row found, so a caller that must tell them
// apart checks the user itself.
QCoro::Task<std::optional<InventoryItem>> InventoryRepo::getItemById(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<InventoryTableData>> read = database().dao<InventoryDao>().findById(*user, id);
    const std::optional<InventoryTableData> row = co_await std::move(read);
    if (!row) co_return std::nullopt;
    co_return InventoryItem::fromRow(*row);
}

ListStream<HistoryEntry> InventoryRepo::watchHistory(QString itemId) const {
    return database().dao<InventoryHistoryDao>().watchForItem(std::move(itemId)).map(&historyEntryFromRow);
}

HistoryEntry InventoryRepo::historyEntryFromRow(const InventoryHistoryTableData& row) {
    HistoryEntry e =
        HistoryEntry::fromColumns(row.type, row.note, std::nullopt, row.userName, row.userEmail, row.createdAt);
    e.change = row.change;
    e.newQuantity = row.newQuantity;
    e.unitCost = row.unitCost;
    e.avgCost = row.avgCost;
    e.newCost = row.newCost;
    e.linkedInboundOrderId = row.linkedInboundOrderId;
    e.orderNumber = row.orderNumber;
    e.linkedJobId = row.linkedJobId;
    e.jobTitle = row.jobTitle;
    return e;
}

}  // namespace qw
