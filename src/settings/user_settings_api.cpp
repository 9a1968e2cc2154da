/*
 * Reads and writes a user's settings row, profile name, notification switches and feedback through
 * the backend client. Each request is built as a callable that holds its own copies of the
 * arguments and is then handed to supabaseCall. Changes to list settings and to the onboarding
 * object go through one loop that reads the row, builds a patch from it and sends it with the
 * timestamp it was read at, starting over when the backend refuses it as stale. Notification
 * switches are written to the local cache first and marked synced only after the backend took
 * them; otherwise they go to the offline queue.
 */
#include "settings/user_settings_api.h"

#include "core/json.h"

#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/database_accessor.h"
#include "data/tables/cache_daos.h"
#include "settings/default_settings.h"

namespace qw {

namespace {

const QString kTable = QStringLiteral("user_settings");

// Accepts both shapes an answer can have: the row itself, or a list whose first element is the
// row. Null, an empty list and a list starting with anything but an object give none.
std::optional<Json> rowOrNone(const Json& data) {
    if (data.is_object()) return data;
    if (data.is_array() && !data.empty() && data.front().is_object()) return data.front();
    return std::nullopt;
}

}  // namespace

// P0001 is the code PostgreSQL gives to any plain RAISE EXCEPTION, so the code alone would also
// match other refusals raised by database functions. The message has to contain STALE_UPDATE as
// well.
bool isStaleRefusal(const std::exception& error) {
    const auto* rest = dynamic_cast<const RestError*>(&error);
    return rest && rest->code() == QLatin1String("P0001") && rest->message().contains(QLatin1String("STALE_UPDATE"));
}

// An exception_ptr can't be inspected directly, so it is rethrown here to reach its type. A null
// pointer and anything not derived from std::exception count as not stale.
bool isStaleRefusal(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isStaleRefusal(e);
    } catch (...) {}
    return false;
}

UserSettingsApi::UserSettingsApi(BackendClient* client) : client_(client) {}

// Looked up again on each call rather than stored, so an object built without a client follows
// whatever instance() returns at that moment.
BackendClient* UserSettingsApi::client() const { return client_ ? client_ : BackendClient::instance(); }

QCoro::Task<std::optional<Json>> UserSettingsApi::fetchRow(QString userId) {
    BackendClient* c = client();
    // The lambda captures copies because supabaseCall may run it a second time after a token
    // refresh; nothing in it may be moved out or used up by the first run.
    std::function<QCoro::Task<Json>()> call = [c, userId] {
        return c->from(kTable).select().eq(QStringLiteral("user_id"), userId.toStdString()).maybeSingle().execute();
    };
    const Json data = co_await supabaseCall<Json>(std::move(call));
    co_return rowOrNone(data);
}

QCoro::Task<void> UserSettingsApi::updateColumn(QString userId, QString key, Json value) {
    Json patch = Json::object();
    patch[key.toStdString()] = std::move(value);
    co_await updateRemote(userId, std::move(patch));
}

QCoro::Task<void> UserSettingsApi::updateRemote(QString userId, Json fields) {
    BackendClient* c = client();
    std::function<QCoro::Task<Json>()> call = [c, userId, fields] {
        return c->from(kTable).update(fields).eq(QStringLiteral("user_id"), userId.toStdString()).execute();
    };
    // The answer is dropped: the task ends normally unless the call throws.
    co_await supabaseCall<Json>(std::move(call));
}

// The userId argument decides whose row is written. A "user_id" among the fields is skipped, so
// userId "a" with fields {"user_id": "b", "x": 1} sends {"user_id": "a", "x": 1}.
QCoro::Task<void> upsertUserSettingsRemote(UserSettingsApi& api, QString userId, Json fields) {
    Json row = Json::object();
    row["user_id"] = userId.toStdString();
    for (const auto& [k, v] : fields.items())
        if (k != "user_id") row[k] = v;
    BackendClient* c = api.client();
    std::function<QCoro::Task<Json>()> call = [c, row] {
        // user_id is the conflict key, so a second call for the same user merges into the existing
        // row instead of adding another.
        return c->from(kTable).upsert(row, QStringLiteral("user_id")).execute();
    };
    co_await supabaseCall<Json>(std::move(call));
}

