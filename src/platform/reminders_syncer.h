#pragma once
// Turns calendar entries into reminder notifications: every new list is
// debounced for 500 ms and then reconciled with the reminders scheduled so far.
// It follows one account's calendar feed from its start to the sign-out.
#include "core/enum_names.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "data/queries/list_stream.h"
#include "platform/notification_center.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

class SettingsService;

// The kinds of agenda entries the calendar shows.
QW_ENUM(CalendarEventType, job, todo, invoiceDue, expense, inboundExpected, recurringExpenseFuture)

// The fields of a calendar entry that reminders read.
struct ReminderEntry {
    CalendarEventType kind = CalendarEventType::job;
    QString sourceId;  // the record id
    QString title;
    Instant date;  // local date and time of the entry
    std::optional<QString> status;
    bool isForecast = false;
};

class RemindersSyncer {
public:
    static constexpr std::chrono::milliseconds kDebounce{500};

    static RemindersSyncer& instance();
    static void setInstance(RemindersSyncer* syncer);

    explicit RemindersSyncer(NotificationCenter* center = nullptr, TimerSource* timers = nullptr);
    ~RemindersSyncer();

    // The master switch of notifications and a way to hear of its changes.
    struct NotificationSwitch {
        std::function<bool()> enabled;
        // Calls the callback after every settings change; gives the connection to drop.
        std::function<QMetaObject::Connection(std::function<void()>)> onChange;
    };
    // The switch of the settings service.
    static NotificationSwitch settingsSwitch(SettingsService& settings);

    // Follows the feed (every list goes to schedule) and the switch (the settings
    // service's when empty) until stop(). While started, a second call does nothing and
    // drops the given feed.
    void ensureStarted(ListStream<ReminderEntry> feed, NotificationSwitch notifications = {});
    bool isStarted() const { return feedSubscription_.isValid(); }

    // Debounced: the list of a burst's last delivery is applied 500 ms after it. Applications
    // run one at a time; lists that arrive meanwhile wait, and only the latest of them runs.
    void schedule(std::vector<ReminderEntry> list);
    // Called with the master switch whenever settings change; a change
    // re-applies the last list (the first value is only recorded).
    void notificationsSwitched(bool masterEnabled);
    // Schedules the last delivered list again (notifications or one of their types were
    // switched on or off); nothing before the first list.
    void resync();
    QCoro::Task<void> applyReminders(std::vector<ReminderEntry> list);
    // Ends the feed and the settings listener and cancels every reminder (sign-out); the
    // next ensureStarted begins afresh.
    QCoro::Task<void> stop();

    const QSet<QString>& scheduledKeys() const { return scheduledKeys_; }
    int applyCount() const { return applyCount_; }
    // Whether an application (with the lists waiting behind it) is still running.
    bool applying() const { return applying_; }

    static QString reminderKey(const ReminderEntry& e);
    static NotificationType typeFor(CalendarEventType kind);
    static bool isFinished(const ReminderEntry& e);
    // An hour before a timed entry; 09:00 local on the day of an untimed one.
    static Instant reminderTimeFor(const ReminderEntry& e);

private:
    NotificationCenter& center();
    void startApplying(std::vector<ReminderEntry> list);
    QCoro::Task<void> applyQueued();
    ListStream<ReminderEntry> feedSubscription_;
    QMetaObject::Connection settingsListener_;
    std::optional<std::vector<ReminderEntry>> queued_;
    bool applying_ = false;
    NotificationCenter* center_;
    TimerSource* timers_;
    std::unique_ptr<Timer> debounceTimer_;
    QSet<QString> scheduledKeys_;
    bool clearedOnce_ = false;
    quint64 generation_ = 0;
    std::optional<std::vector<ReminderEntry>> pendingList_;
    std::optional<std::vector<ReminderEntry>> lastList_;
    std::optional<bool> lastNotificationsEnabled_;
    int applyCount_ = 0;
};

}  // namespace qw
