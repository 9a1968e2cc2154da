#pragma once
// The expenses list: its query, its ranking, its paged controllers, its body's layout, its
// empty views, its delete confirmation and its delete.
#include "core/enums.h"
#include "core/timestamps.h"
#include "features/lists/list_actions.h"
#include "features/lists/module_lists.h"
#include "features/records/expense.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace qw {

class ExpenseRepo;

namespace lists {
struct ExpenseListQuery {
    QString searchText;
    std::optional<QString> category;  // the screen's "All": none
    bool unpaidOnly = false;
    std::optional<Instant> from;
    std::optional<Instant> to;  // the chosen day at 23:59:59 local time
    ExpenseSort sort = ExpenseSort::recent;
    bool operator==(const ExpenseListQuery&) const = default;
};
}  // namespace lists

RelevanceDescriptor expenseSearchFields(const Expense& expense);

std::unique_ptr<PagedListController<Expense>> expensesListController(const lists::ExpenseListQuery& q,
                                                                     const ExpenseRepo& repo);
// Over the process-wide repository.
ListProvider<lists::ExpenseListQuery, Expense>& expensesListProvider();

const ListBodyConfig& expensesListBodyConfig();

DeleteConfirmation expenseDeleteConfirmation(const Expense& expense);
ListEmptySpec expensesEmptyView(const lists::ExpenseListQuery& q);

namespace ExpensesList {
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, RecordOperation deleteExpense, QString expenseId);
}

}  // namespace qw
