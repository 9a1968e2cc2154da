#include "features/todos/todo_list_query.h"

#include "data/queries/live_count.h"
#include "data/queries/searched_list.h"
#include "data/queries/todos_dao.h"

namespace qw {

SortOrder<TodoSortColumn> todoSortOrder(TodoSort sort, bool completed) {
    switch (sort) {
    case TodoSort::recent: return {completed ? TodoSortColumn::completedAt : TodoSortColumn::createdAt, true};
    case TodoSort::nameAz: return {TodoSortColumn::task, false};
    case TodoSort::nameZa: return {TodoSortColumn::task, true};
    case TodoSort::priorityHigh: return {TodoSortColumn::priority, true};
    }
    return {TodoSortColumn::createdAt, true};
}

SelectStatement todoListStatement(const TodoListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("todos");
    const std::optional<SearchFilter> search =
        TodosDao::searchFilter(q.searchText, q.templateMatches, q.settings, true);
    s.addWhere(searchedListUserCondition(search, q.limit), {q.userId});
    s.addWhere(QStringLiteral("is_completed = ?"), {qint64(q.completed ? 1 : 0)});
    if (search) s.addWhere(*search);
    if (q.dueFrom)
        s.addWhere(QStringLiteral("due_date >= ? AND due_date IS NOT ?"), {*q.dueFrom, QString(QLatin1String(""))});
    if (q.dueUntil)
        s.addWhere(QStringLiteral("due_date <= ? AND due_date IS NOT ?"), {*q.dueUntil, QString(QLatin1String(""))});
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    // Stored text in byte order: a template todo sorts by its key.
    case TodoSortColumn::task: s.orderBy << QStringLiteral("task") + dir; break;
    case TodoSortColumn::priority:
        s.orderBy << QStringLiteral("priority") + dir << QStringLiteral("created_at DESC");
        break;
    case TodoSortColumn::createdAt: s.orderBy << QStringLiteral("created_at") + dir; break;
    case TodoSortColumn::completedAt: s.orderBy << QStringLiteral("completed_at") + dir; break;
    }
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

ListStream<TodosTableData> watchTodoList(AppDatabase& db, const TodoListQuery& query) {
    return liveRows<TodosTable>(db, todoListStatement(query), query.searchText ? &TodosDao::searchIndex() : nullptr);
}

}  // namespace qw
