#pragma once
// The select behind the todo lists: open or completed todos of one user, an
// optional due-date range, the todo search, a sort and a row limit.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/todos_table.h"

#include <QMap>
#include <optional>

namespace qw {

SortOrder<TodoSortColumn> todoSortOrder(TodoSort sort, bool completed);

struct TodoListQuery {
    QString userId;
    bool completed = false;
    qint64 limit = 30;
    bool descending = true;
    TodoSortColumn sortColumn = TodoSortColumn::createdAt;
    std::optional<QString> searchText;
    // Search word -> template keys whose label holds it.
    QMap<QString, QStringList> templateMatches;
    // Inclusive bounds on due_date as UTC ISO-8601 texts; either one leaves
    // out todos whose due_date is the empty text.
    std::optional<QString> dueFrom;
    std::optional<QString> dueUntil;
    SearchSettings settings;
};

SelectStatement todoListStatement(const TodoListQuery& query);
// Live on the todos table.
ListStream<TodosTableData> watchTodoList(AppDatabase& db, const TodoListQuery& query);

}  // namespace qw
