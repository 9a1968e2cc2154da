/*
 * Reads and writes the cached notification switches through the generic table helpers of the base
 * class. A change stored with isSynced false is returned by unsyncedForUser until an upsert for
 * the same user and type stores it with true.
 */
#include "settings/notification_preference_cache.h"

namespace qw {

// The strings are taken by value because a coroutine may resume after its caller's arguments are
// gone.
QCoro::Task<void> NotificationPreferenceCacheDao::upsert(QString userId, QString type, bool enabled, QString now,
                                                         bool isSynced) {
    NotificationPreferencesCacheTableCompanion row;
    row.userId = userId;
    row.type = type;
    row.enabled = enabled;
    // One time fills both columns, so the caller's clock and text format decide what is stored.
    row.updatedAt = now;
    row.localUpdatedAt = now;
    row.isSynced = isSynced;
    std::vector<NotificationPreferencesCacheTableCompanion> rows{row};
    QCoro::Task<void> task = upsertAll(std::move(rows));
    co_await std::move(task);
}

QCoro::Task<std::optional<NotificationPreferencesCacheTableData>> NotificationPreferenceCacheDao::find(QString userId,
                                                                                                       QString type) {
    QCoro::Task<std::optional<NotificationPreferencesCacheTableData>> task =
        selectFirstOrNull<NotificationPreferencesCacheTable>(
            QStringLiteral("SELECT * FROM notification_preferences_cache WHERE user_id = ? AND type = ?"),
            {userId, type});
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<NotificationPreferencesCacheTableData>>
NotificationPreferenceCacheDao::forUser(QString userId) {
    auto task = selectRecords<NotificationPreferencesCacheTable>(
        QStringLiteral("SELECT * FROM notification_preferences_cache WHERE user_id = ? ORDER BY type"), {userId});
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<NotificationPreferencesCacheTableData>>
NotificationPreferenceCacheDao::unsyncedForUser(QString userId) {
    // No ORDER BY, so callers must not rely on the sequence of the rows, unlike in forUser.
    auto task = selectRecords<NotificationPreferencesCacheTable>(
        QStringLiteral("SELECT * FROM notification_preferences_cache WHERE user_id = ? AND is_synced = 0"), {userId});
    co_return co_await std::move(task);
}

}  // namespace qw
