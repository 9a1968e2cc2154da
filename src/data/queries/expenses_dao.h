#pragma once
// Expenses: the one-shot read of a user's expenses.
#include "data/database_accessor.h"
#include "data/tables/expenses_table.h"

namespace qw {

class ExpensesDao : public TableDao<ExpensesTable> {
public:
    using TableDao::TableDao;
    // Every live expense of the user, in database order.
    QCoro::Task<std::vector<ExpensesTableData>> getForUser(QString userId);
};

}  // namespace qw
