#include "platform/reminders_syncer.h"

namespace qw {

namespace {
RemindersSyncer* g_syncer = nullptr;
}

RemindersSyncer& RemindersSyncer::instance() {
    static RemindersSyncer syncer;
    return g_syncer ? *g_syncer : syncer;
}

void RemindersSyncer::setInstance(RemindersSyncer* syncer) { g_syncer = syncer; }

RemindersSyncer::RemindersSyncer(NotificationCenter* center, TimerSource* timers)
    : m_center(center), m_timers(timers ? timers : &TimerSource::real()) {}

RemindersSyncer::~RemindersSyncer() = default;

NotificationCenter& RemindersSyncer::center() { return m_center ? *m_center : NotificationCenter::instance(); }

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
    if (local.hour() != 0 || local.minute() != 0) return local.addSeconds(-3600);
    return Instant::local(local.year(), local.month(), local.day(), 9, 0);
}

void RemindersSyncer::schedule(std::vector<ReminderEntry> list) {
    m_last = list;
    m_pending = std::move(list);
    if (!m_debounce) m_debounce = m_timers->create();
    m_debounce->start(kDebounce, [this] {
        if (!m_pending) return;
        std::vector<ReminderEntry> taken = std::move(*m_pending);
        m_pending.reset();
        QCoro::Task<void> applying = apply(std::move(taken));
        Q_UNUSED(applying);
    });
}

void RemindersSyncer::resync(bool masterEnabled) {
    const std::optional<bool> previous = m_lastMaster;
    m_lastMaster = masterEnabled;
    if (!previous || *previous == masterEnabled) return;
    if (m_last) schedule(*m_last);
}

QCoro::Task<void> RemindersSyncer::apply(std::vector<ReminderEntry> list) {
    const quint64 generation = m_generation;
    ++m_applyCount;
    if (!m_started) {
        m_started = true;
        center().cancelAllReminders();
        m_keys.clear();
    }
    const Instant now = Clock::now();
    QSet<QString> fresh;
    for (const ReminderEntry& e : list) {
        if (e.isForecast || e.kind == CalendarEventType::recurringExpenseFuture) continue;
        if (isFinished(e)) continue;
        const Instant at = reminderTimeFor(e);
        if (!at.isAfter(now)) continue;
        const QString key = reminderKey(e);
        auto scheduling = center().scheduleIfEnabled({{QStringLiteral("title"), e.title}}, key, typeFor(e.kind), at);
        const bool scheduled = co_await std::move(scheduling);
        if (generation != m_generation) co_return;  // stopped meanwhile
        if (scheduled) {
            fresh.insert(key);
        } else {
            auto cancelling = center().cancelReminder(key);
            co_await std::move(cancelling);
            if (generation != m_generation) co_return;
        }
    }
    for (const QString& key : std::as_const(m_keys)) {
        if (fresh.contains(key)) continue;
        auto cancelling = center().cancelReminder(key);
        co_await std::move(cancelling);
        if (generation != m_generation) co_return;
    }
    m_keys = fresh;
}

QCoro::Task<void> RemindersSyncer::stop() {
    ++m_generation;
    if (m_debounce) m_debounce->cancel();
    m_last.reset();
    m_pending.reset();
    m_lastMaster.reset();
    m_started = false;
    const QSet<QString> keys = m_keys;
    m_keys.clear();
    center().cancelAllReminders();
    for (const QString& key : keys) {
        auto cancelling = center().cancelReminder(key);
        co_await std::move(cancelling);
    }
}

}  // namespace qw
