#pragma once
// What the record repositories share on their write road: the road itself, the new record's
// stamps and the history entry every history table takes.
#include "core/json.h"
#include "features/records/write_road.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace qw {

class BackendClient;

// The author a history entry names: the signed-in user's display name, `fallback` ("App User")
// when there is none or it is blank.
QString historyUserName(const BackendClient* client, const QString& fallback = QStringLiteral("App User"));

// A history entry: id (new), the parent's key and id, user_id, type, note, details,
// user_name (historyUserName), user_email ("" without one), created_at.
Json historyEntryMap(const BackendClient* client, const char* parentKey, const QString& parentId, const QString& userId,
                     const QString& type, const std::optional<QString>& note, const Json& details);

}  // namespace qw

#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "features/records/remote_insert.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QUuid>
#include <stdexcept>

namespace qw {

// A new record's id (made here), owner and stamps put into `map`, given ones replaced.
inline QString stampNewRecord(const BackendClient* client, const QString& userId, Json& map) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = nowUtcIso();
    if (!map.is_object()) map = Json::object();
    map["id"] = id.toStdString();
    map["user_id"] = userId.toStdString();
    map["user_email"] = currentUserEmailOf(client).value_or(QString()).toStdString();
    map["created_at"] = now.toStdString();
    map["updated_at"] = now.toStdString();
    return id;
}

// New records stamped as insertNewRecord stamps them, written with their queued INSERTs in one
// transaction (all or none), then one push of the engine. Gives the ids in order. Nobody signed in: "Not
// authenticated"; a refused row rolls every row back and its error reaches the caller.
template <class Companion, class Dao>
QCoro::Task<std::vector<QString>> insertNewRecords(BackendClient* client, SyncEngine& engine, AppDatabase& db,
                                                   QString table, std::optional<QString> userId,
                                                   std::vector<Json> maps) {
    if (!userId) throw std::runtime_error("Not authenticated");
    std::vector<QString> ids;
    ids.reserve(maps.size());
    for (Json& map : maps) ids.push_back(stampNewRecord(client, *userId, map));
    if (maps.empty()) co_return ids;
    const QString user = *userId;
    QCoro::Task<void> local = db.transaction([maps = std::move(maps), ids, table, user](Transaction& tx) {
        return [](Transaction& t, std::vector<Json> rows, std::vector<QString> rowIds, QString name,
                  QString owner) -> QCoro::Task<void> {
            Dao dao(t.database(), &t);
            for (size_t i = 0; i < rows.size(); ++i) {
                QCoro::Task<void> row = dao.upsert(Companion::fromMap(rows[i], false));
                co_await std::move(row);
                QCoro::Task<void> queued =
                    OfflineQueue::enqueueIn(t, QStringLiteral("INSERT"), rows[i], rowIds[i], name, owner);
                co_await std::move(queued);
            }
        }(tx, maps, ids, table, user);
    });
    co_await std::move(local);
    detach(engine.pushPending(), nullptr, table);
    co_return ids;
}

// The record marked deleted (`mark`, a member of Dao taking id, owner and time) and its DELETE
// queued with `payload`, both inside `tx`.
template <class Dao, class Mark>
QCoro::Task<void> markDeletedAndQueue(Transaction& tx, Mark mark, QString table, QString id, QString userId,
                                      QString time, Json payload) {
    Dao dao(tx.database(), &tx);
    QCoro::Task<int> marked = (dao.*mark)(id, userId, time);
    co_await std::move(marked);
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), payload, id, table, userId);
    co_await std::move(queued);
}

// markDeletedAndQueue in a transaction of its own, stamped now, then one push of the road's engine
// (a failure logged under `pushTag`).
template <class Dao, class Mark>
QCoro::Task<void> deleteRecordAndPush(const WriteRoad& road, AppDatabase& db, Mark mark, QString table, QString id,
                                      QString userId, Json payload, QString pushTag) {
    // Copied first: lambdas must not capture coroutine parameters.
    const Mark how = mark;
    const QString name = table;
    const QString recordId = id;
    const QString owner = userId;
    const Json row = payload;
    const QString time = nowUtcIso();
    QCoro::Task<void> local = db.transaction([how, name, recordId, owner, time, row](Transaction& tx) {
        return markDeletedAndQueue<Dao>(tx, how, name, recordId, owner, time, row);
    });
    co_await std::move(local);
    detach(road.syncEngine().pushPending(), nullptr, pushTag);
}

// A new row written locally unsynced, then sent and marked synced, or queued (its INSERT under
// `ownerId`, waking the queue) when offline or refused. `withDetails` as insertRemotelyAndMarkSent.
template <class Companion, class Dao>
QCoro::Task<void> writeNewRow(BackendClient* client, const WriteRoad& road, Dao& dao, QString table, Json row,
                              QString rowId, QString ownerId, QString failureLog, bool withDetails = true) {
    auto local = dao.upsert(Companion::fromMap(row, false));
    co_await std::move(local);
    QCoro::Task<bool> sent =
        insertRemotelyAndMarkSent<Companion>(road.isOnline(), client, dao, table, row, failureLog, withDetails);
    if (co_await std::move(sent)) co_return;
    QCoro::Task<void> queued = road.offlineQueue().enqueue(QStringLiteral("INSERT"), row, rowId, table, ownerId, true);
    co_await std::move(queued);
}

// The insert of a new record: id, owner and stamps put into `map` (given ones replaced), the
// row written locally unsynced, then sent and marked synced, or queued when offline or
// refused. Gives the id. Nobody signed in: "Not authenticated".
template <class Companion, class Dao>
QCoro::Task<QString> insertNewRecord(BackendClient* client, const WriteRoad& road, Dao& dao, QString table,
                                     std::optional<QString> userId, Json& map, QString failureLog) {
    if (!userId) throw std::runtime_error("Not authenticated");
    const QString id = stampNewRecord(client, *userId, map);
    QCoro::Task<void> written = writeNewRow<Companion>(client, road, dao, table, map, id, *userId, failureLog);
    co_await std::move(written);
    co_return id;
}

// A history entry written locally, then sent, else queued; nothing when nobody is signed in.
template <class Companion, class Dao>
QCoro::Task<void> addHistoryEntry(BackendClient* client, const WriteRoad& road, Dao& dao, QString table,
                                  const char* parentKey, QString parentId, std::optional<QString> userId, QString type,
                                  std::optional<QString> note, Json details, QString failureLog) {
    if (!userId) co_return;
    const Json entry = historyEntryMap(client, parentKey, parentId, *userId, type, note, details);
    const QString entryId = QString::fromStdString(entry["id"].get<std::string>());
    QCoro::Task<void> written = writeNewRow<Companion>(client, road, dao, table, entry, entryId, *userId, failureLog);
    co_await std::move(written);
}

}  // namespace qw