// The mode and its updated_at travel in one request. No expected_updated_at is sent, so this write
// is not guarded the way updateRowStaleSafe is.
QCoro::Task<void> UserSettingsApi::saveThemeMode(QString userId, QString mode) {
    Json fields = Json::object();
    fields["theme_mode"] = mode.toStdString();
    fields["updated_at"] = nowUtcIso().toStdString();
    co_await updateRemote(userId, std::move(fields));
}

QCoro::Task<std::optional<QString>> UserSettingsApi::fetchThemeMode(QString userId) {
    BackendClient* c = client();
    std::function<QCoro::Task<Json>()> call = [c, userId] {
        return c->from(kTable)
            .select(QStringLiteral("theme_mode"))
            .eq(QStringLiteral("user_id"), userId.toStdString())
            .maybeSingle()
            .execute();
    };
    const Json data = co_await supabaseCall<Json>(std::move(call));
    const auto row = rowOrNone(data);
    // None stands for several cases alike: no row, no theme_mode column in it, or a value that is
    // not text. Callers can't tell them apart.
    if (!row) co_return std::nullopt;
    const auto it = row->find("theme_mode");
    if (it == row->end() || !it->is_string()) co_return std::nullopt;
    co_return QString::fromStdString(it->get<std::string>());
}

namespace {
// One update of the user's row carrying expected_updated_at; a refusal comes back
// rather than being thrown, so the caller can re-read and try again.
QCoro::Task<std::pair<Json, std::exception_ptr>> sendGuardedUpdate(BackendClient* c, QString userId, Json update) {
    try {
        std::function<QCoro::Task<Json>()> call = [c, userId, update] {
            // The select makes the backend return the row as stored, which updateRowStaleSafe
            // prefers over its own reckoning of the result.
            return c->from(kTable)
                .update(update)
                .eq(QStringLiteral("user_id"), userId.toStdString())
                .select()
                .maybeSingle()
                .execute();
        };
        Json back = co_await supabaseCall<Json>(std::move(call));
        co_return std::pair<Json, std::exception_ptr>(std::move(back), nullptr);
    } catch (...) {
        // The Json half means nothing here; the caller has to look at the exception first.
        co_return std::pair<Json, std::exception_ptr>(Json(), std::current_exception());
    }
}
}  // namespace

// Each round reads the row afresh, lets fieldsOf compute the patch from it, and sends the patch
// with the updated_at just read. If another device writes in between, the refusal leads to a new
// round on the newer row. fieldsOf can therefore run several times and must give a right answer
// each time from the row it is handed.
QCoro::Task<std::optional<Json>> UserSettingsApi::updateRowStaleSafe(QString userId,
                                                                     std::function<Json(const Json& row)> fieldsOf) {
    BackendClient* c = client();
    // The loop has no end condition; it leaves through co_return or the rethrow. Counting starts
    // at 1, so with kMaxStaleAttempts at 4 a fourth stale refusal reaches the caller.
    for (int attempt = 1;; ++attempt) {
        const auto row = co_await fetchRow(userId);
        if (!row) co_return std::nullopt;
        Json patch = fieldsOf(*row);
        // Checked before the timestamps are added, since after that the patch would never be
        // empty. The row just read is the answer.
        if (!patch.is_object() || patch.empty()) co_return row;
        // The fallback answer: the row as read with the patch laid over it. It is built before the
        // two timestamps go into the patch, so expected_updated_at does not leak into it and
        // updated_at keeps the value that was read.
        Json expected = *row;
        for (const auto& [k, v] : patch.items()) expected[k] = v;
        patch["updated_at"] = nowUtcIso().toStdString();
        // A row without updated_at sends an explicit null, so the key is part of every guarded
        // update.
        patch["expected_updated_at"] = row->value("updated_at", Json(nullptr));
        auto send = sendGuardedUpdate(c, userId, patch);
        // The failure arrives as a value, so the decision to retry is made in the loop, outside
        // any catch block, where co_await is allowed.
        auto [back, failure] = co_await std::move(send);
        if (!failure) {
            if (const auto stored = rowOrNone(back)) co_return stored;
            co_return expected;
        }
        // Only a stale refusal is worth another round. Network errors, permission errors and the
        // rest go to the caller at the first occurrence, with their original type.
        if (!isStaleRefusal(failure) || attempt >= kMaxStaleAttempts) std::rethrow_exception(failure);
    }
}

