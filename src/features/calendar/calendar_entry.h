#pragma once
// One agenda entry of the calendar and how each kind of record becomes one.
#include "core/enums.h"
#include "core/job.h"
#include "core/timestamps.h"
#include "features/records/expense.h"
#include "features/records/inbound_order.h"
#include "features/records/invoice.h"
#include "features/records/todo.h"
#include "platform/reminders_syncer.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

struct CalendarEntry {
    // The source prefix and the record id ("job_", "todo_", "inv_", "exp_", "inb_"), or
    // "rec_future_" and the forecast key.
    QString id;
    QString title;
    std::optional<QString> subtitle;
    Instant date;  // local
    CalendarEventType type = CalendarEventType::job;
    // As the source stores it; "PAID"/"UNPAID" for expenses, "PENDING" for todos.
    std::optional<QString> status;
    QColor color;
    QString sourceId;  // the record id; the forecast key for a forecast
    std::optional<QString> clientName;
    bool isForecast = false;
};

// The colour of each kind of entry.
QColor calendarEventColor(CalendarEventType type);

using CalendarTranslate = std::function<QString(const QString&)>;

// The entries of each source, in the order of the given records; records that do not
// belong on the calendar are left out: jobs without a scheduled date; todos done or
// without a due date; documents other than invoices, without a due date, or paid,
// cancelled or refunded; expenses without a date; orders without an expected date
// or already received into stock.
std::vector<CalendarEntry> jobCalendarEntries(const std::vector<Job>& jobs, const CalendarTranslate& translate = {});
std::vector<CalendarEntry> todoCalendarEntries(const std::vector<Todo>& todos, const CalendarTranslate& translate = {});
std::vector<CalendarEntry> invoiceCalendarEntries(const std::vector<Invoice>& invoices);
std::vector<CalendarEntry> expenseCalendarEntries(const std::vector<Expense>& expenses);
std::vector<CalendarEntry> inboundCalendarEntries(const std::vector<InboundOrder>& orders);

// The coming payments of each recurring series from `now` up to the same day a year on
// (both days included), at most 400 steps a series, leaving out the days on which the
// series already has a payment; sorted by date.
std::vector<CalendarEntry>
recurringForecastEntries(const std::vector<Expense>& recurring, const Instant& now,
                         const std::function<bool(const QString& seriesId, const Instant& day)>& paidOn);

// What the reminders read of an entry.
ReminderEntry reminderEntryOf(const CalendarEntry& entry);

// Earliest first; entries of one moment keep their order.
void sortCalendarEntries(std::vector<CalendarEntry>& entries);

}  // namespace qw
