/*
 * Reads a user's per-type notification switches from the local cache table, after refreshing that
 * table from the backend when online. Switches changed locally and not yet synced are left alone
 * by the refresh. The result always comes from the table, so a failed refresh only means older
 * values.
 */
#include "platform/notification_preferences.h"

#include "backend/backend_client.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/sql_executor.h"

#include <QSet>
#include <stdexcept>

namespace qw {

// Selects is_synced along with the value, because the caller must know whether a local change is
// still waiting to be sent. Read errors pass through to the caller.
QCoro::Task<std::optional<LocalPreferenceRow>> readCachedPreference(SqlExecutor& db, QString userId, QString type) {
    auto selecting = db.select(QStringLiteral("SELECT enabled, is_synced FROM notification_preferences_cache "
                                              "WHERE user_id = ? AND type = ?"),
                               {SqlValue(userId), SqlValue(type)});
    const SqlResult r = co_await std::move(selecting);
    if (r.rowCount() == 0) co_return std::nullopt;
    co_return LocalPreferenceRow{r.at(0, 0).toBool(), r.at(0, 1).toBool()};
}

QCoro::Task<QMap<QString, bool>> loadNotificationTypePreferences(SqlExecutor& db, std::optional<QString> userId,
                                                                 bool online) {
    QMap<QString, bool> out;
    if (!userId) co_return out;
    QString error;
    if (online) {
        try {
            BackendClient* client = BackendClient::instance();
            // Caught below like a failed query, so the cached rows are still read.
            if (!client) throw std::runtime_error("no backend client");
            auto query = client->from(QStringLiteral("notification_preferences"))
                             .select(QStringLiteral("type, enabled, updated_at"))
                             .eq(QStringLiteral("user_id"), Json(userId->toStdString()))
                             .execute();
            const Json rows = co_await std::move(query);
            // Read after the backend has answered, so a switch changed while the request was under
            // way is also protected.
            auto selecting = db.select(QStringLiteral("SELECT type FROM notification_preferences_cache "
                                                      "WHERE user_id = ? AND is_synced = 0"),
                                       {SqlValue(*userId)});
            const SqlResult unsynced = co_await std::move(selecting);
            QSet<QString> kept;
            for (int i = 0; i < unsynced.rowCount(); ++i) kept.insert(unsynced.at(i, 0).toText());
            for (const Json& row : rows) {
                if (!row.is_object() || !row.contains("type") || !row["type"].is_string()) continue;
                const QString type = QString::fromStdString(row["type"].get<std::string>());
                // Replacing this row would undo the user's change and mark it as synced, so it
                // would no longer look unsent.
                if (kept.contains(type)) continue;
                // A missing or non-boolean value counts as enabled, the same default isTypeEnabled
                // uses.
                const bool enabled =
                    row.contains("enabled") && row["enabled"].is_boolean() ? row["enabled"].get<bool>() : true;
                SqlValue updated;
                if (row.contains("updated_at") && row["updated_at"].is_string())
                    updated = SqlValue(QString::fromStdString(row["updated_at"].get<std::string>()));
                auto writing =
                    db.execute(QStringLiteral("INSERT OR REPLACE INTO notification_preferences_cache "
                                              "(user_id, type, enabled, updated_at, is_synced) VALUES (?, ?, ?, ?, 1)"),
                               {SqlValue(*userId), SqlValue(type), SqlValue(enabled), updated});
                co_await std::move(writing);
            }
        } catch (const std::exception& e) {
            error = errorText(e);
        }
        if (!error.isEmpty()) debugLog(QStringLiteral("[NotificationPreferences] Pull prefs (non-fatal): ") + error);
        // Cleared so that a failed refresh is not logged a second time as a load error.
        error.clear();
    }
    try {
        auto selecting =
            db.select(QStringLiteral("SELECT type, enabled FROM notification_preferences_cache WHERE user_id = ?"),
                      {SqlValue(*userId)});
        const SqlResult r = co_await std::move(selecting);
        // Types without a cached row are absent from the map, so the caller has to supply their
        // default.
        for (int i = 0; i < r.rowCount(); ++i) out.insert(r.at(i, 0).toText(), r.at(i, 1).toBool());
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!error.isEmpty()) debugLog(QStringLiteral("[NotificationPreferences] Load type prefs error: ") + error);
    // After a read error the map may be empty, which looks the same as a user without saved
    // switches.
    co_return out;
}

}  // namespace qw
