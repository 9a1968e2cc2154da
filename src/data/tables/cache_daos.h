#pragma once
// Access to the local copies of three backend rows the program keeps for
// itself: the user's settings, the shop status and the notification switches.
#include "data/database_accessor.h"
#include "data/tables/notification_preferences_cache_table.h"
#include "data/tables/shop_status_cache_table.h"
#include "data/tables/user_settings_cache_table.h"

#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

namespace qw {

// The signed-in user's settings row as a live query: re-read after every
// committed write to user_settings_cache.
class UserSettingsWatch : public QObject {
    Q_OBJECT
public:
    UserSettingsWatch(AppDatabase& db, QString userId);
    // The newest row of the user as last read, or nothing.
    const std::optional<UserSettingsCacheTableData>& current() const { return current_; }
    // Completed reads so far (the first one follows construction).
    int readCount() const { return reads_; }

signals:
    // current() holds the row just read.
    void rowChanged();

private:
    void reload();

    AppDatabase& db_;
    QString userId_;
    std::optional<UserSettingsCacheTableData> current_;
    int reads_ = 0;
};

class UserSettingsCacheDao : public DatabaseAccessor {
public:
    using DatabaseAccessor::DatabaseAccessor;
    UserSettingsCacheTable& userSettingsCache() const { return table<UserSettingsCacheTable>(); }

    // Keeps one row per user: the row takes the id of the user's stored row
    // when there is one, the user's rows are removed, then the row is
    // inserted (or replaced). Returns its row id. No transaction of its own.
    // Throws std::invalid_argument before any statement when user_id is absent.
    QCoro::Task<qint64> upsert(UserSettingsCacheTableCompanion row);
    // Newest row of the user by updated_at (rows without one last), or nothing.
    QCoro::Task<std::optional<UserSettingsCacheTableData>> getForUser(QString userId);
    std::unique_ptr<UserSettingsWatch> watchForUser(const QString& userId);
    // Returns the number of rows changed.
    QCoro::Task<int> markSynced(QString userId);
};

class ShopStatusDao : public DatabaseAccessor {
public:
    using DatabaseAccessor::DatabaseAccessor;
    ShopStatusCacheTable& shopStatusCache() const { return table<ShopStatusCacheTable>(); }

    // Newest row of the user by updated_at (rows without one last), or nothing.
    QCoro::Task<std::optional<ShopStatusCacheTableData>> latestForUser(QString userId);
    // Removes the user's rows when the row names a user, then inserts or
    // replaces it. Returns its row id. No transaction of its own.
    QCoro::Task<qint64> replaceForUser(ShopStatusCacheTableCompanion row);
};

class NotificationPreferencesDao : public TableDao<NotificationPreferencesCacheTable> {
public:
    using TableDao::TableDao;
    NotificationPreferencesCacheTable& notificationPreferencesCache() const { return mainTable(); }

    // Inserts the (user_id, type) row or replaces the stored one as a whole: an
    // absent column takes its default. Refused before any SQL without user_id or type.
    QCoro::Task<void> upsert(NotificationPreferencesCacheTableCompanion row);
    QCoro::Task<std::optional<NotificationPreferencesCacheTableData>> find(QString userId, QString type);
    QCoro::Task<std::vector<NotificationPreferencesCacheTableData>> forUser(QString userId);
    // The user's rows whose change has not reached the backend yet.
    QCoro::Task<std::vector<NotificationPreferencesCacheTableData>> unsyncedForUser(QString userId);
    // Sets is_synced on the one preference row; returns the rows changed (0 when none).
    // With `changedAt`, only while the row still holds the change of that time: a later
    // change of the same switch stays unsent.
    QCoro::Task<int> markSynced(QString userId, QString type, std::optional<QString> changedAt = std::nullopt);
};

}  // namespace qw
