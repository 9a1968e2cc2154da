#include "features/inventory/inventory_repo.h"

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

void InventoryRepo::resetInstance() { inventoryRepoSlot().reset(); }

ListStream<InventoryItem> InventoryRepo::watchItem(QString id) const {
    return watchRecordById<InventoryTable>(std::move(id), &InventoryItem::fromRow);
}

}  // namespace qw
