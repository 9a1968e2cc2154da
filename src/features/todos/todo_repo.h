#pragma once
// The todo repository: the todo lists, limited to the signed-in user's records.
#include "core/enums.h"
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"
#include "features/todos/todo.h"

#include <QCoroTask>
#include <optional>

namespace qw {

class OfflineQueue;
class SyncEngine;

// A change map's link: the type and id when both are non-empty texts, else neither.
std::pair<std::optional<QString>, std::optional<QString>> normalizedLinkPair(const Json& changes);
// The trimmed "linked_name" while the pair holds a link; none when it is empty or there is no link.
std::optional<QString> normalizedLinkedName(const Json& changes);
// With "linked_type" or "linked_id" in the map, the three link keys become the normalised pair
// and name: a link is stored whole or not at all, and a name never without one.
void normalizeTodoLink(Json& changes);

class TodoRepo : public FeatureRepo {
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

    // The stored row of this id unless it is deleted, of any user.
    QCoro::Task<std::optional<TodosTableData>> storedRow(QString id) const;
    // The whole replacement row of an update: the changed columns from the map, the rest
    // from the stored row, stamped now.
    static TodosTableCompanion companionForUpdate(const TodosTableData& stored, const Json& changes, bool synced);
    // Applies a map of changed snake_case columns: the local row first (unsynced), then an
    // UPDATE in the offline queue carrying "updated_at" and "expected_updated_at", which the
    // sync engine sends. The map gains those keys and the normalised link keys. An unknown
    // or deleted todo: nothing is written or queued.
    QCoro::Task<void> updateTodo(QString id, Json& changes) const;
    // Done becomes open and open becomes done through updateTodo: "completed_at" is now when
    // the todo becomes done, null when it is reopened. An unknown or deleted todo: nothing.
    QCoro::Task<void> toggleComplete(QString id) const;
    // Soft-deletes the signed-in user's todo and queues its DELETE in one transaction, then
    // starts the push. Nobody signed in: "Not authenticated".
    QCoro::Task<void> deleteTodo(QString id) const;

    // The engine whose push a delete starts and the queue the writes go to; the
    // process-wide ones when unset.
    void setSyncEngine(SyncEngine* engine) { syncEngine_ = engine; }
    void setOfflineQueue(OfflineQueue* queue) { queue_ = queue; }

    // The signed-in user's open todos that are not deleted and are linked to
    // the record (its table name and id), by due date then id, live. Nobody
    // signed in: one empty list, no query.
    ListStream<Todo> watchLinkedTasks(QString linkedType, QString linkedId) const;

private:
    SyncEngine* syncEngine_ = nullptr;
    OfflineQueue* queue_ = nullptr;
};

}  // namespace qw
