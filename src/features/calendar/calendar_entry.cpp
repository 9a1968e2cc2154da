#include "features/calendar/calendar_entry.h"

#include "features/expenses/recurring_expenses.h"
#include "features/records/job_row.h"
#include "ui/style/todo_style.h"

#include <QDate>
#include <algorithm>

namespace qw {

namespace {

// Steps are counted from the series' own date, not from today, so days already past use up part of
// the limit: a series that moves one day at a time from 30 days back reaches today on its 30th
// step.
constexpr int kForecastSteps = 400;

// Only a text of length zero becomes none; a text of spaces passes, and the tile and the sheet
// trim it before they decide to show a client line.
std::optional<QString> nonEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The entry of one record: its prefixed id, kind, kind colour, title and moment.
CalendarEntry recordEntry(const char* prefix, const QString& id, CalendarEventType type, QString title,
                          const Instant& date) {
    CalendarEntry e;
    // The prefix keeps records of different tables apart when their ids are equal; sourceId below
    // keeps the bare id, which is what opening the record needs.
    e.id = QLatin1String(prefix) + id;
    e.title = std::move(title);
    e.date = date;
    e.type = type;
    e.color = calendarEventColor(type);
    e.sourceId = id;
    return e;
}

}  // namespace

QColor calendarEventColor(CalendarEventType type) {
    switch (type) {
    case CalendarEventType::job: return CalendarPalette::job();
    case CalendarEventType::todo: return CalendarPalette::todo();
    case CalendarEventType::invoiceDue: return CalendarPalette::invoiceDue();
    case CalendarEventType::expense: return CalendarPalette::expense();
    case CalendarEventType::inboundExpected: return CalendarPalette::inboundExpected();
    case CalendarEventType::recurringExpenseFuture: return CalendarPalette::recurringForecast();
    }
    // Reached only by a value outside the listed kinds. With no default in the switch, the
    // compiler can warn when a new kind has no colour.
    return CalendarPalette::job();
}

std::vector<CalendarEntry> jobCalendarEntries(const std::vector<Job>& jobs, const CalendarTranslate& translate) {
    std::vector<CalendarEntry> out;
    for (const Job& j : jobs) {
        if (!j.scheduledDate) continue;
        // A job without a title goes under its client's name.
        CalendarEntry e =
            recordEntry("job_", j.id, CalendarEventType::job,
                        labelOrUnknown(j.title.isEmpty() ? j.clientName : j.title, translate), *j.scheduledDate);
        e.subtitle = j.description;
        e.status = j.status;
        e.clientName = nonEmpty(j.clientName);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CalendarEntry> todoCalendarEntries(const std::vector<Todo>& todos, const CalendarTranslate& translate) {
    std::vector<CalendarEntry> out;
    for (const Todo& t : todos) {
        if (!t.dueDate || t.isCompleted) continue;
        CalendarEntry e =
            recordEntry("todo_", t.id, CalendarEventType::todo, translateIfTodoKey(t.task, translate), *t.dueDate);
        e.subtitle = t.notes;
        e.status = QStringLiteral("PENDING");
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CalendarEntry> invoiceCalendarEntries(const std::vector<Invoice>& invoices) {
    std::vector<CalendarEntry> out;
    for (const Invoice& i : invoices) {
        if (i.documentType != u"invoice" || !i.dueDate) continue;
        // Lower case is for the comparison only: "Paid" and "PAID" both drop the invoice, while
        // the entry keeps the stored spelling. The document type has to match exactly.
        const QString status = i.status.toLower();
        if (status == u"paid" || status == u"cancelled" || status == u"refunded") continue;
        CalendarEntry e = recordEntry("inv_", i.id, CalendarEventType::invoiceDue,
                                      i.invoiceNo + QStringLiteral(" - ") + i.clientName, *i.dueDate);
        e.status = i.status;
        e.clientName = nonEmpty(i.clientName);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CalendarEntry> expenseCalendarEntries(const std::vector<Expense>& expenses) {
    std::vector<CalendarEntry> out;
    for (const Expense& x : expenses) {
        if (!x.date) continue;
        CalendarEntry e = recordEntry("exp_", x.id, CalendarEventType::expense, x.title, *x.date);
        e.subtitle = x.description;
        // Paid expenses stay on the calendar, unlike paid invoices, and only the status tells them
        // apart.
        e.status = x.isPaid ? QStringLiteral("PAID") : QStringLiteral("UNPAID");
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CalendarEntry> inboundCalendarEntries(const std::vector<InboundOrder>& orders) {
    std::vector<CalendarEntry> out;
    for (const InboundOrder& o : orders) {
        if (!o.expectedDate || o.receivedToInventory) continue;
        CalendarEntry e = recordEntry("inb_", o.id, CalendarEventType::inboundExpected,
                                      o.supplierName + QStringLiteral(" - ") + o.orderNumber, *o.expectedDate);
        e.status = o.status;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CalendarEntry>
recurringForecastEntries(const std::vector<Expense>& recurring, const Instant& now,
                         const std::function<bool(const QString& seriesId, const Instant& day)>& paidOn) {
    const QDate start = now.toLocal().date();
    const QDate end = start.addYears(1);
    std::vector<CalendarEntry> out;
    for (const RecurringSeriesHead& head : latestOfEachRecurringSeries(recurring)) {
        const Expense& x = head.expense;
        if (!x.recurringFrequency || x.recurringFrequency->isEmpty()) continue;
        const QString series = x.seriesId();
        // The loop moves on before it adds anything, so the payment already recorded on this date
        // is not forecast again. With today on 10 March and monthly steps from 15 January, 15
        // February is skipped, 15 March is the first entry and 15 February of the next year the
        // last.
        Instant cursor = x.effectiveDate();
        for (int step = 0; step < kForecastSteps; ++step) {
            const Instant next = nextRecurringDate(cursor, *x.recurringFrequency, head.anchorDay);
            // A frequency the schedule does not know stands still: it would give one day 400 times.
            if (!next.isAfter(cursor)) break;
            cursor = next;
            const QDate day = cursor.toLocal().date();
            // Each step is later than the one before, so nothing after this day can fall inside
            // the window again; days before today are only passed over.
            if (day > end) break;
            if (day < start) continue;
            if (paidOn && paidOn(series, cursor)) continue;
            // The moment in the key gives each forecast of one expense its own id, and the same
            // forecast gets the same id when the list is computed again.
            const QString key = x.id + QLatin1Char('_') + toUtcIso(cursor);
            CalendarEntry e =
                recordEntry("rec_future_", key, CalendarEventType::recurringExpenseFuture, x.title, cursor);
            e.subtitle = x.description;
            e.isForecast = true;
            out.push_back(std::move(e));
        }
    }
    sortCalendarEntries(out);
    return out;
}

ReminderEntry reminderEntryOf(const CalendarEntry& entry) {
    ReminderEntry r;
    r.kind = entry.type;
    r.sourceId = entry.sourceId;
    r.title = entry.title;
    r.date = entry.date;
    r.status = entry.status;
    r.isForecast = entry.isForecast;
    return r;
}

void sortCalendarEntries(std::vector<CalendarEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CalendarEntry& a, const CalendarEntry& b) { return a.date < b.date; });
}

}  // namespace qw
