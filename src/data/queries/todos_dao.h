#pragma once
// Todos: the live todo lists (open or completed, an optional due-date range, the
// search, a sort and a row limit) and their search condition, which also finds a
// todo made from a quick-task template by the words of the template's translated label.
#include "core/enums.h"
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/todos_table.h"
#include "search/search_index.h"

#include <QMap>

namespace qw {

// The quick-task template keys, in display order; a todo made from one stores the key in task.
const QStringList& quickTaskTemplateKeys();
// Search word -> template keys whose translated label contains it.
QMap<QString, QStringList> matchingTaskTemplates(const std::optional<QString>& text,
                                                 const std::function<QString(const QString&)>& translate = {});

SortOrder<TodoSortColumn> todoSortOrder(TodoSort sort, bool completed);

// ORDER BY terms for the due date: todos without a usable one (empty, the year-9999
// placeholder, a "+"-signed year past 9999 written in a zone behind UTC) come last.
const QString& todoDueDateOrder();

// Arguments of the todo lists.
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

class TodosDao : public TableDao<TodosTable> {
public:
    using TableDao::TableDao;

    static SelectStatement listStatement(const TodoListQuery& query);
    // Live on the todos table.
    ListStream<TodosTableData> watchForList(const TodoListQuery& query);

    // Over task, notes and linked_name, plus the template and due-date word
    // conditions; none when the text holds no words. `indexed`: narrowed through the
    // search index first (its caller refreshes the index in the same database job).
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const QMap<QString, QStringList>& templateMatches,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();

    // The user's live rows in no set order, read again on every change of the table.
    ListStream<TodosTableData> watchForUser(QString userId);
    // The user's open live rows linked to the record (its table name and id), by due date
    // (undated last) then id, read again on every change of the table.
    ListStream<TodosTableData> watchOpenForLink(QString userId, QString linkedType, QString linkedId);
    // The row with this id of this user unless it is deleted.
    QCoro::Task<std::optional<TodosTableData>> getByIdForUser(QString id, QString userId);
    // Writes the row whole, replacing a stored row of the same id.
    QCoro::Task<qint64> insertOrReplace(TodosTableCompanion row);
    // Marks the user's live row deleted and unsynced at `now`; every other
    // column stays. Returns the rows changed (0: not the user's, or gone).
    QCoro::Task<int> softDelete(QString id, QString userId, QString now);
};

}  // namespace qw
