#include "features/todos/todo_repo.h"

#include "core/json.h"

#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/timestamps.h"
#include "data/queries/todos_dao.h"
#include "features/sync/apply_conflict_changes.h"
#include "search/relevance.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"

#include <QUuid>
#include <memory>

namespace qw {

namespace {
// A slot of its own lets instance() fill it on first use and resetInstance() empty it again.
std::unique_ptr<TodoRepo>& todoRepoSlot() {
    static std::unique_ptr<TodoRepo> repo;
    return repo;
}
}  // namespace

TodoRepo& TodoRepo::instance() {
    if (!todoRepoSlot()) todoRepoSlot() = std::make_unique<TodoRepo>();
    return *todoRepoSlot();
}

// References taken from instance() earlier must not be used after this; the next call builds a new
// repository.
void TodoRepo::resetInstance() { todoRepoSlot().reset(); }

QMap<QString, QStringList> TodoRepo::templateMatches(const std::optional<QString>& searchText) const {
    return matchingTaskTemplates(searchText, translator());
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
    // The order depends on the tab as well as on the chosen sort.
    const SortOrder<TodoSortColumn> order = todoSortOrder(sort, completed);
    q.sortColumn = order.column;
    q.descending = order.descending;
    // Has to come before the next line, which moves the search text away.
    q.templateMatches = templateMatches(searchText);
    q.searchText = std::move(searchText);
    q.dueFrom = toUtcIsoOrNull(dueFrom);
    q.dueUntil = toUtcIsoOrNull(dueUntil);
    q.settings = searchSettings();
    return database().dao<TodosDao>().watchForList(q).map(&Todo::fromRow);
}

ListStream<Todo> TodoRepo::watchOpenTodosForLink(QString linkedType, QString linkedId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Todo>::just({});
    return database()
        .dao<TodosDao>()
        .watchOpenForLink(*userId, std::move(linkedType), std::move(linkedId))
        .map(&Todo::fromRow);
}

ListStream<Todo> TodoRepo::watchAll() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Todo>::just({});
    return database().dao<TodosDao>().watchForUser(*userId).map(&Todo::fromRow);
}

QCoro::Task<std::optional<Todo>> TodoRepo::getTodo(QString id) const {
    QCoro::Task<std::optional<TodosTableData>> read = storedRow(std::move(id));
    const std::optional<TodosTableData> row = co_await std::move(read);
    // Also the answer when nobody is signed in, since storedRow then finds nothing.
    if (!row) co_return std::nullopt;
    co_return Todo::fromRow(*row);
}

ListStream<Todo> TodoRepo::watchTodo(QString id) const {
    return watchRecordById<TodosTable>(std::move(id), &Todo::fromRow);
}

namespace {

// Tells an absent key (nullptr) from one holding null (a pointer to a null value). Updates rely on
// this: an absent key keeps the stored value, a null one clears it.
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

// Numbers count as true unless they are zero; text is false, even "true".
bool boolOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    return false;
}

// A fraction is cut towards zero, so 2.9 gives 2. Anything that is not a number gives 1, the same
// priority an insert falls back to.
qint64 wholeNumberOf(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number()) return qint64(v.get<double>());
    return 1;
}

Value<QString> optionalText(const std::optional<QString>& v) { return v ? Value<QString>(*v) : Value<QString>::null(); }

}  // namespace

// A link needs both halves: the type "client" with an id of " " trims to an empty id and gives no
// link at all.
std::pair<std::optional<QString>, std::optional<QString>> normalizedLinkPair(const Json& changes) {
    const QString type = textAt(changes, "linked_type").trimmed();
    const QString id = textAt(changes, "linked_id").trimmed();
    if (type.isEmpty() || id.isEmpty()) return {std::nullopt, std::nullopt};
    return {type, id};
}

