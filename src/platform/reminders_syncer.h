#pragma once
// Turns calendar entries into reminder notifications: every new list is
// debounced for 500 ms and then reconciled with the reminders scheduled so far.
#include "core/enum_names.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "platform/notification_center.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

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

    void schedule(std::vector<ReminderEntry> list);
    // Called with the master switch whenever settings change; a change
    // re-applies the last list (the first value is only recorded).
    void resync(bool masterEnabled);
    QCoro::Task<void> apply(std::vector<ReminderEntry> list);
    QCoro::Task<void> stop();

    const QSet<QString>& scheduledKeys() const { return keys_; }
    int applyCount() const { return applyCount_; }

    static QString reminderKey(const ReminderEntry& e);
    static NotificationType typeFor(CalendarEventType kind);
    static bool isFinished(const ReminderEntry& e);
    // An hour before a timed entry; 09:00 local on the day of an untimed one.
    static Instant reminderTimeFor(const ReminderEntry& e);

private:
    NotificationCenter& center();
    NotificationCenter* center_;
    TimerSource* timers_;
    std::unique_ptr<Timer> debounce_;
    QSet<QString> keys_;
    bool started_ = false;
    quint64 generation_ = 0;
    std::optional<std::vector<ReminderEntry>> pending_;
    std::optional<std::vector<ReminderEntry>> last_;
    std::optional<bool> lastMaster_;
    int applyCount_ = 0;
};

}  // namespace qw
