#include "data/queries/inventory_dao.h"

namespace qw {

QCoro::Task<std::optional<InventoryTableData>> InventoryDao::findById(QString userId, QString id) {
    return selectFirstOrNull<InventoryTable>(
        QStringLiteral("SELECT * FROM inventory WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

}  // namespace qw