std::optional<QString> normalizedLinkedName(const Json& changes) {
    // A name has no meaning without a link, so it is dropped with it.
    if (!normalizedLinkPair(changes).first) return std::nullopt;
    const QString name = textAt(changes, "linked_name").trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

void normalizeTodoLink(Json& changes) {
    // An edit that doesn't touch the link, such as one of the notes, must leave it alone. Once
    // either key is present all three are written, so a caller that changes the link has to pass
    // type, id and name together: {"linked_id": "7"} alone turns all three into null.
    if (!valueAt(changes, "linked_type") && !valueAt(changes, "linked_id")) return;
    const auto [type, id] = normalizedLinkPair(changes);
    // Both results are taken before put runs, because put overwrites the keys they are read from.
    const std::optional<QString> name = normalizedLinkedName(changes);
    auto put = [&](const char* key, const std::optional<QString>& v) {
        changes[key] = v ? Json(v->toStdString()) : Json();
    };
    put("linked_type", type);
    put("linked_id", id);
    put("linked_name", name);
}

QCoro::Task<std::optional<TodosTableData>> TodoRepo::storedRow(QString id) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    // The user id is part of the lookup, so an id belonging to another account is treated as not
    // found.
    QCoro::Task<std::optional<TodosTableData>> read = database().dao<TodosDao>().getByIdForUser(std::move(id), *userId);
    co_return co_await std::move(read);
}

QCoro::Task<void> TodoRepo::enqueueSync(QString operation, QString id, Json payload, bool wake) const {
    const std::optional<QString> userId = currentUserId();
    // A queued change is stored under its user, so there is nothing to file it under when signed
    // out.
    if (!userId) throw StateError(QStringLiteral("Not authenticated"));
    QCoro::Task<void> queued =
        offlineQueue().enqueue(operation, std::move(payload), id, QStringLiteral("todos"), *userId, wake);
    co_await std::move(queued);
}

void TodoRepo::registerConflictUpdate(TodoRepo repo) {
    // Changes applied for a conflict go through updateTodo, and so are saved, sent or queued like
    // an ordinary edit.
    setConflictUpdateOf(QStringLiteral("todos"), std::move(repo),
                        [](const TodoRepo& r, const QString& id, Json& changes) { return r.updateTodo(id, changes); });
}

// Builds a whole new row, with a default for what the map leaves out: empty text, priority 1, not
// completed, no link. insertTodo uses it twice for the same id, first unsynced and then synced.
TodosTableCompanion TodoRepo::companionForInsert(const Json& values, bool synced) {
    TodosTableCompanion c;
    c.id = textAt(values, "id");
    c.userId = textAt(values, "user_id");
    c.task = textAt(values, "task");
    c.notes = textAt(values, "notes");
    c.dueDate = textAt(values, "due_date");
    const Json* priority = valueAt(values, "priority");
    c.priority = priority && priority->is_number() ? wholeNumberOf(*priority) : 1;
    const Json* completed = valueAt(values, "is_completed");
    c.isCompleted = completed ? boolOf(*completed) : false;
    // For these columns an absent key and a null one mean the same; the text columns above turn
    // both into empty text.
    auto nullable = [&](const char* key) {
        const Json* v = valueAt(values, key);
        return !v || v->is_null() ? Value<QString>::null() : Value<QString>(textFormOf(*v));
    };
    c.userEmail = nullable("user_email");
    c.completedAt = nullable("completed_at");
    c.createdAt = nullable("created_at");
    c.updatedAt = nullable("updated_at");
    // A lower-case copy of the task, which has to be rewritten whenever the task is.
    c.searchTask = textAt(values, "task").toLower();
    const auto [type, linkId] = normalizedLinkPair(values);
    c.linkedType = optionalText(type);
    c.linkedId = optionalText(linkId);
    c.linkedName = optionalText(normalizedLinkedName(values));
    // The device's time of this write, kept apart from updatedAt, which may hold the backend's
    // stamp.
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

QCoro::Task<QString> TodoRepo::insertTodo(Json values) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) throw StateError(QStringLiteral("Not authenticated"));
    // Writing by key into an array or a plain value would throw, so such a payload is replaced by
    // an empty object.
    if (!values.is_object()) values = Json::object();
    // Made on the device, so the row can be saved, queued and returned before the backend has seen
    // it.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = nowUtcIso();
    // The id, owner and stamps replace whatever the caller put under these keys.
    values["id"] = id.toStdString();
    values["user_id"] = userId->toStdString();
    values["user_email"] = currentUserEmailOf(client()).value_or(QString()).toStdString();
    values["created_at"] = now.toStdString();
    values["updated_at"] = now.toStdString();
    // Done before the first use of the map, so the local row, the backend call and a queued insert
    // carry the same link.
    normalizeTodoLink(values);

    TodosDao& dao = database().dao<TodosDao>();
    // Unsynced until the backend has taken it, so a process that ends in
    // between leaves a row the sync engine still knows to send.
    QCoro::Task<qint64> local = dao.insertOrReplace(companionForInsert(values, false));
    co_await std::move(local);
    bool sent = false;
    if (syncEngine().connectivity() == ConnectivityState::online) {
        try {
            QCoro::Task<Json> remote =
                supabaseCall<Json>(backendcall::insert(client(), QStringLiteral("todos"), values, true));
            const Json stored = co_await std::move(remote);
            // The backend's own stamp: the next edit's expected one must match it.
            if (const std::optional<QString> stamp = firstRowUpdatedAt(stored))
                values["updated_at"] = stamp->toStdString();
            // The same id replaces the unsynced row written above.
            QCoro::Task<qint64> synced = dao.insertOrReplace(companionForInsert(values, true));
            co_await std::move(synced);
            sent = true;
        } catch (...) {
            debugLog(QStringLiteral("[TodoRepo] Remote insert failed (or timed out), enqueuing: ") +
                     errorText(std::current_exception()));
        }
    }
    if (!sent) {
        QCoro::Task<void> queued = enqueueSync(QStringLiteral("INSERT"), id, values);
        co_await std::move(queued);
    }
    co_return id;
}

