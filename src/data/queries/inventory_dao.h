#pragma once
// Stock items: the look-up of one item.
#include "data/database_accessor.h"
#include "data/tables/inventory_table.h"

namespace qw {

class InventoryDao : public TableDao<InventoryTable> {
public:
    using TableDao::TableDao;
    // The stock item with this id unless it is deleted; any user's.
    QCoro::Task<std::optional<InventoryTableData>> findById(QString id);
};

}  // namespace qw
