#pragma once
// The todo list's two tabs: their query and list state, their ranking, their paged
// controllers, their body's layout, their empty views, their rows and the rows' actions.
#include "core/enums.h"
#include "core/timestamps.h"
#include "features/lists/list_state.h"
#include "features/lists/module_lists.h"
#include "features/records/todo.h"
#include "features/todos/todo_repo.h"
#include "ui/lists/swipe_reveal_tile.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

namespace lists {
struct TodoPageFilter {
    bool completed = false;  // the tab
    QString searchText;
    std::optional<Instant> from;
    std::optional<Instant> to;
    TodoSort sort = TodoSort::recent;
    bool operator==(const TodoPageFilter&) const = default;
};
}  // namespace lists

// The todo list's filters, shared by its two tabs.
struct TodoListValues {
    QString searchText;
    std::optional<Instant> fromDay;
    std::optional<Instant> toDay;
    TodoSort sort = TodoSort::recent;
    bool operator==(const TodoListValues&) const = default;
};
using TodoListState = ListState<TodoListValues>;
lists::TodoPageFilter todoListQueryOf(bool completed, const TodoListValues& state);

RelevanceDescriptor todoSearchFields(const Todo& todo);

std::unique_ptr<PagedListController<Todo>> todosListController(const lists::TodoPageFilter& q, const TodoRepo& repo);
// Over the process-wide repository.
ListProvider<lists::TodoPageFilter, Todo>& todosListProvider();

const ListBodyConfig& todosListBodyConfig();

DeleteConfirmation todoDeleteConfirmation(const Todo& todo);
// Never a no-results view, also with a search.
ListEmptySpec todosEmptyView(bool completed);

namespace TodosList {
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, TodoRepo repo, QString todoId);
// Waits for the row's done animation, reads the todo again and, when it is still open,
// completes it ("todo.marked_complete"). A todo completed or deleted meanwhile changes
// nothing and shows nothing.
QCoro::Task<void> markDone(QPointer<QWidget> list, TodoRepo repo, QString todoId);
}  // namespace TodosList

// An open todo's one swipe action, done; none for a completed one.
QList<SwipeAction> todoSwipeActions(const Todo& todo, QPointer<QWidget> list, TodoRepo repo);
// A todo list row: the todo tile in a swipe tile with full swipe on (its done action); a
// tap opens the todo, a long press asks to delete it.
QWidget* makeTodoListRow(const Todo& todo, QPointer<QWidget> list, TodoRepo repo, std::function<void()> open);

}  // namespace qw
