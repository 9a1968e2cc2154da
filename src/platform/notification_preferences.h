#pragma once
// The per-type notification switches: the local cache table and the load that
// the settings screen runs (backend rows into the cache, local unsynced
// changes kept).
#include "platform/notification_center.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <optional>

namespace qw {

class SqlExecutor;

// The cached row of (user, type); none when there is none. Throws on read failure.
QCoro::Task<std::optional<LocalPreferenceRow>> readCachedPreference(SqlExecutor& db, QString userId, QString type);

// Pulls the user's backend rows into the cache when online (types with an
// unsynced local change are left alone), then answers every cached switch.
// Without a user: an empty map. Failures are logged; the cache is answered.
QCoro::Task<QMap<QString, bool>> loadNotificationTypePreferences(SqlExecutor& db, std::optional<QString> userId,
                                                                 bool online);

}  // namespace qw
