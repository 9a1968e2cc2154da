#pragma once
// Stock items: the look-up of one item.
#include "data/database_accessor.h"
#include "data/tables/inventory_table.h"

namespace qw {

class InventoryDao : public TableDao<InventoryTable> {
public:
    using TableDao::TableDao;
    // The stock item with this id unless it is deleted; any user's.
    // Only the given user's record: what one account left on the device stays out of
    // the next account's reach.
    QCoro::Task<std::optional<InventoryTableData>> findById(QString userId, QString id);
    // Every live row of the user, in database order.
    QCoro::Task<std::vector<InventoryTableData>> fetchForUser(QString userId);
};

}  // namespace qw
