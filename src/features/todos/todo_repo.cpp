#include "features/todos/todo_repo.h"

#include "data/queries/todos_dao.h"
#include "features/todos/todo_list_query.h"
#include "search/relevance.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<TodoRepo>& todoRepoSlot() {
    static std::unique_ptr<TodoRepo> repo;
    return repo;
}
}  // namespace

TodoRepo& TodoRepo::instance() {
    if (!todoRepoSlot()) todoRepoSlot() = std::make_unique<TodoRepo>();
    return *todoRepoSlot();
}

void TodoRepo::resetInstance() { todoRepoSlot().reset(); }

QMap<QString, QStringList> TodoRepo::templateMatches(const std::optional<QString>& searchText) const {
    const auto translate = translator();
    return matchWordsToTitles(quickTaskTemplateKeys(), searchText,
                              [translate](const QString& key) { return translateIfTodoKey(key, translate); });
}

ListStream<Todo> TodoRepo::watchTodos(bool completed, qint64 limit, std::optional<QString> searchText,
                                      std::optional<Instant> dueFrom, std::optional<Instant> dueUntil,
                                      TodoSort sort) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Todo>::just({});
    TodoListQuery q;
    q.userId = *userId;
    q.completed = completed;
    q.limit = limit;
    const SortOrder<TodoSortColumn> order = todoSortOrder(sort, completed);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.templateMatches = templateMatches(searchText);
    q.searchText = std::move(searchText);
    q.dueFrom = toUtcIsoOrNull(dueFrom);
    q.dueUntil = toUtcIsoOrNull(dueUntil);
    q.settings = searchSettings();
    return watchTodoList(database(), q).map(&Todo::fromRow);
}

ListStream<Todo> TodoRepo::watchLinkedTasks(QString linkedType, QString linkedId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Todo>::just({});
    std::function<std::vector<TodosTableData>(SqlConnection&)> reader =
        [linkedType = std::move(linkedType), linkedId = std::move(linkedId), userId = *userId](SqlConnection& c) {
            return TodosTable::query(c,
                                     QStringLiteral("SELECT * FROM todos WHERE user_id = ? AND linked_type = ? AND "
                                                    "linked_id = ? AND is_completed = 0 AND deleted_at IS NULL "
                                                    "ORDER BY due_date, id"),
                                     {userId, linkedType, linkedId});
        };
    return liveList<TodosTableData>(database(), {QStringLiteral("todos")}, std::move(reader),
                                    std::chrono::milliseconds(0))
        .map(&Todo::fromRow);
}

ListStream<Todo> TodoRepo::watchTodo(QString id) const {
    return watchRecordById<TodosTable>(std::move(id), &Todo::fromRow);
}

}  // namespace qw
