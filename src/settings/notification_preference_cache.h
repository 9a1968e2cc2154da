#pragma once
// The local copy of the user's per-type notification switches
// (notification_preferences_cache), one row per user and type.
#include "data/database_accessor.h"
#include "data/tables/notification_preferences_cache_table.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

class NotificationPreferenceCacheDao : public TableDao<NotificationPreferencesCacheTable> {
public:
    using TableDao::TableDao;

    // Inserts the (user, type) row or overwrites its switch, with updated_at
    // and local_updated_at = `now` and the given sync state.
    QCoro::Task<void> upsert(QString userId, QString type, bool enabled, QString now, bool isSynced);
    QCoro::Task<std::optional<NotificationPreferencesCacheTableData>> find(QString userId, QString type);
    QCoro::Task<std::vector<NotificationPreferencesCacheTableData>> forUser(QString userId);
    // The user's rows whose change has not reached the backend yet.
    QCoro::Task<std::vector<NotificationPreferencesCacheTableData>> unsyncedForUser(QString userId);
};

}  // namespace qw
