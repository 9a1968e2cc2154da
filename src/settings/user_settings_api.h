#pragma once
// Every read and write of the user's row of the backend table user_settings,
// and of the name and time zone in the user's profiles row.
#include "core/json_fwd.h"
#include "settings/offline_operation.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace qw {

class AppDatabase;
class BackendClient;

// The backend refused an update whose expected_updated_at no longer matches.
bool isStaleRefusal(const std::exception& error);
bool isStaleRefusal(std::exception_ptr error);

class UserSettingsApi {
public:
    // The process-wide backend client when none is given.
    explicit UserSettingsApi(BackendClient* client = nullptr);
    virtual ~UserSettingsApi() = default;

    static constexpr int kMaxStaleAttempts = 4;

    // The user's row, or none. Failures pass to the caller unchanged.
    virtual QCoro::Task<std::optional<Json>> fetchRow(QString userId);
    // One column; no updated_at, no stale check.
    virtual QCoro::Task<void> updateColumn(QString userId, QString key, Json value);
    virtual QCoro::Task<void> updateRemote(QString userId, Json fields);
    virtual QCoro::Task<void> saveThemeMode(QString userId, QString mode);
    virtual QCoro::Task<std::optional<QString>> fetchThemeMode(QString userId);

    // Adds or removes one entry of a list setting against the backend's current
    // list, guarded by expected_updated_at and retried on a stale refusal (at
    // most kMaxStaleAttempts tries). The merged list, or none without a row.
    virtual QCoro::Task<std::optional<Json>>
    updateListStaleSafe(QString userId, QString key, std::optional<Json> addedItem, std::optional<Json> removedItem);
    // Writes the fields that fieldsOf makes of the backend's current row, guarded and retried
    // the same way, so a change made elsewhere meanwhile is built on rather than overwritten.
    // fieldsOf giving an empty object writes nothing. The stored row, or none without a row.
    virtual QCoro::Task<std::optional<Json>> updateRowStaleSafe(QString userId,
                                                                std::function<Json(const Json& row)> fieldsOf);
    // Merges top-level keys into the stored onboarding object the same way.
    virtual QCoro::Task<std::optional<Json>> mergeOnboardingRemote(QString userId, Json patch);

    virtual QCoro::Task<void> updateProfileName(QString userId, QString fullName);

    // One notification switch: the local row first (unsynced), then the
    // backend row when online, else (or when that fails) the offline queue
    // under "<user id>:<key>". Fails only when the local write or the queue does.
    // Writes of one switch run one at a time in call order, and one that finds an
    // earlier change of it still queued goes behind it, so the last call wins.
    QCoro::Task<void> setNotificationPreference(QString userId, QString key, bool enabled);
    // The user's cached switches: preference key -> on.
    QCoro::Task<QMap<QString, bool>> notificationPreferences(QString userId);
    // Copies the user's backend switches into the cache, except those with a local
    // change not yet sent. Failures pass on.
    QCoro::Task<void> pullNotificationPreferences(QString userId);

    // One message to the makers: a "feedback" row marked unread. Failures pass on.
    virtual QCoro::Task<void> submitFeedback(QString email, QString message, QString userId);
    // The user's feedback rows, newest first (id, message, status, created_at, reply,
    // replied_at). Failures pass on.
    virtual QCoro::Task<Json> fetchOwnFeedback(QString userId);

    // What the notification switch needs besides the backend; each part
    // falls back to the process-wide one when unset.
    struct LocalSide {
        AppDatabase* db = nullptr;
        std::function<bool()> isOnline;
        OfflineEnqueue enqueue;
    };
    void setLocalSide(LocalSide local) { local_ = std::move(local); }

    BackendClient* client() const;

private:
    QCoro::Task<void> writeNotificationPreference(QString userId, QString key, bool enabled);

    BackendClient* client_;
    LocalSide local_;
};

// Upserts the user's row: {"user_id": id} followed by the fields. Failures pass on.
QCoro::Task<void> upsertUserSettingsRemote(UserSettingsApi& api, QString userId, Json fields);

}  // namespace qw
