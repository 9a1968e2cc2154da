// Shots of the calendar: the week and the day view over sample entries of every kind, and the
// entry sheet's content for a job and for a coming recurring payment.
#include "gallery_shots.h"

#include "features/calendar/calendar_pieces.h"
#include "features/calendar/calendar_screen.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

// Builds the calendar's shots from generated entries dated from the current day, so the pictures
// change with the day they are taken. sampleDay() makes a fixed sequence of entries with sample();
// calendarIn() feeds them to a CalendarScreen through its dependencies, and detailPage() shows one
// entry picked from the same sequence by position. Each page is created first and filled inside
// the callback given to gallery::settled().
CalendarEntry sample(CalendarEventType type, const QString& id, const QString& title, Instant date,
                     std::optional<QString> status = {}, std::optional<QString> client = {}) {
    CalendarEntry e;
    e.type = type;
    e.id = id;
    e.sourceId = id;
    e.title = title;
    e.date = date;
    e.status = std::move(status);
    e.clientName = std::move(client);
    e.color = calendarEventColor(type);
    // Follows from the type alone, so in the sample day only "Shop rent" is a forecast.
    e.isForecast = type == CalendarEventType::recurringExpenseFuture;
    return e;
}

std::vector<CalendarEntry> sampleDay(const QDate& day) {
    // Local time on the given day: at(14, 30) is half past two in the afternoon, at(0) is
    // midnight.
    const auto at = [day](int h, int m = 0) { return Instant::local(day.year(), day.month(), day.day(), h, m); };
    // The order counts. The forecast sheet takes element 1, the rent, and the job sheet takes the
    // last one, the job; a new entry must not move either.
    return {
        sample(CalendarEventType::invoiceDue, "inv_1", "INV-0042 - Ann Lee", at(0), QStringLiteral("sent"), "Ann Lee"),
        sample(CalendarEventType::recurringExpenseFuture, "rec_1", "Shop rent", at(0)),
        sample(CalendarEventType::todo, "todo_1", "Call Ann about the rekey", at(8), QStringLiteral("PENDING")),
        sample(CalendarEventType::expense, "exp_1", "Key blanks", at(10), QStringLiteral("UNPAID")),
        sample(CalendarEventType::inboundExpected, "inb_1", "Keys Ltd - INB-001", at(12), QStringLiteral("in_transit")),
        sample(CalendarEventType::job, "job_1", "Rekey back door", at(14, 30), QStringLiteral("ACTIVE"), "Ann Lee"),
    };
}

QWidget* calendarIn(QWidget* w, CalendarView view) {
    const QDate today = QDate::currentDate();
    std::vector<CalendarEntry> entries = sampleDay(today);
    // Two days later only the to-do and the job are repeated, which makes eight entries in all.
    // The loop takes copies because the id is changed.
    for (CalendarEntry e : sampleDay(today.addDays(2))) {
        // Keeps the ids distinct from the first day's. sourceId is left alone, so job_1_b still
        // points to job_1.
        e.id += QStringLiteral("_b");
        if (e.type == CalendarEventType::job || e.type == CalendarEventType::todo) entries.push_back(e);
    }
    sortCalendarEntries(entries);
    CalendarScreen::Deps deps;
    // Holds its own copy of the list, since the screen may ask for the feed after this function
    // has returned.
    deps.feed = [entries] { return ListStream<CalendarEntry>::just(entries); };
    deps.inboundEnabled = [] { return true; };
    deps.isTourActive = [](const QString&) { return false; };
    auto* screen = new CalendarScreen(deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    screen->setView(view);
    return screen;
}

static gallery::GalleryShotRegistration week(QStringLiteral("calendar-week"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1200, 860));
    return gallery::settled([w] {
        calendarIn(w, CalendarView::week);
        return w;
    });
});

static gallery::GalleryShotRegistration day(QStringLiteral("calendar-day"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1200, 860));
    return gallery::settled([w] {
        calendarIn(w, CalendarView::day);
        return w;
    });
});

QWidget* detailPage(const CalendarEntry& entry) {
    QWidget* w = gallery::page(QSize(640, 560));
    // The entry is copied into the callback: callers pass a reference into a temporary vector that
    // is gone once their statement ends.
    return gallery::settled([w, entry] {
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new CalendarEntryDetail(entry, [] {}));
        v->addStretch(1);
        return w;
    });
}

static gallery::GalleryShotRegistration jobSheet(QStringLiteral("calendar-sheet-job"), [](QWidget*) -> QWidget* {
    return detailPage(sampleDay(QDate::currentDate()).back());
});

static gallery::GalleryShotRegistration forecastSheet(QStringLiteral("calendar-sheet-forecast"),
                                                      [](QWidget*) -> QWidget* {
                                                          return detailPage(sampleDay(QDate::currentDate())[1]);
                                                      });

}  // namespace