// Lays the changes over the stored row. The result goes to insertOrReplace, which replaces the row
// as a whole, so a column not carried over from the stored row would be lost.
TodosTableCompanion TodoRepo::companionForUpdate(const TodosTableData& stored, const Json& changes, bool synced) {
    TodosTableCompanion c;
    c.id = stored.id;
    c.userId = stored.userId;
    c.userEmail = optionalText(stored.userEmail);
    c.createdAt = optionalText(stored.createdAt);
    const Json* task = valueAt(changes, "task");
    c.task = task && task->is_string() ? textFormOf(*task) : stored.task;
    // {"notes": null} empties the notes, while a map without the key keeps the stored ones. The
    // due date works the same way.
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
    // Checking the type alone is enough after normalizeTodoLink, which writes it whenever either
    // half of the link was in the map.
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
    // Without a new stamp the stored one stays.
    c.updatedAt = updated.isEmpty() ? optionalText(stored.updatedAt) : Value<QString>(updated);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// The caller's map is changed in place: it gets the new stamp, the cleaned link and the expected
// stamp. It must stay alive until the coroutine has finished.
QCoro::Task<void> TodoRepo::updateTodo(QString id, Json& changes, std::optional<Json> formBaseline) const {
    if (!changes.is_object()) changes = Json::object();
    // A stamp from the device's clock, used until the backend answers with its own.
    changes["updated_at"] = nowUtcIso().toStdString();
    normalizeTodoLink(changes);
    QCoro::Task<std::optional<TodosTableData>> read = storedRow(id);
    const std::optional<TodosTableData> stored = co_await std::move(read);
    // No such row, or nobody signed in: nothing is saved, sent or queued.
    if (!stored) co_return;

    const Json current = Todo::fromRow(*stored).toJson();
    const ConflictBaseline conflict =
        buildFormConflictBaseline(QStringLiteral("todos"), formBaseline, current, changes);
    // The form's baseline goes first, as it describes what the person was looking at; without one
    // the row just read takes its place.
    const std::optional<Json> base =
        conflict.baseline ? conflict.baseline : buildConflictBaseline(QStringLiteral("todos"), current, changes);
    // The backend refuses the update when its row changed since this copy was read.
    if (conflict.expectedUpdatedAt)
        changes["expected_updated_at"] = conflict.expectedUpdatedAt->toStdString();
    else
        changes["expected_updated_at"] = stored->updatedAt ? Json(stored->updatedAt->toStdString()) : Json();

    TodosDao& dao = database().dao<TodosDao>();
    // Unsynced until the backend has taken it: a call that never answers must
    // not leave an edit marked sent that nothing will send.
    QCoro::Task<qint64> local = dao.insertOrReplace(companionForUpdate(*stored, changes, false));
    co_await std::move(local);

    bool accepted = false;
    if (syncEngine().connectivity() == ConnectivityState::online) {
        try {
            QCoro::Task<Json> remote = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("todos"), changes, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            // No row back: the backend has none to change yet (its insert is
            // still queued) or cannot see it; the queued update follows it.
            if (const std::optional<QString> stamp = firstRowUpdatedAt(answer)) {
                // Set before the local write: the backend has the change by now, so a failure in
                // that write must not queue it again.
                accepted = true;
                // A copy, so the caller's map keeps the stamp that was sent. If the edit was
                // stamped 10:00:00 and the backend answers 10:00:02, the row is saved with
                // 10:00:02, and the next edit read from it expects that stamp.
                Json adopted = changes;
                adopted["updated_at"] = stamp->toStdString();
                QCoro::Task<qint64> synced = dao.insertOrReplace(companionForUpdate(*stored, adopted, true));
                co_await std::move(synced);
            }
        } catch (...) {
            debugLog(QStringLiteral("[TodoRepo] Remote update failed (or timed out), enqueuing: ") +
                     errorText(std::current_exception()));
        }
    }
    if (!accepted) {
        // Reached when offline, after an error and when no row came back. The baseline travels
        // with the change, so a conflict can still be judged when it is sent later.
        QCoro::Task<void> queued = enqueueSync(QStringLiteral("UPDATE"), id, attachConflictBaseline(changes, base));
        co_await std::move(queued);
    }
}

QCoro::Task<void> TodoRepo::toggleComplete(QString id) const {
    QCoro::Task<std::optional<TodosTableData>> read = storedRow(id);
    const std::optional<TodosTableData> stored = co_await std::move(read);
    if (!stored) co_return;
    // Decided from the stored row and not from what a screen shows, so two calls one after the
    // other end where they began.
    const bool becomesDone = !stored->isCompleted;
    Json changes{{"is_completed", becomesDone}};
    // Reopening needs an explicit null, because leaving the key out would keep the old completion
    // time.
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
    // Carries the outcome out of the transaction, whose callback returns no value. It is shared so
    // that it lives as long as the last coroutine using it.
    auto deleted = std::make_shared<bool>(false);
    QCoro::Task<void> local =
        database().transaction([todoId, userId, now, deleted](Transaction& tx) -> QCoro::Task<void> {
            // The inner lambda captures nothing and takes its values as parameters, which are kept
            // in the coroutine's own frame. Captures would live in the lambda object, which may be
            // gone when the coroutine resumes.
            return [](Transaction& tx, QString todoId, QString userId, QString now,
                      std::shared_ptr<bool> deleted) -> QCoro::Task<void> {
                // Built on the open transaction, so the mark and the queue entry below are written
                // together.
                QCoro::Task<int> mark = TodosDao(tx.database(), &tx).softDelete(todoId, userId, now);
                // Another account's id, or one already gone: no DELETE to send.
                if (co_await std::move(mark) == 0) co_return;
                *deleted = true;
                // Kept or undone with the soft delete; the push is started after the commit.
                QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), Json::object(), todoId,
                                                                   QStringLiteral("todos"), userId);
                co_await std::move(queued);
            }(tx, todoId, userId, now, deleted);
        });
    co_await std::move(local);
    // With no row marked there is nothing queued, so no push is needed.
    if (!*deleted) co_return;
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("TodoRepo"));
}

}  // namespace qw
