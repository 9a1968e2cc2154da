#include "data/queries/expenses_dao.h"

#include "data/queries/user_rows.h"

namespace qw {

QCoro::Task<std::vector<ExpensesTableData>> ExpensesDao::getForUser(QString userId) {
    return liveRowsOfUser<ExpensesTable>(executor(), std::move(userId));
}

}  // namespace qw
