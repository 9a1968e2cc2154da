#include "features/todos/todo_repo.h"

#include "core/async.h"
#include "core/job.h"
#include "core/state_error.h"
#include "core/timestamps.h"
#include "data/queries/todos_dao.h"
#include "features/todos/todo_list_query.h"
#include "search/relevance.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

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

namespace {

const Json* valueAt(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// The text under the key; empty when it is absent or null.
QString textAt(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    return !v || v->is_null() ? QString() : textFormOf(*v);
}

bool boolOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    return false;
}

qint64 wholeNumberOf(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number()) return qint64(v.get<double>());
    return 1;
}

Value<QString> optionalText(const std::optional<QString>& v) { return v ? Value<QString>(*v) : Value<QString>::null(); }

}  // namespace

std::pair<std::optional<QString>, std::optional<QString>> normalizedLinkPair(const Json& changes) {
    const QString type = textAt(changes, "linked_type");
    const QString id = textAt(changes, "linked_id");
    if (type.isEmpty() || id.isEmpty()) return {std::nullopt, std::nullopt};
    return {type, id};
}

std::optional<QString> normalizedLinkedName(const Json& changes) {
    if (!normalizedLinkPair(changes).first) return std::nullopt;
    const QString name = textAt(changes, "linked_name").trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

void normalizeTodoLink(Json& changes) {
    if (!valueAt(changes, "linked_type") && !valueAt(changes, "linked_id")) return;
    const auto [type, id] = normalizedLinkPair(changes);
    const std::optional<QString> name = normalizedLinkedName(changes);
    auto put = [&](const char* key, const std::optional<QString>& v) {
        changes[key] = v ? Json(v->toStdString()) : Json();
    };
    put("linked_type", type);
    put("linked_id", id);
    put("linked_name", name);
}

QCoro::Task<std::optional<TodosTableData>> TodoRepo::storedRow(QString id) const {
    QCoro::Task<std::optional<TodosTableData>> read = database().dao<TodosDao>().getById(std::move(id));
    co_return co_await std::move(read);
}

TodosTableCompanion TodoRepo::companionForUpdate(const TodosTableData& stored, const Json& changes, bool synced) {
    TodosTableCompanion c;
    c.id = stored.id;
    c.userId = stored.userId;
    c.userEmail = optionalText(stored.userEmail);
    c.createdAt = optionalText(stored.createdAt);
    const Json* task = valueAt(changes, "task");
    c.task = task && task->is_string() ? textFormOf(*task) : stored.task;
    c.notes = valueAt(changes, "notes") ? textAt(changes, "notes") : stored.notes;
    const Json* priority = valueAt(changes, "priority");
    c.priority = priority ? wholeNumberOf(*priority) : stored.priority;
    const Json* completed = valueAt(changes, "is_completed");
    c.isCompleted = completed ? boolOf(*completed) : stored.isCompleted;
    c.dueDate = valueAt(changes, "due_date") ? textAt(changes, "due_date") : stored.dueDate;
    c.searchTask = task ? textAt(changes, "task").toLower() : stored.searchTask;
    if (const Json* at = valueAt(changes, "completed_at"))
        c.completedAt = at->is_null() ? Value<QString>::null() : Value<QString>(textFormOf(*at));
    else
        c.completedAt = optionalText(stored.completedAt);
    if (valueAt(changes, "linked_type")) {
        const auto [type, id] = normalizedLinkPair(changes);
        c.linkedType = optionalText(type);
        c.linkedId = optionalText(id);
        c.linkedName = optionalText(normalizedLinkedName(changes));
    } else {
        c.linkedType = optionalText(stored.linkedType);
        c.linkedId = optionalText(stored.linkedId);
        c.linkedName = optionalText(stored.linkedName);
    }
    const QString updated = textAt(changes, "updated_at");
    c.updatedAt = updated.isEmpty() ? optionalText(stored.updatedAt) : Value<QString>(updated);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

QCoro::Task<void> TodoRepo::updateTodo(QString id, Json& changes) const {
    changes["updated_at"] = nowUtcIso().toStdString();
    normalizeTodoLink(changes);
    QCoro::Task<std::optional<TodosTableData>> read = storedRow(id);
    const std::optional<TodosTableData> stored = co_await std::move(read);
    if (!stored) co_return;
    // The backend refuses the update when its row changed since this copy was read.
    changes["expected_updated_at"] = stored->updatedAt ? Json(stored->updatedAt->toStdString()) : Json();
    QCoro::Task<qint64> local = database().dao<TodosDao>().insertOrReplace(companionForUpdate(*stored, changes, false));
    co_await std::move(local);
    OfflineQueue& queue = queue_ ? *queue_ : OfflineQueue::instance();
    const QString user = currentUserId().value_or(QString());
    QCoro::Task<void> queued = queue.enqueue(QStringLiteral("UPDATE"), changes, id, QStringLiteral("todos"), user);
    co_await std::move(queued);
}

QCoro::Task<void> TodoRepo::toggleComplete(QString id) const {
    QCoro::Task<std::optional<TodosTableData>> read = storedRow(id);
    const std::optional<TodosTableData> stored = co_await std::move(read);
    if (!stored) co_return;
    const bool becomesDone = !stored->isCompleted;
    Json changes{{"is_completed", becomesDone}};
    changes["completed_at"] = becomesDone ? Json(nowUtcIso().toStdString()) : Json();
    QCoro::Task<void> update = updateTodo(std::move(id), changes);
    co_await std::move(update);
}

QCoro::Task<void> TodoRepo::deleteTodo(QString id) const {
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) throw StateError(QStringLiteral("Not authenticated"));
    const QString userId = *signedIn;
    const QString todoId = id;
    const QString now = nowUtcIso();
    QCoro::Task<void> local = database().transaction([todoId, userId, now](Transaction& tx) -> QCoro::Task<void> {
        return [](Transaction& tx, QString todoId, QString userId, QString now) -> QCoro::Task<void> {
            QCoro::Task<int> mark = TodosDao(tx.database(), &tx).softDelete(todoId, userId, now);
            co_await std::move(mark);
            QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), Json::object(), todoId,
                                                               QStringLiteral("todos"), userId);
            co_await std::move(queued);
        }(tx, todoId, userId, now);
    });
    co_await std::move(local);
    SyncEngine& engine = syncEngine_ ? *syncEngine_ : SyncEngine::instance();
    detach(engine.pushPending(), nullptr, QStringLiteral("TodoRepo"));
}

}  // namespace qw
