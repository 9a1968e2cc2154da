#pragma once
// Local desktop notifications: the per-type preference decision, the
// local-notification side (LocalHandler), clicks turned into routes, and the
// in-process reminder timers.
#include "core/timer.h"
#include "core/timestamps.h"
#include "platform/desktop_notifications.h"
#include "platform/notification_types.h"
#include "settings/device_token_repo.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qw {

using NotificationArgs = QMap<QString, QString>;

// Shows notifications through the desktop client and hands clicks on.
class LocalHandler {
public:
    static LocalHandler& instance();
    static void setInstance(LocalHandler* handler);  // tests; nullptr = default

    // Without a client the desktop's freedesktop service on the session bus is used.
    explicit LocalHandler(NotificationClient* client = nullptr);
    ~LocalHandler();

    QCoro::Task<void> init();
    bool initialized() const { return initialized_; }
    QCoro::Task<void> show(NotificationType type, NotificationArgs args, QString key);
    QCoro::Task<void> cancel(QString key);
    // Closes every notification shown and not yet closed, and forgets them; nothing before init.
    QCoro::Task<void> closeAll();
    int openCount() const { return int(shown_.size()); }
    void setTapCallback(std::function<void(std::optional<QString>)> cb) { onTap_ = std::move(cb); }

private:
    NotificationClient* client();
    std::unique_ptr<NotificationClient> owned_;
    NotificationClient* client_ = nullptr;
    bool initialized_ = false;
    std::function<void(std::optional<QString>)> onTap_;
    std::set<int> shown_;
};

// One row of the local preference cache.
struct LocalPreferenceRow {
    bool enabled = true;
    bool isSynced = true;
};

// Where the centre learns the user's switches.
class NotificationPreferenceSource {
public:
    virtual ~NotificationPreferenceSource() = default;
    virtual bool masterEnabled() = 0;
    virtual std::optional<QString> currentUserId() = 0;
    virtual bool isOnline() = 0;
    // Throws on read failure.
    virtual QCoro::Task<std::optional<LocalPreferenceRow>> readLocal(QString userId, QString type) = 0;
    // The backend row's `enabled` (none: no row or no value). Throws on failure.
    virtual QCoro::Task<std::optional<bool>> readRemote(QString userId, QString type) = 0;
};

// The settings service's master switch, the backend client, connectivity
// monitor, current user and the app database's cache table.
class DefaultPreferenceSource : public NotificationPreferenceSource {
public:
    std::function<bool()> master;  // default: SettingsService::notificationsEnabled
    std::function<QCoro::Task<std::optional<LocalPreferenceRow>>(QString, QString)>
        local;  // default: the app database's cache

    bool masterEnabled() override;
    std::optional<QString> currentUserId() override;
    bool isOnline() override;
    QCoro::Task<std::optional<LocalPreferenceRow>> readLocal(QString userId, QString type) override;
    QCoro::Task<std::optional<bool>> readRemote(QString userId, QString type) override;
};

// Reminders are timers inside the running program, one per notification id.
class ReminderTimers {
public:
    static ReminderTimers& instance();
    static void setInstance(ReminderTimers* timers);

    explicit ReminderTimers(TimerSource* timers = nullptr, LocalHandler* handler = nullptr);

    void schedule(NotificationArgs args, const QString& key, NotificationType type, const Instant& time);
    void cancel(const QString& key);
    void cancelAll();
    bool isScheduled(const QString& key) const;
    int count() const { return int(timers_.size()); }

private:
    LocalHandler& handler();
    TimerSource* source_;
    LocalHandler* handler_;
    std::map<int, std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Timer>> retired_;
};

class NotificationCenter {
public:
    static NotificationCenter& instance();
    static void setInstance(NotificationCenter* center);

    // Null parts are the process-wide ones.
    NotificationCenter(LocalHandler* handler = nullptr, NotificationPreferenceSource* prefs = nullptr,
                       ReminderTimers* reminders = nullptr);
    ~NotificationCenter();

    QCoro::Task<void> init();
    bool initialized() const { return initialized_; }
    QCoro::Task<bool> isTypeEnabled(NotificationType type);
    QCoro::Task<void> notifyIfEnabled(NotificationType type, QString key, NotificationArgs args = {});
    // A route clicked before a handler was set is delivered to it at once.
    void setTapHandler(std::function<void(const QString& route)> handler);
    const std::optional<QString>& pendingRoute() const { return pendingRoute_; }
    QCoro::Task<void> onSignOut();

    QCoro::Task<bool> scheduleIfEnabled(NotificationArgs args, QString key, NotificationType type, Instant time);
    QCoro::Task<void> cancelReminder(QString key);
    void cancelAllReminders();

    // Backend answers are kept this long, so a burst of notifications does
    // not ask the backend once each; a saved switch calls invalidate.
    static constexpr int64_t kPreferenceCacheMicros = 60'000'000;
    void invalidatePreferences() { remoteCache_.clear(); }

    void onClick(const std::optional<QString>& payload);

private:
    LocalHandler& handler();
    NotificationPreferenceSource& prefs();
    ReminderTimers& reminders();

    LocalHandler* handler_;
    NotificationPreferenceSource* prefs_;
    ReminderTimers* reminders_;
    std::unique_ptr<NotificationPreferenceSource> ownedPrefs_;
    bool initialized_ = false;
    std::function<void(const QString&)> tapHandler_;
    std::optional<QString> pendingRoute_;
    struct Cached {
        std::optional<bool> enabled;
        Instant at;
    };
    QHash<QString, Cached> remoteCache_;  // "user\ntype" -> backend answer
};

// The notice of a form a customer sent (name: the customer's), unless the device has a push
// token: the backend's push message brings that news. The registration is awaited for at most 5 s.
QCoro::Task<void> notifyNewFormSubmission(QString name, NotificationCenter& center = NotificationCenter::instance(),
                                          DeviceTokenRepo& tokens = DeviceTokenRepo::instance());

// The push-message background handler: nothing to do on this platform.
QCoro::Task<void> handleBackgroundPushMessage(QVariantMap message);

}  // namespace qw