// Supplies the patch builder for updateRowStaleSafe and picks the list out of the result. If both
// items are given, the addition comes first and the removal second, so the same item in both ends
// up absent.
QCoro::Task<std::optional<Json>> UserSettingsApi::updateListStaleSafe(QString userId, QString key,
                                                                      std::optional<Json> addedItem,
                                                                      std::optional<Json> removedItem) {
    const std::string k = key.toStdString();
    // The list of the last attempt: the answer when the stored row does not show one.
    Json sent = Json::array();
    // Tasks are built before they are awaited: a temporary in a co_await expression is
    // destroyed twice by this compiler.
    std::function<Json(const Json&)> fieldsOf = [&](const Json& row) {
        // Runs once per attempt, so it starts from a new list and only reads addedItem and
        // removedItem. It refers to locals of this coroutine, which stay alive because the write
        // is awaited before the coroutine ends.
        Json list = Json::array();
        const auto it = row.find(k);
        // A stored array is the starting point, even an empty one: a user who removed everything
        // does not get the defaults back. A value of some other type, such as text, matches
        // neither branch and starts as an empty list.
        if (it != row.end() && it->is_array()) {
            list = *it;
        } else if (it == row.end() || it->is_null()) {
            // An unset list means the built-in one: the item joins it rather than replacing it.
            const Json& defaults = defaultUserSettings();
            if (const auto d = defaults.find(k); d != defaults.end() && d->is_array()) list = *d;
        }
        // An item already in the list is not added twice: adding "b" to ["a", "b"] leaves it as it
        // is.
        if (addedItem && std::find(list.begin(), list.end(), *addedItem) == list.end()) list.push_back(*addedItem);
        if (removedItem) {
            // Drops every equal entry, not just the first: ["a", "b", "a"] without "a" becomes
            // ["b"].
            Json kept = Json::array();
            for (const auto& v : list)
                if (v != *removedItem) kept.push_back(v);
            list = std::move(kept);
        }
        // Has to come before the list is moved into the patch.
        sent = list;
        Json patch = Json::object();
        patch[k] = std::move(list);
        return patch;
    };
    auto write = updateRowStaleSafe(userId, std::move(fieldsOf));
    auto stored = co_await std::move(write);
    if (!stored) co_return std::nullopt;
    if (const auto it = stored->find(k); it != stored->end() && it->is_array()) co_return *it;
    co_return sent;
}

// Works like updateListStaleSafe, but for the object under "onboarding". Keys the patch doesn't
// name keep their stored value.
QCoro::Task<std::optional<Json>> UserSettingsApi::mergeOnboardingRemote(QString userId, Json patch) {
    // Tasks are built before they are awaited: a temporary in a co_await expression is
    // destroyed twice by this compiler.
    // The object of the last attempt: the answer when the stored row does not show one.
    Json sent = Json::object();
    std::function<Json(const Json&)> fieldsOf = [&](const Json& row) {
        Json merged = Json::object();
        if (const auto it = row.find("onboarding"); it != row.end() && it->is_object()) merged = *it;
        // The merge goes one level deep: {"a": {"x": 1}} patched with {"a": {"y": 2}} gives {"a":
        // {"y": 2}}. The patch is copied, not moved, as a retry needs it again. An empty patch
        // still leads to a write, because the update always holds the onboarding key.
        if (patch.is_object())
            for (const auto& [k, v] : patch.items()) merged[k] = v;
        sent = merged;
        Json update = Json::object();
        update["onboarding"] = std::move(merged);
        return update;
    };
    auto write = updateRowStaleSafe(userId, std::move(fieldsOf));
    auto stored = co_await std::move(write);
    if (!stored) co_return std::nullopt;
    if (const auto it = stored->find("onboarding"); it != stored->end() && it->is_object()) co_return *it;
    co_return sent;
}

