#pragma once
// What the record repositories share on their write road: the engine whose connectivity
// decides between the backend and the queue (and whose push follows a delete), the queue,
// and the history entry every history table takes.
#include "core/json.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace qw {

class BackendClient;
class OfflineQueue;
class SyncEngine;

class WriteRoad {
public:
    // The process-wide engine and queue when unset.
    void setSyncEngine(SyncEngine* engine) { syncEngine_ = engine; }
    void setOfflineQueue(OfflineQueue* queue) { queue_ = queue; }
    SyncEngine& syncEngine() const;
    OfflineQueue& offlineQueue() const;
    bool isOnline() const;

private:
    SyncEngine* syncEngine_ = nullptr;
    OfflineQueue* queue_ = nullptr;
};

// A history entry: id (new), the parent's key and id, user_id, type, note, details,
// user_name ("App User" without a display name), user_email ("" without one), created_at.
Json historyEntryMap(const BackendClient* client, const char* parentKey, const QString& parentId, const QString& userId,
                     const QString& type, const std::optional<QString>& note, const Json& details);

}  // namespace qw

#include "backend/supabase_call.h"
#include "core/timestamps.h"
#include "features/remote_insert.h"
#include "sync/offline_queue.h"

#include <QUuid>
#include <stdexcept>

namespace qw {

// The insert of a new record: id, owner and stamps put into `map` (given ones replaced), the
// row written locally unsynced, then sent and marked synced, or queued when offline or
// refused. Gives the id. Nobody signed in: "Not authenticated".
template <class Companion, class Dao>
QCoro::Task<QString> insertNewRecord(BackendClient* client, const WriteRoad& road, Dao& dao, QString table,
                                     std::optional<QString> userId, Json& map, QString failureLog) {
    if (!userId) throw std::runtime_error("Not authenticated");
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = nowUtcIso();
    if (!map.is_object()) map = Json::object();
    map["id"] = id.toStdString();
    map["user_id"] = userId->toStdString();
    map["user_email"] = currentUserEmailOf(client).value_or(QString()).toStdString();
    map["created_at"] = now.toStdString();
    map["updated_at"] = now.toStdString();
    QCoro::Task<void> local = dao.upsert(Companion::fromMap(map, false));
    co_await std::move(local);
    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<Companion>(road.isOnline(), client, dao, table, map, failureLog);
    if (co_await std::move(sent)) co_return id;
    QCoro::Task<void> queued = road.offlineQueue().enqueue(QStringLiteral("INSERT"), map, id, table, *userId, true);
    co_await std::move(queued);
    co_return id;
}

// A history entry written locally, then sent, else queued; nothing when nobody is signed in.
template <class Companion, class Dao>
QCoro::Task<void> addHistoryEntry(BackendClient* client, const WriteRoad& road, Dao& dao, QString table,
                                  const char* parentKey, QString parentId, std::optional<QString> userId, QString type,
                                  std::optional<QString> note, Json details, QString failureLog) {
    if (!userId) co_return;
    const Json entry = historyEntryMap(client, parentKey, parentId, *userId, type, note, details);
    QCoro::Task<void> local = dao.upsert(Companion::fromMap(entry, false));
    co_await std::move(local);
    QCoro::Task<bool> sent =
        insertRemotelyAndMarkSent<Companion>(road.isOnline(), client, dao, table, entry, failureLog);
    if (co_await std::move(sent)) co_return;
    const QString entryId = QString::fromStdString(entry["id"].get<std::string>());
    QCoro::Task<void> queued =
        road.offlineQueue().enqueue(QStringLiteral("INSERT"), entry, entryId, table, *userId, true);
    co_await std::move(queued);
}

}  // namespace qw
