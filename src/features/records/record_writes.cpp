/*
 * Resolves the services a record write goes through and builds the map of a history entry. A
 * WriteRoad uses the engine and queue set on it, else the shared instances, and isOnline asks that
 * same resolved engine.
 */
#include "features/records/record_writes.h"

#include "backend/supabase_call.h"
#include "core/timestamps.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QUuid>

namespace qw {

SyncEngine& WriteRoad::syncEngine() const { return syncEngine_ ? *syncEngine_ : SyncEngine::instance(); }

OfflineQueue& WriteRoad::offlineQueue() const { return queue_ ? *queue_ : OfflineQueue::instance(); }

bool WriteRoad::isOnline() const { return syncEngine().connectivity() == ConnectivityState::online; }

QString historyUserName(const BackendClient* client, const QString& fallback) {
    const QString name = currentUserDisplayNameOf(client).value_or(QString());
    // A name of spaces counts as missing, but a usable name is returned untrimmed.
    return name.trimmed().isEmpty() ? fallback : name;
}

// parentKey becomes a key of the map, so one builder serves tables with different parent columns.
// Each call makes a new id, and a missing note is stored as null, not "".
Json historyEntryMap(const BackendClient* client, const char* parentKey, const QString& parentId, const QString& userId,
                     const QString& type, const std::optional<QString>& note, const Json& details) {
    Json entry = Json::object();
    entry["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    entry[parentKey] = parentId.toStdString();
    entry["user_id"] = userId.toStdString();
    entry["type"] = type.toStdString();
    entry["note"] = note ? Json(note->toStdString()) : Json();
    entry["details"] = details;
    entry["user_name"] = historyUserName(client).toStdString();
    entry["user_email"] = currentUserEmailOf(client).value_or(QString()).toStdString();
    entry["created_at"] = nowUtcIso().toStdString();
    return entry;
}

}  // namespace qw
