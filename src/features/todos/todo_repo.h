#pragma once
// The todo repository: the todo lists, limited to the signed-in user's records.
#include "core/enums.h"
#include "core/json_fwd.h"
#include "data/queries/list_stream.h"
#include "features/records/feature_repo.h"
#include "features/records/todo.h"
#include "features/records/write_road.h"

#include <QCoroTask>
#include <optional>

namespace qw {

class OfflineQueue;
class SyncEngine;

// A change map's link: the trimmed type and id when both are non-empty, else neither.
std::pair<std::optional<QString>, std::optional<QString>> normalizedLinkPair(const Json& changes);
// The trimmed "linked_name" while the pair holds a link; none when it is empty or there is no link.
std::optional<QString> normalizedLinkedName(const Json& changes);
// With "linked_type" or "linked_id" in the map, the three link keys become the normalised pair
// and name: a link is stored whole or not at all, and a name never without one.
void normalizeTodoLink(Json& changes);

class TodoRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static TodoRepo& instance();
    static void resetInstance();

    // Search word -> quick-task template keys whose translated label holds it.
    QMap<QString, QStringList> templateMatches(const std::optional<QString>& searchText) const;

    // The signed-in user's open (or completed) todos that are not deleted,
    // live; the due bounds are inclusive. Nobody signed in: one empty list, no query.
    ListStream<Todo> watchTodos(bool completed, qint64 limit, std::optional<QString> searchText = {},
                                std::optional<Instant> dueFrom = {}, std::optional<Instant> dueUntil = {},
                                TodoSort sort = TodoSort::recent) const;

    // The todo with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Todo> watchTodo(QString id) const;

    // All the signed-in user's todos that are not deleted, in no particular
    // order, live. Nobody signed in: one empty list, no query.
    ListStream<Todo> watchAll() const;
    // The signed-in user's todo unless it is deleted; none when nobody is
    // signed in (rows of an earlier account stay on disk and are not theirs).
    QCoro::Task<std::optional<Todo>> getTodo(QString id) const;

    // The signed-in user's stored row of this id unless it is deleted.
    QCoro::Task<std::optional<TodosTableData>> storedRow(QString id) const;
    // The whole replacement row of an update: the changed columns from the map, the rest
    // from the stored row, stamped now.
    static TodosTableCompanion companionForUpdate(const TodosTableData& stored, const Json& changes, bool synced);
    // The new row of an insert from the map (already holding id, owner and stamps).
    static TodosTableCompanion companionForInsert(const Json& values, bool synced);

    // Creates the signed-in user's todo from a map of snake_case columns and
    // returns its id: the local row first (unsynced), then the backend, or the
    // queue when offline or refused. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertTodo(Json values) const;
    // Applies a map of changed snake_case columns to the signed-in user's todo: the local
    // row first (unsynced), then the backend when online, marked synced only once it gave
    // the row back with its stamp; otherwise an UPDATE in the offline queue carrying
    // "updated_at", "expected_updated_at" and the base copy "__taban". `formBaseline` is
    // the toJson of the todo as an edit form loaded it. The map gains those keys and the
    // normalised link keys. An unknown, deleted or another user's todo, or nobody signed
    // in: nothing is written or queued.
    QCoro::Task<void> updateTodo(QString id, Json& changes, std::optional<Json> formBaseline = std::nullopt) const;
    // Done becomes open and open becomes done through updateTodo: "completed_at" is now when
    // the todo becomes done, null when it is reopened. An unknown or deleted todo: nothing.
    QCoro::Task<void> toggleComplete(QString id) const;
    // Soft-deletes the signed-in user's todo and queues its DELETE in one transaction, then
    // starts the push. Nobody signed in: "Not authenticated".
    QCoro::Task<void> deleteTodo(QString id) const;
    // One operation on a todos row into the offline queue under the signed-in user;
    // `wake` asks the engine to push right after. Nobody signed in: "Not
    // authenticated" (an operation without an owner would never be sent).
    QCoro::Task<void> enqueueSync(QString operation, QString id, Json payload, bool wake = true) const;

    // A kept conflict's answer is written through updateTodo.
    static void registerConflictUpdate(TodoRepo repo);

    // The signed-in user's open todos that are not deleted and are linked to
    // the record (its table name and id), by due date then id, live. Nobody
    // signed in: one empty list, no query.
    ListStream<Todo> watchOpenTodosForLink(QString linkedType, QString linkedId) const;

private:
};

}  // namespace qw