// The profiles table is keyed by "id", unlike the "user_id" used for the other tables here. The
// patch is built inside the callable, so each run makes its own.
QCoro::Task<void> UserSettingsApi::updateProfileName(QString userId, QString fullName) {
    BackendClient* c = client();
    std::function<QCoro::Task<Json>()> call = [c, userId, fullName] {
        Json patch = Json::object();
        patch["full_name"] = fullName.toStdString();
        return c->from(QStringLiteral("profiles"))
            .update(patch)
            .eq(QStringLiteral("id"), userId.toStdString())
            .execute();
    };
    co_await supabaseCall<Json>(std::move(call));
}

QCoro::Task<void> UserSettingsApi::setNotificationPreference(QString userId, QString key, bool enabled) {
    // Quick taps on one switch: each write waits for the one before it.
    std::function<QCoro::Task<void>()> write = [this, userId, key, enabled]() -> QCoro::Task<void> {
        return writeNotificationPreference(userId, key, enabled);
    };
    // The lock name holds both user and switch, for example
    // "notification_preference:u1:reminders", so writes of different switches get different locks.
    co_await KeyedLock::instance().run<void>(
        QStringLiteral("notification_preference:") + userId + QLatin1Char(':') + key, std::move(write));
}

// Runs under the lock taken by setNotificationPreference and should not be called around it: the
// check for queued changes and the send that follows rely on no other write of the same switch
// running in between.
QCoro::Task<void> UserSettingsApi::writeNotificationPreference(QString userId, QString key, bool enabled) {
    AppDatabase& db = local_.db ? *local_.db : AppDatabase::instance();
    // One timestamp serves the cache row, the backend row and the queued operation, so all of them
    // describe the same change.
    const QString now = nowUtcIso();
    {
        NotificationPreferencesCacheTableCompanion local;
        local.userId = userId;
        local.type = key;
        local.enabled = enabled;
        local.updatedAt = now;
        local.localUpdatedAt = now;
        // Until markSynced runs, this flag makes pullNotificationPreferences leave the switch
        // alone, so an older backend value can't replace the new one.
        local.isSynced = false;
        QCoro::Task<void> write = db.dao<NotificationPreferencesDao>().upsert(std::move(local));
        co_await std::move(write);
    }
    Json row = Json::object();
    row["user_id"] = userId.toStdString();
    row["type"] = key.toStdString();
    row["enabled"] = enabled;
    row["updated_at"] = now.toStdString();
    // The queue lookup below and the queued operation both use this text; if the two differed, the
    // lookup would miss earlier changes.
    const QString recordId = userId + QLatin1Char(':') + key;

    bool online = local_.isOnline ? local_.isOnline() : ConnectivityMonitor::instance().isOnline();
    if (online) {
        // An earlier change still queued would reach the backend after this one and undo it.
        auto waiting = selectFirstRowOrNull(db,
                                            QStringLiteral("SELECT id FROM sync_queue WHERE operation = "
                                                           "'NOTIF_PREF_UPSERT' AND record_id = ? AND user_id = ?"),
                                            {recordId, userId});
        // Treating the device as offline sends this change down the queue path, behind the one
        // already waiting.
        if (co_await std::move(waiting)) online = false;
    }
    if (online) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and the
        // queueing happens after it.
        std::exception_ptr failure;
        try {
            BackendClient* c = client();
            std::function<QCoro::Task<Json>()> call = [c, row] {
                return c->from(QStringLiteral("notification_preferences"))
                    .upsert(row, QStringLiteral("user_id,type"))
                    .execute();
            };
            co_await supabaseCall<Json>(std::move(call));
            // Still inside the try: if marking fails after the backend took the row, the change is
            // queued too. The queued operation carries the same row, so applying it again sets the
            // same values.
            QCoro::Task<int> mark = db.dao<NotificationPreferencesDao>().markSynced(userId, key);
            co_await std::move(mark);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        debugLog(QStringLiteral("[UserSettingsApi] notification preference %1 queued after a failed send: %2")
                     .arg(key, errorText(failure)));
    }
    const OfflineEnqueue& enqueue = local_.enqueue ? local_.enqueue : registeredOfflineEnqueue();
    if (!enqueue) {
        // The row stays unsynced in the cache; nothing else can carry it.
        debugLog(
            QStringLiteral("[UserSettingsApi] no offline queue; notification preference %1 kept unsynced").arg(key));
        co_return;
    }
    // Carries the very row the direct send would have used, including the time of the tap rather
    // than the time of sending.
    QueuedOperation op{QStringLiteral("NOTIF_PREF_UPSERT"), QStringLiteral("notification_preferences"), recordId,
                       userId, row};
    co_await enqueue(std::move(op));
}

