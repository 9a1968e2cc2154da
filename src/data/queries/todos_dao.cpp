#include "data/queries/todos_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/searched_list.h"
#include "data/queries/user_rows.h"

#include "core/translations.h"
#include "search/relevance.h"
#include "search/search_predicates.h"

namespace qw {

const QStringList& quickTaskTemplateKeys() {
    static const QStringList keys = {
        QStringLiteral("todo.quick_task_templates.order_supplies"),
        QStringLiteral("todo.quick_task_templates.follow_up_with_client"),
        QStringLiteral("todo.quick_task_templates.check_inventory"),
        QStringLiteral("todo.quick_task_templates.send_invoice"),
        QStringLiteral("todo.quick_task_templates.schedule_appointment"),
        QStringLiteral("todo.quick_task_templates.update_records"),
        QStringLiteral("todo.quick_task_templates.restock_vehicle"),
        QStringLiteral("todo.quick_task_templates.return_call"),
    };
    return keys;
}

QMap<QString, QStringList> matchingTaskTemplates(const std::optional<QString>& text,
                                                 const std::function<QString(const QString&)>& translate) {
    return matchWordsToTitles(quickTaskTemplateKeys(), text, [&translate](const QString& key) {
        return translate ? translate(key) : qw::translate(key);
    });
}

const SearchIndexSpec& TodosDao::searchIndex() {
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("todos");
        s.columns = {QStringLiteral("task"), QStringLiteral("notes"), QStringLiteral("linked_name")};
        s.watchedColumns = s.columns;
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> TodosDao::searchFilter(const std::optional<QString>& text,
                                                   const QMap<QString, QStringList>& templateMatches,
                                                   const SearchSettings& settings, bool indexed) {
    SearchFilterOptions o = baseSearchOptions(settings);
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("todos.rowid");
    }
    // The due date is not one of the indexed columns, so a typed date reaches it only through this
    // predicate.
    const WordPredicate dueDate = dateWordPredicate({QStringLiteral("due_date")}, settings.dayFirst);
    o.extraPredicates = {
        titleInPredicate(QStringLiteral("task"), templateMatches),
        // A todo whose due date is the empty text never matches a date.
        [dueDate](const QString& word) {
            const SearchFilter d = dueDate(word);
            // A word that can match no date is returned as it is, since there is nothing for the
            // empty-text test to narrow.
            if (d.isConstantFalse()) return d;
            return andFilters({d, isNotEmptyText(QStringLiteral("due_date"))});
        },
    };
    return buildSearchFilter(searchIndex().columns, text, o);
}

ListStream<TodosTableData> TodosDao::watchForUser(QString userId) {
    return watchLiveRowsOfUser<TodosTable>(attachedDatabase(), std::move(userId));
}

ListStream<TodosTableData> TodosDao::watchOpenForLink(QString userId, QString linkedType, QString linkedId) {
    // liveRowsSql puts the user condition first and appends the given text at the end, which is
    // why the ORDER BY can ride along with the link conditions. The values must follow that order:
    // user, linked type, linked id.
    std::function<std::vector<TodosTableData>(SqlConnection&)> reader =
        [sql = detail::liveRowsSql<TodosTable>(
                   QStringLiteral("linked_type = ? AND linked_id = ? AND is_completed = 0 ORDER BY ")) +
               todoDueDateOrder() + QStringLiteral(", id"),
         userId = std::move(userId), linkedType = std::move(linkedType),
         linkedId = std::move(linkedId)](SqlConnection& c) {
            // The captured ids are copied into the parameters, not moved, because the reader runs
            // again on every change of the table.
            return TodosTable::query(c, sql, {userId, linkedType, linkedId});
        };
    return liveList<TodosTableData>(attachedDatabase(), {QStringLiteral("todos")}, std::move(reader),
                                    std::chrono::milliseconds(0));
}

QCoro::Task<std::optional<TodosTableData>> TodosDao::getByIdForUser(QString id, QString userId) {
    return selectFirstOrNull<TodosTable>(
        QStringLiteral("SELECT * FROM todos WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<qint64> TodosDao::insertOrReplace(TodosTableCompanion row) {
    QCoro::Task<qint64> write = insertRow<TodosTable>(row, InsertMode::InsertOrReplace);
    co_return co_await std::move(write);
}

// The time is bound twice, once for each stamp. Since a row already deleted is not matched, a
// second call changes 0 rows and the first deletion time stays.
QCoro::Task<int> TodosDao::softDelete(QString id, QString userId, QString now) {
    return executor().execute(
        QStringLiteral("UPDATE todos SET local_updated_at = ?, is_synced = 0, deleted_at = ? WHERE id = ? AND "
                       "user_id = ? AND deleted_at IS NULL"),
        {now, now, std::move(id), std::move(userId)});
}

// The CASE gives 0 to a usable date and 1 to the others, and due_date then orders the rows within
// each group. "2026-03-10" gets 0; null, the empty text, "9999-12-31" and "+10000-01-01" get 1.
// Without the CASE, null and the empty text would come first, and so would a signed year, because
// "+" sorts before the digits.
const QString& todoDueDateOrder() {
    static const QString order =
        QStringLiteral("CASE WHEN due_date IS NULL OR due_date = '' OR due_date >= '9999-01-01' OR "
                       "substr(due_date, 1, 1) = '+' THEN 1 ELSE 0 END, due_date");
    return order;
}

SortOrder<TodoSortColumn> todoSortOrder(TodoSort sort, bool completed) {
    switch (sort) {
    case TodoSort::recent: return {completed ? TodoSortColumn::completedAt : TodoSortColumn::createdAt, true};
    case TodoSort::nameAz: return {TodoSortColumn::task, false};
    case TodoSort::nameZa: return {TodoSortColumn::task, true};
    case TodoSort::priorityHigh: return {TodoSortColumn::priority, true};
    }
    // A sort that matches no case above falls back to newest created first.
    return {TodoSortColumn::createdAt, true};
}

SelectStatement TodosDao::listStatement(const TodoListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("todos");
    const std::optional<SearchFilter> search = searchFilter(q.searchText, q.templateMatches, q.settings, true);
    // The search is built before this condition because the condition depends on it: a text
    // without words yields no filter and keeps the plain form, whatever the limit.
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
    // The id settles the remaining ties, so the same rows fall inside the limit each time the list
    // is read.
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

// listStatement asks for the indexed form of the search, which relies on an index refreshed in the
// same database job, so the index spec goes along whenever a search text is set.
ListStream<TodosTableData> TodosDao::watchForList(const TodoListQuery& query) {
    return liveRows<TodosTable>(attachedDatabase(), listStatement(query), query.searchText ? &searchIndex() : nullptr);
}

}  // namespace qw
