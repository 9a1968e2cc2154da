#include "data/queries/inventory_dao.h"
#include "data/queries/user_rows.h"

namespace qw {

QCoro::Task<std::optional<InventoryTableData>> InventoryDao::findById(QString userId, QString id) {
    return selectFirstOrNull<InventoryTable>(
        QStringLiteral("SELECT * FROM inventory WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<std::vector<InventoryTableData>> InventoryDao::fetchForUser(QString userId) {
    return liveRowsOfUser<InventoryTable>(executor(), std::move(userId));
}

}  // namespace qw