// Answers from the cache alone, so it also shows changes not sent yet. A switch without a cached
// row is missing from the map.
QCoro::Task<QMap<QString, bool>> UserSettingsApi::notificationPreferences(QString userId) {
    AppDatabase& db = local_.db ? *local_.db : AppDatabase::instance();
    auto rows = db.dao<NotificationPreferencesDao>().forUser(userId);
    QMap<QString, bool> map;
    for (const NotificationPreferencesCacheTableData& r : co_await std::move(rows)) map.insert(r.type, r.enabled);
    co_return map;
}

QCoro::Task<void> UserSettingsApi::pullNotificationPreferences(QString userId) {
    AppDatabase& db = local_.db ? *local_.db : AppDatabase::instance();
    BackendClient* c = client();
    std::function<QCoro::Task<Json>()> call = [c, userId] {
        return c->from(QStringLiteral("notification_preferences"))
            .select(QStringLiteral("type,enabled,updated_at"))
            .eq("user_id", userId.toStdString())
            .execute();
    };
    const Json rows = co_await supabaseCall<Json>(std::move(call));
    QSet<QString> unsent;
    {
        // Read after the backend has answered, not before, so a switch changed locally while the
        // request was under way is protected as well.
        auto task = db.dao<NotificationPreferencesDao>().unsyncedForUser(userId);
        for (const NotificationPreferencesCacheTableData& r : co_await std::move(task)) unsent.insert(r.type);
    }
    if (!rows.is_array()) co_return;
    for (const Json& r : rows) {
        // A row without a text type can't be matched to a switch and is passed over; the others
        // are still copied.
        if (!r.is_object() || !r.contains("type") || !r.at("type").is_string()) continue;
        const QString type = QString::fromStdString(r.at("type").get<std::string>());
        if (unsent.contains(type)) continue;
        // A missing or non-boolean value counts as on.
        const bool enabled = r.contains("enabled") && r.at("enabled").is_boolean() ? r.at("enabled").get<bool>() : true;
        NotificationPreferencesCacheTableCompanion pulled;
        pulled.userId = userId;
        pulled.type = type;
        pulled.enabled = enabled;
        // The backend's time; local_updated_at stays empty: no change was made here.
        pulled.updatedAt = r.contains("updated_at") && r.at("updated_at").is_string()
                               ? Value<QString>(QString::fromStdString(r.at("updated_at").get<std::string>()))
                               : Value<QString>::null();
        // The value came from the backend, so there is nothing left to send for it.
        pulled.isSynced = true;
        auto write = db.dao<NotificationPreferencesDao>().upsert(std::move(pulled));
        co_await std::move(write);
    }
}

QCoro::Task<void> UserSettingsApi::submitFeedback(QString email, QString message, QString userId) {
    Json row = Json::object();
    row["user_id"] = userId.toStdString();
    row["user_email"] = email.toStdString();
    row["message"] = message.toStdString();
    row["status"] = "unread";
    BackendClient* c = client();
    std::function<QCoro::Task<Json>()> call = [c, row] {
        return c->from(QStringLiteral("feedback")).insert(row).execute();
    };
    co_await supabaseCall<Json>(std::move(call));
}

// Returns the answer as received, a list of rows rather than a single one, so it does not pass
// through rowOrNone. The false passed to order means descending.
QCoro::Task<Json> UserSettingsApi::fetchOwnFeedback(QString userId) {
    BackendClient* c = client();
    std::function<QCoro::Task<Json>()> call = [c, userId] {
        return c->from(QStringLiteral("feedback"))
            .select(QStringLiteral("id, message, status, created_at, reply, replied_at"))
            .eq(QStringLiteral("user_id"), userId.toStdString())
            .order(QStringLiteral("created_at"), false)
            .execute();
    };
    co_return co_await supabaseCall<Json>(std::move(call));
}

}  // namespace qw
