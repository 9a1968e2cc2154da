/*
 * Keeps scheduled notifications in step with the latest calendar list. Feed lists pass through
 * schedule(), the debounce timer, startApplying() and applyQueued() to applyReminders(), which
 * schedules what lies ahead and cancels what has gone. A flip of the notification switch sends the
 * last list down the same path. stop() raises generation_, and callbacks and coroutines that carry
 * an older number give up, so work from one session does not run on into the next.
 */
#include "platform/reminders_syncer.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "settings/settings_service.h"

namespace qw {

namespace {
RemindersSyncer* g_syncer = nullptr;
}

RemindersSyncer& RemindersSyncer::instance() {
    static RemindersSyncer syncer;
    return g_syncer ? *g_syncer : syncer;
}

// The given syncer is not owned; null brings back the built-in one.
void RemindersSyncer::setInstance(RemindersSyncer* syncer) { g_syncer = syncer; }

RemindersSyncer::RemindersSyncer(NotificationCenter* center, TimerSource* timers)
    : center_(center), timers_(timers ? timers : &TimerSource::real()) {}

// The settings handler holds `this`, while its connection is tied to the service, which may
// outlive this object.
RemindersSyncer::~RemindersSyncer() { QObject::disconnect(settingsListener_); }

NotificationCenter& RemindersSyncer::center() { return center_ ? *center_ : NotificationCenter::instance(); }

QString RemindersSyncer::reminderKey(const ReminderEntry& e) {
    return QStringLiteral("reminder:") + memberName(e.kind) + QLatin1Char(':') + e.sourceId;
}

NotificationType RemindersSyncer::typeFor(CalendarEventType kind) {
    switch (kind) {
    case CalendarEventType::job: return NotificationType::calendarJobReminder;
    case CalendarEventType::todo: return NotificationType::calendarTodoReminder;
    case CalendarEventType::invoiceDue: return NotificationType::calendarInvoiceReminder;
    case CalendarEventType::expense: return NotificationType::calendarExpenseReminder;
    case CalendarEventType::inboundExpected: return NotificationType::calendarInboundReminder;
    default: return NotificationType::calendarExpenseReminder;
    }
}

// A missing status counts as empty text: a job without one is still open and gets its reminder,
// while an invoice without one is neither SENT nor PARTIAL and gets none. Kinds other than these
// two do not count as finished.
bool RemindersSyncer::isFinished(const ReminderEntry& e) {
    const QString s = e.status.value_or(QString()).toUpper();
    if (e.kind == CalendarEventType::job)
        return s == QLatin1String("DONE") || s == QLatin1String("CANCEL") || s == QLatin1String("COMPLETED") ||
               s == QLatin1String("CANCELLED");
    if (e.kind == CalendarEventType::invoiceDue) return s != QLatin1String("SENT") && s != QLatin1String("PARTIAL");
    return false;
}

Instant RemindersSyncer::reminderTimeFor(const ReminderEntry& e) {
    const Instant local = e.date.toLocal();
    // Midnight marks an untimed entry. 14:30 gives 13:30, and 00:30 gives 23:30 on the day before.
    if (local.hour() != 0 || local.minute() != 0) return local.addSeconds(-3600);
    return Instant::local(local.year(), local.month(), local.day(), 9, 0);
}

void RemindersSyncer::schedule(std::vector<ReminderEntry> list) {
    // Two copies: pendingList_ is used up by the timer, lastList_ stays for resync().
    lastList_ = list;
    pendingList_ = std::move(list);
    if (!debounceTimer_) debounceTimer_ = timers_->create();
    debounceTimer_->start(kDebounce, [this] {
        if (!pendingList_) return;
        std::vector<ReminderEntry> taken = std::move(*pendingList_);
        pendingList_.reset();
        startApplying(std::move(taken));
    });
}

RemindersSyncer::NotificationSwitch RemindersSyncer::settingsSwitch(SettingsService& settings) {
    NotificationSwitch sw;
    sw.enabled = [service = &settings] { return service->notificationsEnabled(); };
    sw.onChange = [service = &settings](std::function<void()> callback) {
        return QObject::connect(service, &SettingsService::changed, service, std::move(callback));
    };
    return sw;
}

void RemindersSyncer::ensureStarted(ListStream<ReminderEntry> feed, NotificationSwitch notifications) {
    if (isStarted() || !feed.isValid()) return;
    if (!notifications.enabled) notifications = settingsSwitch(SettingsService::instance());
    feedSubscription_ = std::move(feed);
    const quint64 generation = generation_;
    // The first value is only recorded; a later change re-applies the last list.
    notificationsSwitched(notifications.enabled());
    if (notifications.onChange)
        settingsListener_ = notifications.onChange([this, generation, enabled = notifications.enabled] {
            if (generation == generation_) notificationsSwitched(enabled());
        });
    feedSubscription_.listen(
        [this, generation](const std::vector<ReminderEntry>& list) {
            if (generation == generation_) schedule(list);
        },
        [](std::exception_ptr error) {
            debugLog(QStringLiteral("[RemindersSyncer] stream error: ") + errorText(error));
        });
}

void RemindersSyncer::startApplying(std::vector<ReminderEntry> list) {
    // Overwrites a list still waiting: if A is running and B, then C arrive, the loop in
    // applyQueued goes from A to C.
    queued_ = std::move(list);
    if (applying_) return;
    detach(applyQueued(), nullptr, QStringLiteral("[RemindersSyncer]"));
}

QCoro::Task<void> RemindersSyncer::applyQueued() {
    const quint64 generation = generation_;
    applying_ = true;
    while (queued_ && generation == generation_) {
        std::vector<ReminderEntry> list = std::move(*queued_);
        queued_.reset();
        QCoro::Task<void> applying = applyReminders(std::move(list));
        co_await std::move(applying);
    }
    // A stop meanwhile has reset the flag for the next account's applications.
    if (generation == generation_) applying_ = false;
}

void RemindersSyncer::notificationsSwitched(bool masterEnabled) {
    const std::optional<bool> previous = lastNotificationsEnabled_;
    lastNotificationsEnabled_ = masterEnabled;
    // Changes to other settings come through here as well; with the switch unchanged they cause no
    // new application.
    if (!previous || *previous == masterEnabled) return;
    resync();
}

void RemindersSyncer::resync() {
    // Only a started syncer holds a list: a stop drops it.
    if (lastList_) schedule(*lastList_);
}

QCoro::Task<void> RemindersSyncer::applyReminders(std::vector<ReminderEntry> list) {
    const quint64 generation = generation_;
    ++applyCount_;
    // The first application after a start clears what an earlier run may have left, as
    // scheduledKeys_ is then empty and could not name those reminders.
    if (!clearedOnce_) {
        clearedOnce_ = true;
        center().cancelAllReminders();
        scheduledKeys_.clear();
    }
    const Instant now = Clock::now();
    QSet<QString> fresh;
    for (const ReminderEntry& e : list) {
        if (e.isForecast || e.kind == CalendarEventType::recurringExpenseFuture) continue;
        if (isFinished(e)) continue;
        const Instant at = reminderTimeFor(e);
        // A reminder due now or earlier is passed over. Its key stays out of fresh, so if it was
        // scheduled before, the loop at the end cancels it.
        if (!at.isAfter(now)) continue;
        const QString key = reminderKey(e);
        auto scheduling = center().scheduleIfEnabled({{QStringLiteral("title"), e.title}}, key, typeFor(e.kind), at);
        const bool scheduled = co_await std::move(scheduling);
        if (generation != generation_) co_return;  // stopped meanwhile
        if (scheduled) {
            fresh.insert(key);
        } else {
            // A refused reminder may still be pending from an earlier list, so it is cancelled at
            // once.
            auto cancelling = center().cancelReminder(key);
            co_await std::move(cancelling);
            if (generation != generation_) co_return;
        }
    }
    // With {A, B} scheduled before and {B, C} now, A is cancelled here and {B, C} is stored. The
    // loop walks the member across suspensions and stop() may empty it meanwhile, so the
    // generation check must come before the next step of the iteration.
    for (const QString& key : std::as_const(scheduledKeys_)) {
        if (fresh.contains(key)) continue;
        auto cancelling = center().cancelReminder(key);
        co_await std::move(cancelling);
        if (generation != generation_) co_return;
    }
    scheduledKeys_ = fresh;
}

QCoro::Task<void> RemindersSyncer::stop() {
    // The state is reset before the first co_await, so a new ensureStarted() can begin while
    // cancellations are still running. The keys are copied because scheduledKeys_ is emptied ahead
    // of them.
    ++generation_;
    feedSubscription_.cancel();
    feedSubscription_ = ListStream<ReminderEntry>();
    QObject::disconnect(settingsListener_);
    if (debounceTimer_) debounceTimer_->stop();
    lastList_.reset();
    pendingList_.reset();
    queued_.reset();
    applying_ = false;
    lastNotificationsEnabled_.reset();
    clearedOnce_ = false;
    const QSet<QString> keys = scheduledKeys_;
    scheduledKeys_.clear();
    center().cancelAllReminders();
    for (const QString& key : keys) {
        auto cancelling = center().cancelReminder(key);
        co_await std::move(cancelling);
    }
}

}  // namespace qw
