/*
 * Turns a list query into live pages of expenses and supplies the list's ranking fields, layout,
 * delete question and empty views. The provider makes controllers from a query and a repository,
 * and a controller's fetch passes the query's filters on with a row limit. Deleting is handed to
 * the shared list action.
 */
#include "features/expenses/expense_list_query.h"

#include "features/expenses/expense_repo.h"
#include "ui/style/list_metrics.h"

namespace qw {

namespace LM = ListMetrics;

RelevanceDescriptor expenseSearchFields(const Expense& e) {
    return {humanizeKey(e.title), humanizeKey(e.vendor), lastChangeOf(e.createdAt, e.updatedAt)};
}

// The fetch copies its repository: a controller may outlive the caller's reference.
std::unique_ptr<PagedListController<Expense>> expensesListController(const lists::ExpenseListQuery& q,
                                                                     const ExpenseRepo& repo) {
    // The query is captured by value as well, so every fetch uses the same filters and sort
    // whatever its limit.
    return listControllerOf<Expense>(q.searchText, &expenseSearchFields, [q, repo](qint64 limit) {
        return repo.watchExpenses(limit, searchTextOf(q.searchText), q.category, q.unpaidOnly, q.from, q.to, q.sort);
    });
}

ListProvider<lists::ExpenseListQuery, Expense>& expensesListProvider() {
    return processListProvider(&expensesListController);
}

const ListBodyConfig& expensesListBodyConfig() {
    static const ListBodyConfig config{
        "expenses", 360, 3, {LM::listHeaderPadH, LM::listGridPadTop, LM::listHeaderPadH, LM::listGridPadBottom}};
    return config;
}

DeleteConfirmation expenseDeleteConfirmation(const Expense& e) {
    return {QStringLiteral("expenses.delete_title"), QStringLiteral("expenses.delete_confirm"), e.title};
}

ListEmptySpec expensesEmptyView(const lists::ExpenseListQuery& q) {
    // Search, category and unpaid-only come before the dates: a category together with a from date
    // gives the general message, and the period message appears only when dates are the sole
    // filter.
    if (listSearching(q.searchText) || q.category || q.unpaidOnly) return ListEmptySpec::noResults();
    if (q.from || q.to) return ListEmptySpec::noResults(QStringLiteral("expenses.no_results_period"));
    return listEmptyCircle("account_balance_wallet", "expenses.empty_title", "expenses.empty_subtitle");
}

QCoro::Task<void> ExpensesList::deleteConfirmed(QPointer<QWidget> list, RecordOperation deleteExpense,
                                                QString expenseId) {
    QCoro::Task<void> run =
        deleteFromList(list, std::move(deleteExpense), std::move(expenseId), "expenses.delete_success", {});
    co_await std::move(run);
}

}  // namespace qw
