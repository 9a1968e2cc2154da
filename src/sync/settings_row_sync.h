#pragma once
// The settings row between the backend table user_settings and the local
// user_settings_cache: the body of the whole-row push of unsent changes
// (SyncEngine::pushUnsyncedSettings; the pull is InitialSync::pullUserSettings),
// and the realtime form of the pull.
#include "core/json_fwd.h"
#include "data/tables/user_settings_cache_table.h"

#include <QCoroTask>
#include <QString>

namespace qw {

class AppDatabase;

namespace settingsrowsync {

// The PATCH body of a cached row, in the backend's column order.
Json pushBody(const UserSettingsCacheTableData& row);
// A settings row from the realtime feed into the cache; never throws. Rows of
// another user are refused.
QCoro::Task<void> applyRemoteUserSettings(AppDatabase& db, QString signedInUserId, Json row);

}  // namespace settingsrowsync
}  // namespace qw
