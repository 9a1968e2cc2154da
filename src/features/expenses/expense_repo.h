#pragma once
// The expense repository: the record stream of one expense.
#include "data/queries/list_stream.h"
#include "features/expenses/expense.h"
#include "features/feature_repo.h"

namespace qw {

class ExpenseRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static ExpenseRepo& instance();
    static void resetInstance();

    // The expense with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Expense> watchExpense(QString id) const;
};

}  // namespace qw
