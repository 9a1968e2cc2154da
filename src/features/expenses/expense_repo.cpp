#include "features/expenses/expense_repo.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<ExpenseRepo>& expenseRepoSlot() {
    static std::unique_ptr<ExpenseRepo> slot;
    return slot;
}
}  // namespace

ExpenseRepo& ExpenseRepo::instance() {
    if (!expenseRepoSlot()) expenseRepoSlot() = std::make_unique<ExpenseRepo>();
    return *expenseRepoSlot();
}

void ExpenseRepo::resetInstance() { expenseRepoSlot().reset(); }

ListStream<Expense> ExpenseRepo::watchExpense(QString id) const {
    return watchRecordById<ExpensesTable>(std::move(id), &Expense::fromRow);
}

}  // namespace qw
