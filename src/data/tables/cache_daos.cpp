/*
 * Per-user cached rows for settings, shop status and notification preferences are read and written
 * here through jobs on the database's executor. Settings and shop status are replaced by deleting
 * the user's rows and inserting the new one in the same job, while a preference relies on INSERT
 * OR REPLACE alone. UserSettingsWatch re-reads its user's settings after each reported write to
 * that table and announces the result with rowChanged. The is_synced flag is set by separate
 * UPDATE statements.
 */
#include "data/tables/cache_daos.h"

#include "data/sql_connection.h"

#include <stdexcept>

namespace qw {

namespace {

const QString kSettingsForUser =
    QStringLiteral("SELECT * FROM user_settings_cache WHERE user_id = ? ORDER BY updated_at DESC LIMIT 1");

const QString kSettingsIdOfUser = QStringLiteral("SELECT id FROM user_settings_cache WHERE user_id = ?");
const QString kDeleteSettingsOfUser = QStringLiteral("DELETE FROM user_settings_cache WHERE user_id = ?");
const QString kMarkSettingsSynced = QStringLiteral("UPDATE user_settings_cache SET is_synced = 1 WHERE user_id = ?");
const QString kShopStatusForUser =
    QStringLiteral("SELECT * FROM shop_status_cache WHERE user_id = ? ORDER BY updated_at DESC LIMIT 1");
const QString kDeleteShopStatusOfUser = QStringLiteral("DELETE FROM shop_status_cache WHERE user_id = ?");
const QString kMarkPreferenceSynced =
    QStringLiteral("UPDATE notification_preferences_cache SET is_synced = 1 WHERE user_id = ? AND type = ?");
const QString kMarkPreferenceChangeSynced = QStringLiteral(
    "UPDATE notification_preferences_cache SET is_synced = 1 WHERE user_id = ? AND type = ? AND updated_at = ?");

std::optional<UserSettingsCacheTableData> readSettings(SqlConnection& c, const QString& userId) {
    const auto rows = UserSettingsCacheTable::mapAll(c.select(kSettingsForUser, {userId}));
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

}  // namespace

// The first read is started here but arrives later, so current_ is not filled from the database
// when the constructor returns. Subscribing before that read means a write reported in between
// triggers another one.
UserSettingsWatch::UserSettingsWatch(AppDatabase& db, QString userId) : db_(db), userId_(std::move(userId)) {
    connect(&db_, &AppDatabase::tablesUpdated, this, [this](const QSet<QString>& tables) {
        if (tables.contains(QStringLiteral("user_settings_cache"))) reload();
    });
    reload();
}

void UserSettingsWatch::reload() {
    // The coroutine below takes its values as parameters, which are copied into its frame.
    // Captures would live in the temporary lambda object, which is gone while the read is still
    // waiting.
    QPointer<UserSettingsWatch> self(this);
    // Runs on: the read finishes on the worker, the result lands here unless
    // the watch was dropped meanwhile.
    [](QPointer<UserSettingsWatch> self, AppDatabase& db, QString userId) -> QCoro::Task<void> {
        std::optional<UserSettingsCacheTableData> row;
        try {
            auto read = db.run([userId](SqlConnection& c) { return readSettings(c, userId); });
            row = co_await std::move(read);
        } catch (const std::exception&) {
            co_return;  // a failed read leaves the last row in place
        }
        // The watch may have been destroyed during the wait, so no member may be touched before
        // this test.
        if (!self) co_return;
        self->current_ = std::move(row);
        ++self->reads_;
        emit self->rowChanged();
    }(self, db_, userId_);
}

// This is a plain function and not a coroutine, so a missing user_id throws at the call itself,
// before any job is queued.
QCoro::Task<qint64> UserSettingsCacheDao::upsert(UserSettingsCacheTableCompanion row) {
    if (!row.userId.hasValue()) throw std::invalid_argument("user_settings_cache upsert needs a user_id");
    return executor().run([row](SqlConnection& c) mutable -> qint64 {
        // A table object of its own: the database's one is the UI thread's.
        const UserSettingsCacheTable t(nullptr);
        const QString userId = row.userId.value();
        const SqlResult stored = c.select(kSettingsIdOfUser, {userId});
        // The stored id wins over the one passed in: if the user's row has id "a1" and the new row
        // says "b7", it is written as "a1". Only the id is carried over; other columns missing
        // from the new row do not keep their old values.
        if (!stored.isEmpty()) row.id = stored.at(0, 0).toText();
        // Checked after the id is settled and before the delete, so a row refused here leaves the
        // stored one in place.
        checkRow(t, row, true);
        if (!stored.isEmpty()) c.execute(kDeleteSettingsOfUser, {userId});
        const ColumnMap cols = row.toColumns();
        return c.insert(sqlgen::insertSql(t.sqlName(), cols, InsertMode::InsertOrReplace), sqlgen::valuesOf(cols));
    });
}

QCoro::Task<std::optional<UserSettingsCacheTableData>> UserSettingsCacheDao::getForUser(QString userId) {
    return executor().run([userId](SqlConnection& c) { return readSettings(c, userId); });
}

std::unique_ptr<UserSettingsWatch> UserSettingsCacheDao::watchForUser(const QString& userId) {
    return std::make_unique<UserSettingsWatch>(attachedDatabase(), userId);
}

QCoro::Task<int> UserSettingsCacheDao::markSynced(QString userId) {
    return executor().execute(kMarkSettingsSynced, {userId});
}

QCoro::Task<std::optional<ShopStatusCacheTableData>> ShopStatusDao::latestForUser(QString userId) {
    return selectFirstOrNull<ShopStatusCacheTable>(kShopStatusForUser, {userId});
}

QCoro::Task<qint64> ShopStatusDao::replaceForUser(ShopStatusCacheTableCompanion row) {
    const ShopStatusCacheTable& t = shopStatusCache();
    checkRow(t, row, true);
    const ColumnMap cols = row.toColumns();
    // Taken out before the job because the lambda gets only copies: the columns, the user and the
    // table name. The table object itself stays on this side.
    const std::optional<QString> userId = row.userId.optional();
    return executor().run([cols, userId, name = t.sqlName()](SqlConnection& c) -> qint64 {
        // Unlike the settings upsert, the old id is not kept. Without a user_id nothing is
        // deleted, and the insert replaces only a row it conflicts with.
        if (userId) c.execute(kDeleteShopStatusOfUser, {*userId});
        return c.insert(sqlgen::insertSql(name, cols, InsertMode::InsertOrReplace), sqlgen::valuesOf(cols));
    });
}

QCoro::Task<void> NotificationPreferencesDao::upsert(NotificationPreferencesCacheTableCompanion row) {
    const NotificationPreferencesCacheTable& t = notificationPreferencesCache();
    checkRow(t, row, true);
    const ColumnMap cols = row.toColumns();
    // SQLite's REPLACE removes the conflicting row before inserting, so a column left out of the
    // companion falls back to its default and does not keep the stored value.
    QCoro::Task<qint64> write =
        executor().insert(sqlgen::insertSql(t.sqlName(), cols, InsertMode::InsertOrReplace), sqlgen::valuesOf(cols));
    co_await std::move(write);
}

QCoro::Task<std::optional<NotificationPreferencesCacheTableData>> NotificationPreferencesDao::find(QString userId,
                                                                                                   QString type) {
    return selectFirstOrNull<NotificationPreferencesCacheTable>(
        QStringLiteral("SELECT * FROM notification_preferences_cache WHERE user_id = ? AND type = ?"), {userId, type});
}

QCoro::Task<std::vector<NotificationPreferencesCacheTableData>> NotificationPreferencesDao::forUser(QString userId) {
    return selectRecords<NotificationPreferencesCacheTable>(
        QStringLiteral("SELECT * FROM notification_preferences_cache WHERE user_id = ? ORDER BY type"), {userId});
}

QCoro::Task<std::vector<NotificationPreferencesCacheTableData>>
NotificationPreferencesDao::unsyncedForUser(QString userId) {
    return selectRecords<NotificationPreferencesCacheTable>(
        QStringLiteral("SELECT * FROM notification_preferences_cache WHERE user_id = ? AND is_synced = 0"), {userId});
}

QCoro::Task<int> NotificationPreferencesDao::markSynced(QString userId, QString type,
                                                        std::optional<QString> changedAt) {
    // With changedAt, the row is marked only if it still carries that updated_at. If the change of
    // 10:00 was sent and the user edited again at 10:01, the statement matches nothing and the
    // newer edit stays listed by unsyncedForUser().
    if (changedAt) return executor().execute(kMarkPreferenceChangeSynced, {userId, type, *changedAt});
    return executor().execute(kMarkPreferenceSynced, {userId, type});
}

}  // namespace qw
