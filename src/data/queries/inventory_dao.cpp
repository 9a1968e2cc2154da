#include "data/queries/inventory_dao.h"

namespace qw {

QCoro::Task<std::optional<InventoryTableData>> InventoryDao::findById(QString id)
{
    return selectFirstOrNull<InventoryTable>(
        QStringLiteral("SELECT * FROM inventory WHERE id = ? AND deleted_at IS NULL"), {std::move(id)});
}

}  // namespace qw
