#include "features/todos/todo_list_query.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/lists/list_actions.h"
#include "features/todos/todo_completion.h"
#include "features/todos/todo_tile.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"

namespace qw {

namespace LM = ListMetrics;

lists::TodoPageFilter todoListQueryOf(bool completed, const TodoListValues& s) {
    return {completed, s.searchText, s.fromDay, endOfLocalDayOrNone(s.toDay), s.sort};
}

RelevanceDescriptor todoSearchFields(const Todo& t) {
    const QString linked = t.linkedName.value_or(QString());
    // "Anna · Invoice" gives "Anna"; a name without the separator stays whole.
    const QString beforeSeparator = linked.section(QStringLiteral(" · "), 0, 0);
    return {translateIfTodoKey(t.task), joinLabels({beforeSeparator, t.notes}), lastChangeOf(t.createdAt, t.updatedAt)};
}

// The fetch copies its repository: a controller may outlive the caller's reference.
std::unique_ptr<PagedListController<Todo>> todosListController(const lists::TodoPageFilter& q, const TodoRepo& repo) {
    return listControllerOf<Todo>(q.searchText, &todoSearchFields, [q, repo](qint64 limit) {
        return repo.watchTodos(q.completed, limit, searchTextOf(q.searchText), q.from, q.to, q.sort);
    });
}

ListProvider<lists::TodoPageFilter, Todo>& todosListProvider() { return processListProvider(&todosListController); }

const ListBodyConfig& todosListBodyConfig() {
    // Static, so the reference handed out stays valid.
    static const ListBodyConfig config{
        "todos", 300, 3, {LM::listHeaderPadH, LM::listGridPadTop, LM::listHeaderPadH, LM::listGridPadBottom}};
    return config;
}

DeleteConfirmation todoDeleteConfirmation(const Todo& t) {
    return {QStringLiteral("todo.delete_title"), QStringLiteral("todo.delete_confirm"), translateIfTodoKey(t.task)};
}

ListEmptySpec todosEmptyView(bool completed) {
    if (completed) return listEmptyCircle("task_alt", "todo.no_completed", "todo.complete_tasks_hint");
    return listEmptyCircle("pending_actions", "todo.no_active", "todo.add_task_hint");
}

QCoro::Task<void> TodosList::deleteConfirmed(QPointer<QWidget> list, TodoRepo repo, QString todoId) {
    RecordOperation op = [repo](QString id) { return repo.deleteTodo(std::move(id)); };
    QCoro::Task<void> run = deleteFromList(list, std::move(op), std::move(todoId), "todo.delete_success", {});
    co_await std::move(run);
}

QCoro::Task<void> TodosList::markDone(QPointer<QWidget> list, TodoRepo repo, QString todoId) {
    QCoro::Task<void> animation = completeRowAnimation(todoId);
    co_await std::move(animation);
    try {
        // Read after the animation: a todo completed meanwhile is not completed twice.
        QCoro::Task<std::optional<TodosTableData>> read = repo.storedRow(todoId);
        const std::optional<TodosTableData> row = co_await std::move(read);
        // Deleted, already completed or signed out: end without a toast.
        if (!row || row->isCompleted) co_return;
        // The time has to come along, because an update without completed_at keeps the stored
        // value.
        Json changes{{"is_completed", true}, {"completed_at", nowUtcIso().toStdString()}};
        // updateTodo takes the map by reference and writes into it, so it must be a local that
        // lives until the call has finished.
        QCoro::Task<void> update = repo.updateTodo(todoId, changes);
        co_await std::move(update);
    } catch (...) {
        // A failed backend call does not land here: updateTodo catches it and queues the change,
        // which then counts as done.
        showListToast(list, listGeneralError(), true);
        co_return;
    }
    showListToast(list, ListToast{QStringLiteral("todo.marked_complete"), {}}, false);
}

QList<SwipeAction> todoSwipeActions(const Todo& todo, QPointer<QWidget> list, TodoRepo repo) {
    if (todo.isCompleted) return {};
    const QString id = todo.id;
    return {SwipeAction{QStringLiteral("check"), translate(QStringLiteral("todo.done")), Palette::success(),
                        [list, repo, id]() -> QCoro::Task<void> { return TodosList::markDone(list, repo, id); }}};
}

QWidget* makeTodoListRow(const Todo& todo, QPointer<QWidget> list, TodoRepo repo, std::function<void()> open) {
    const QString id = todo.id;
    const DeleteConfirmation confirmation = todoDeleteConfirmation(todo);
    // The confirmation is copied in, so the dialog shows the task's text as it was when the row
    // was built.
    auto longPress = [list, repo, id, confirmation] {
        // A long press is a plain callback that cannot wait, so the question and the deletion run
        // detached.
        detach(confirmThenDelete(list, confirmation,
                                 [list, repo, id]() { return TodosList::deleteConfirmed(list, repo, id); }),
               list, QStringLiteral("TodosList"));
    };
    SwipeRevealTile::Options o;
    o.child = new TodoTile(todo, std::move(open), std::move(longPress));
    o.actions = todoSwipeActions(todo, list, repo);
    o.fullSwipe = true;
    return new SwipeRevealTile(std::move(o));
}

}  // namespace qw
