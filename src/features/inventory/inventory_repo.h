#pragma once
// The inventory repository: the record stream of one stock item.
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"
#include "features/inventory/inventory_item.h"

namespace qw {

class InventoryRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static InventoryRepo& instance();
    static void resetInstance();

    // The item with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<InventoryItem> watchItem(QString id) const;
};

}  // namespace qw
