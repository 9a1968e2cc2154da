#pragma once
// The calendar feed: jobs, open todos, invoices due, expenses, expected deliveries and the
// coming payments of recurring expenses as one live, date-ordered list of entries.
#include "core/timer.h"
#include "data/queries/list_stream.h"
#include "features/calendar/calendar_entry.h"
#include "features/records/feature_repo.h"

#include <QCoroTask>
#include <chrono>
#include <vector>

namespace qw {

class CalendarRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    // How often the forecast is recomputed without an expense change (the days move on).
    static constexpr std::chrono::hours kForecastRefresh{1};

    // A new pipeline per call over the six sources: the first list comes with the first
    // source's, then one complete list after each source's change. Cancelling it cancels
    // the sources.
    ListStream<CalendarEntry> watchAllEvents() const;
    // What reminders read: the same sources, the jobs, todos, invoices, expenses and inbound
    // orders only those dated from two days before `now` on (one before that has no reminder
    // left to give), so a long history is not held or read again on each change.
    ListStream<CalendarEntry> watchReminderEvents(const Instant& now) const;

    // The merge of the sources, in the order jobs, todos, invoices, expenses, inbound
    // orders, forecast: each delivery replaces that source's part and gives the whole list,
    // sorted by date. A source's error is logged with its index and the list goes on with
    // that source's last part.
    static ListStream<CalendarEntry> combineEntryStreams(std::vector<ListStream<CalendarEntry>> sources);

    // The forecast, computed once when listened to, again after every settled change of the
    // expenses and every hour; of overlapping computations only the newest is delivered.
    ListStream<CalendarEntry> watchRecurringForecast() const;

    // The signed-in user's forecast entries as of now, sorted by date; never fails (a
    // failure is logged and gives an empty list). Nobody signed in: an empty list.
    QCoro::Task<std::vector<CalendarEntry>> getFutureRecurringCalendarEvents() const;

    // The source of the forecast's hourly timer (tests drive it); the real clock when unset.
    void setTimerSource(TimerSource* timers) { timers_ = timers; }

private:
    // The records the entries come from.
    struct RecordStreams {
        ListStream<Job> jobs;
        ListStream<Todo> todos;
        ListStream<Invoice> invoices;
        ListStream<Expense> expenses;
        ListStream<InboundOrder> inbound;
    };
    // The six sources: these records' entries and the forecast.
    ListStream<CalendarEntry> events(RecordStreams records) const;
    TimerSource* timers_ = nullptr;
};

}  // namespace qw
