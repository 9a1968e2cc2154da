// The calendar offscreen over the real feed: seeded records of every kind in the month, week
// and day views, the kind filters, the inbound module switched live, the entry sheet following
// an edit and a renamed linked client, the forecast's info box and where each kind leads; the
// status words, week labels and the grid's language as tables.
#include "core/translations.h"
#include "features/calendar/calendar_month_grid.h"
#include "features/calendar/calendar_pieces.h"
#include "features/calendar/calendar_repo.h"
#include "features/calendar/calendar_screen.h"
#include "features/calendar/calendar_texts.h"
#include "features_fixture.h"
#include "settings/app_modules.h"
#include "support/qt_print.h"
#include "support/time_zone_scope.h"
#include "ui/display/app_text.h"
#include "ui/overlay_host.h"
#include "ui/style/palette.h"
#include "ui/ui_test_support.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace qw {
namespace {

// Expected texts go through the same lookup as the widgets' keys, so rewording a translation
// doesn't break the tests, while a wrong key does.
QString en(const QString& key) { return translate(key); }

TEST(CalendarTexts, StatusWordsHaveTheirLabelsAndColours) {
    struct Case {
        const char* word;
        QString label;
        QColor color;
    };
    // The words come in mixed case and in more than one spelling: "CANCEL" and "cancelled" must
    // give the same label and colour. "refunded" is the odd row, since its text comes from the
    // invoices' keys and not the calendar's.
    const Case cases[] = {
        {"CANCEL", en("calendar.status_cancelled"), Palette::danger()},
        {"cancelled", en("calendar.status_cancelled"), Palette::danger()},
        {"OVERDUE", en("calendar.status_overdue"), Palette::danger()},
        {"PAID", en("calendar.status_paid"), Palette::success()},
        {"DONE", en("calendar.status_done"), Palette::success()},
        {"delivered", en("calendar.status_delivered"), Palette::success()},
        {"in_transit", en("calendar.status_in_transit"), Palette::primary()},
        {"ACTIVE", en("calendar.status_active"), Palette::primary()},
        {"sent", en("calendar.status_sent"), Palette::primary()},
        {"PENDING", en("calendar.status_pending"), Palette::warning()},
        {"UNPAID", en("calendar.status_unpaid"), Palette::warning()},
        {"refunded", en("invoices.status_refunded"), Palette::warning()},
    };
    // Text and colour are checked separately for each word, as a word can be known to one function
    // and fall through in the other. The word is printed on failure because the rows share the
    // same two checks.
    for (const Case& c : cases) {
        EXPECT_EQ(calendarStatusLabel(c.word), c.label) << c.word;
        EXPECT_EQ(calendarStatusColor(c.word), c.color) << c.word;
    }
    // Every label of the table is a text of its own, not the bare key.
    for (const Case& c : cases) EXPECT_FALSE(c.label.startsWith("calendar.")) << c.word;
}

TEST(CalendarTexts, EnglishWeekRangesAcrossAndWithinAMonth) {
    struct Case {
        QDate monday;
        const char* label;
    };
    // A week inside one month prints only the day number first and the full month name second, as
    // in "3 - March 9". A week that crosses a month prints both months in short form. No year
    // appears, even for 30 December 2024 to 5 January 2025.
    const Case cases[] = {
        {QDate(2025, 3, 31), "Mar 31 - Apr 6"},
        {QDate(2025, 3, 3), "3 - March 9"},
        {QDate(2024, 12, 30), "Dec 30 - Jan 5"},
        {QDate(2026, 2, 23), "Feb 23 - Mar 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(calendarWeekRangeLabel(c.monday, "en"), c.label) << c.label;
    // Sunday closes a week rather than opening one, so 6 April goes back six days to Monday 31
    // March.
    EXPECT_EQ(calendarWeekStart(QDate(2025, 4, 6)), QDate(2025, 3, 31));  // a Sunday
    // A Monday is its own week start and must not slip back to 24 March.
    EXPECT_EQ(calendarWeekStart(QDate(2025, 3, 31)), QDate(2025, 3, 31));
}

TEST(CalendarTexts, TheGridTakesItsLanguageFromTheLocaleTag) {
    registerCalendarViewLanguages();
    // The size is taken after the first call and compared after the second, which proves that
    // registering again adds nothing. The registry is one shared instance, so repeated calls
    // within a process must be harmless to the count.
    const int once = CalendarViewLanguages::instance().size();
    registerCalendarViewLanguages();
    EXPECT_EQ(CalendarViewLanguages::instance().size(), once);
    // The total is fixed on purpose: adding or removing a grid language means changing this sum
    // too.
    EXPECT_EQ(once, 8 + 22);
    struct Case {
        const char* tag;
        const char* chosen;
        const char* monday;
        bool rtl;
    };
    // The last row of tags shows the fallback: an unknown tag and an empty one both give "en". A
    // regional tag is kept when the grid has it, as with "pt-BR", and otherwise cut to its
    // language, as "en-US" becomes "en".
    const Case cases[] = {
        {"hu", "hu", "H", false},   {"pt-BR", "pt-BR", "Seg", false}, {"pt", "pt", "Seg", false},
        {"tr", "tr", "Pzt", false}, {"ar", "ar", "الاثنين", true},    {"de", "de", "Mo", false},
        {"xx", "en", "Mon", false}, {"en-US", "en", "Mon", false},    {"", "en", "Mon", false},
    };
    for (const Case& c : cases) {
        const QString chosen = calendarGridLanguage(QString::fromUtf8(c.tag));
        EXPECT_EQ(chosen, c.chosen) << c.tag;
        // The strings are fetched by the chosen language and not by the raw tag, so each row also
        // proves that the choice is a registered one. The first weekday is Monday in every
        // language tested, Arabic included.
        const CalendarViewStrings& s = CalendarViewLanguages::instance().strings(chosen);
        EXPECT_EQ(s.weekdays[0], QString::fromUtf8(c.monday)) << c.tag;
        EXPECT_EQ(s.rightToLeft, c.rtl) << c.tag;
    }
    // "pt-BR" and "pt" stay two separate choices above, yet share equal strings.
    EXPECT_EQ(CalendarViewLanguages::instance().strings("pt-BR"), CalendarViewLanguages::instance().strings("pt"));
    EXPECT_EQ(CalendarViewLanguages::instance().strings("hu").more, "Több");
}

TEST(CalendarTexts, EachKindLeadsToItsRecordsScreenAndAForecastNowhere) {
    struct Case {
        CalendarEventType type;
        bool forecast;
        const char* route;
    };
    // The route is the screen's path for the kind followed by the record's id. The forecast has a
    // sourceId as well, but it stands for a payment that has no record yet, so its route must be
    // empty.
    const Case cases[] = {
        {CalendarEventType::job, false, "/jobs/r1"},
        {CalendarEventType::todo, false, "/todo/r1"},
        {CalendarEventType::invoiceDue, false, "/invoices/r1"},
        {CalendarEventType::expense, false, "/expenses/r1"},
        {CalendarEventType::inboundExpected, false, "/inbound/r1"},
        {CalendarEventType::recurringExpenseFuture, true, ""},
    };
    for (const Case& c : cases) {
        // Only the kind, the source id and the forecast flag are set; the other fields keep their
        // defaults.
        CalendarEntry e;
        e.type = c.type;
        e.sourceId = "r1";
        e.isForecast = c.forecast;
        EXPECT_EQ(calendarEntryRoute(e), c.route) << memberName(c.type).toStdString();
    }
}

// Runs a real CalendarScreen or CalendarSheet in an offscreen window over a test database, with
// wall clock, time zone, animations and timers all under the test's control. Tests seed rows, open
// a widget, then call settle() or waitUntil() before looking, because changes reach the widgets
// asynchronously. The window owns the widgets added to its layout, and the fixture owns the
// resolver that is published as a global instance.
class CalendarScreenTest : public test::FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        // "Today" is fixed at noon on Tuesday 10 March 2026. It decides the day and month the
        // screen opens on and which rent payments are still to come. The base SetUp() has to run
        // before signIn() and deps() are used.
        Clock::setNowForTesting(Instant::local(2026, 3, 10, 12));
        me = signIn();
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1400, 1000);
        new QVBoxLayout(window.get());
        // The overlay host is installed in the window before any screen exists, so widgets that
        // look for the root find one.
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        LinkedRecordResolver::Deps rd;
        rd.repos = deps();
        resolver = std::make_unique<LinkedRecordResolver>(rd);
        // The instance is a plain pointer into the unique_ptr, so it has to be cleared before the
        // resolver is released.
        LinkedRecordResolver::setInstance(resolver.get());
    }
    void TearDown() override {
        // The window goes first and takes the screens and sheets with it, and then the deferred
        // deletes are run. Both happen while the resolver and the animation clock are still alive,
        // since widgets may use them until they are destroyed.
        window.reset();
        test::AnimClock::flushDeletes();
        LinkedRecordResolver::setInstance(nullptr);
        resolver.reset();
        clock.reset();
        // The fixed time is global and would leak into the tests that run next.
        Clock::setNowForTesting(std::nullopt);
        FeaturesTest::TearDown();
    }
    // Builds a March 2026 timestamp from local Berlin time, stored as UTC. at(12, 14, 30) is 13:30
    // UTC, and at(12) is 23:00 UTC on 11 March, so code that took the day from the UTC text would
    // put the invoice on the wrong day.
    static QString at(int day, int hour = 0, int minute = 0) {
        return toUtcIso(Instant::local(2026, 3, day, hour, minute));
    }
    void seedEveryKind() {
        insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "Ann Lee"}});
        insert("jobs", {{"id", "j1"},
                        {"user_id", me},
                        {"title", "Rekey"},
                        {"client_name", "Ann Lee"},
                        {"status", "ACTIVE"},
                        {"scheduled_date", at(12, 14, 30)}});
        insert("todos", {{"id", "t1"},
                         {"user_id", me},
                         {"task", "Call Ann"},
                         {"due_date", at(12, 9)},
                         {"linked_type", "clients"},
                         {"linked_id", "c1"},
                         {"linked_name", "Ann Lee"}});
        insert("invoices", {{"id", "i1"},
                            {"user_id", me},
                            {"invoice_no", "INV-1"},
                            {"client_name", "Ann Lee"},
                            {"invoice_date", at(1)},
                            {"due_date", at(12)},
                            {"status", "sent"}});
        insert("expenses", {{"id", "e1"},
                            {"user_id", me},
                            {"title", "Blanks"},
                            {"amount", 40.0},
                            {"date", at(12, 8)},
                            {"is_paid", 0}});
        insert("inbound_orders", {{"id", "o1"},
                                  {"user_id", me},
                                  {"order_number", "PO-1"},
                                  {"supplier_name", "Keys Ltd"},
                                  {"status", "in_transit"},
                                  {"expected_date", at(12, 11)}});
        // A monthly rent from 12 February: its next payment is forecast on 12 March.
        insert("expenses", {{"id", "r1"},
                            {"user_id", me},
                            {"title", "Rent"},
                            {"amount", 500.0},
                            {"date", toUtcIso(Instant::local(2026, 2, 12))},
                            {"is_recurring", 1},
                            {"recurring_frequency", "monthly"},
                            {"is_paid", 1}});
    }
    CalendarScreen::Deps screenDeps() {
        CalendarScreen::Deps d;
        // The repo is a temporary that is gone once the call returns, so the stream must not
        // depend on it staying alive.
        d.feed = [this] { return CalendarRepo(deps()).watchAllEvents(); };
        d.openRoute = [this](const QString& r) { routes << r; };
        // The flag is read on each call and not captured by value, which lets a test switch the
        // module while the screen is open.
        d.inboundEnabled = [this] { return inboundOn; };
        d.isTourActive = [](const QString&) { return false; };
        d.openEntry = [this](const CalendarEntry& e) { openedEntries << e.id; };
        return d;
    }
    // Moves the animations and the database's change debounce along.
    void settle(int rounds = 6) {
        // Each round first delivers queued events and then moves both fake clocks by 100, because
        // a timer that fires can queue work for the next round. The default six rounds advance
        // them by 600.
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            clock->advance(100);
            timers_.advance(100);
        }
    }
    CalendarScreen* open() {
        auto* s = new CalendarScreen(screenDeps());
        // Adding the screen to the layout makes the window its parent and owner, so tests must not
        // delete it.
        window->layout()->addWidget(s);
        s->show();
        settle();
        return s;
    }
    // The rent's forecast of 12 March.
    static QString forecastId(const std::vector<CalendarEntry>& entries) {
        // The forecast is found by its flag and local date, which spares the tests from repeating
        // how its id is built.
        for (const CalendarEntry& e : entries)
            if (e.isForecast && e.date.toLocal().date() == QDate(2026, 3, 12)) return e.id;
        // A visible marker makes a missing forecast show up plainly in a failed list comparison.
        return QStringLiteral("<none>");
    }
    void update(const char* table, const char* id, test::Cells cells) {
        QStringList sets;
        SqlParams params;
        // Column names go into the SQL text while values are bound in the same order. Changing a
        // client's name gives "UPDATE clients SET name = ? WHERE id = ?" with the new name first
        // and the id last, so the id must be added after the loop.
        for (const auto& [name, value] : cells) {
            sets << QString::fromLatin1(name) + QStringLiteral(" = ?");
            params.push_back(value);
        }
        params.push_back(QString::fromLatin1(id));
        db().executeBlocking(
            QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(QString::fromLatin1(table), sets.join(", ")), params);
        // The notice for the changed table is what makes the open feeds query again.
        db().notifyTablesUpdated({QString::fromLatin1(table)});
    }
    // Names instead of enum values keep failed comparisons readable.
    static QStringList kindsOf(const QList<CalendarEventType>& kinds) {
        QStringList out;
        for (CalendarEventType k : kinds) out << memberName(k);
        return out;
    }
    // The name the linked record row shows; empty while it takes no space.
    static QString linkedName(CalendarEntryDetail* detail) {
        if (!detail || !detail->linkedRow()) return {};
        auto* row = detail->linkedRow()->findChild<IconLabelValueRow*>();
        return row ? row->valueText()->text() : QString();
    }
    // The ids come in the order of the tiles. A missing list and a list without tiles both give an
    // empty result, so tests that care about the difference check dayList() itself.
    static QStringList tileIds(CalendarDayEntryList* list) {
        QStringList out;
        if (!list) return out;
        for (CalendarEntryTile* t : list->tiles()) out << t->entry().id;
        return out;
    }

    // Being a member, the zone is set before SetUp() runs and restored after TearDown(), so every
    // local time in between is Berlin time.
    test::TimeZoneScope zone{"Europe/Berlin"};
    QString me;
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<LinkedRecordResolver> resolver;
    bool inboundOn = true;
    QStringList routes;
    QStringList openedEntries;
};

TEST_F(CalendarScreenTest, EveryKindShowsInTheThreeViewsAndTheFiltersNarrowThem) {
    seedEveryKind();
    CalendarScreen* s = open();
    // Six records (the rent's own expense among them) and the rent's twelve coming payments.
    ASSERT_TRUE(test::waitUntil([&] { return s->entries().size() == 6 + 12; }));
    settle();
    const QDate day(2026, 3, 12);
    // The dots follow the time of day, with the two midnight entries first and the job at 14:30
    // last.
    EXPECT_EQ(kindsOf(s->monthDots(day)),
              (QStringList{"invoiceDue", "recurringExpenseFuture", "expense", "todo", "inboundExpected", "job"}));
    // The day has six kinds, but a week column shows at most five dots.
    EXPECT_EQ(s->weekDots(day).size(), 5);

    s->selectDate(day);
    settle();
    EXPECT_EQ(s->view(), CalendarView::month);
    EXPECT_EQ(tileIds(s->dayList()),
              (QStringList{"inv_i1", forecastId(s->entries()), "exp_e1", "todo_t1", "inb_o1", "job_j1"}));
    EXPECT_EQ(s->countLine()->text(), translateArgs("calendar.event_count_other", {"6"}));
    // Times show beside timed entries, "-" at midnight.
    EXPECT_EQ(s->dayList()->tiles()[0]->timeText()->text(), "-");
    EXPECT_NE(s->dayList()->tiles()[5]->timeText()->text(), "-");
    // Index 5 is the job, the last entry of the day by time.
    EXPECT_EQ(s->dayList()->tiles()[5]->statusText(), en("calendar.status_active"));

    s->setView(CalendarView::week);
    settle();
    EXPECT_EQ(s->rangeLabel()->text(), "9 - March 15");
    ASSERT_EQ(s->weekColumns().size(), 7);
    EXPECT_EQ(tileIds(s->dayList()).size(), 6);
    // In the week view a step is seven days and keeps the weekday: Thursday 12 March becomes
    // Thursday 19 March.
    s->step(1);
    settle();
    EXPECT_EQ(s->selectedDate(), QDate(2026, 3, 19));
    EXPECT_EQ(s->rangeLabel()->text(), "16 - March 22");

    s->setView(CalendarView::day);
    // The week step left 19 March selected, so the day is set again before the day view is
    // checked.
    s->selectDate(day);
    settle();
    EXPECT_EQ(tileIds(s->dayList()).size(), 6);
    // One day on is 13 March, which has no entries. The day view then has no list at all and shows
    // its own empty widget.
    s->step(1);
    settle();
    EXPECT_EQ(s->dayList(), nullptr);
    ASSERT_NE(s->dayEmpty(), nullptr);
    s->step(-1);

    // Filters: jobs off, then every kind off.
    s->setView(CalendarView::month);
    // toggleKind() flips a kind, so hiding the job here matters for the loop further down.
    s->toggleKind(CalendarEventType::job);
    settle();
    EXPECT_FALSE(tileIds(s->dayList()).contains("job_j1"));
    EXPECT_EQ(tileIds(s->dayList()).size(), 5);
    // Jobs are already off and toggling them again would bring them back, hence the check that a
    // kind is still visible.
    for (CalendarEventType k : s->offeredKinds())
        if (s->visibleKinds().contains(k)) s->toggleKind(k);
    settle();
    EXPECT_TRUE(s->monthDots(day).isEmpty());
    EXPECT_EQ(s->countLine()->text(), translateArgs("calendar.event_count_other", {"0"}));
    // Unlike the day view, the month view keeps its list on an empty day and shows the empty state
    // inside it.
    ASSERT_NE(s->dayList(), nullptr);
    EXPECT_NE(s->dayList()->emptyState(), nullptr);
}

TEST_F(CalendarScreenTest, TheInboundModuleShowsAndHidesItsEntriesLive) {
    seedEveryKind();
    CalendarScreen* s = open();
    s->selectDate(QDate(2026, 3, 12));
    ASSERT_TRUE(test::waitUntil([&] { return tileIds(s->dayList()).contains("inb_o1"); }));
    EXPECT_EQ(s->filterChips().size(), 6);
    inboundOn = false;
    // Changing the flag alone tells the screen nothing; the signal makes it ask inboundEnabled
    // again. The order's row stays in the database throughout, so the entry can return later
    // without being seeded anew.
    emit AppModules::instance().revisionChanged(AppModules::instance().revision() + 1);
    settle();
    EXPECT_FALSE(tileIds(s->dayList()).contains("inb_o1"));
    // The kind's filter chip goes along with its entries, leaving five of six.
    EXPECT_EQ(s->filterChips().size(), 5);
    EXPECT_FALSE(kindsOf(s->monthDots(QDate(2026, 3, 12))).contains("inboundExpected"));
    inboundOn = true;
    emit AppModules::instance().revisionChanged(AppModules::instance().revision() + 1);
    settle();
    EXPECT_TRUE(tileIds(s->dayList()).contains("inb_o1"));
    EXPECT_EQ(s->filterChips().size(), 6);
}

TEST_F(CalendarScreenTest, TheMonthGridPagesAndTheEntriesMoveWithAnEdit) {
    seedEveryKind();
    CalendarScreen* s = open();
    ASSERT_TRUE(test::waitUntil([&] { return !s->entries().empty(); }));
    CalendarMonthGrid* grid = s->monthGrid();
    ASSERT_NE(grid, nullptr);
    // 1 March 2026 is a Sunday, so the first row starts six days earlier.
    EXPECT_EQ(grid->shownDays().front(), QDate(2026, 2, 23));  // Monday first
    EXPECT_EQ(grid->shownDays().size() % 7, 0);
    grid->page(1);
    // The focused month is held as its first day.
    EXPECT_EQ(s->focusedMonth(), QDate(2026, 4, 1));
    EXPECT_EQ(s->selectedDate(), QDate(2026, 3, 10));  // paging keeps the selected day
    // A greyed day of the next month selects it and names its month.
    s->selectDate(QDate(2026, 5, 3));
    EXPECT_EQ(s->focusedMonth(), QDate(2026, 5, 1));
    // Moving the job to another day moves its entry without reopening.
    update("jobs", "j1", {{"scheduled_date", at(20, 10)}});
    // The change notice waits on a debounce that runs on the fake timers, so the condition itself
    // has to move them on with settle(1) at each try.
    ASSERT_TRUE(test::waitUntil([&] {
        settle(1);
        return kindsOf(s->monthDots(QDate(2026, 3, 20))).contains("job");
    }));
    // The entry must have moved, not been copied: the old day keeps its other dots but loses the
    // job's.
    EXPECT_FALSE(kindsOf(s->monthDots(QDate(2026, 3, 12))).contains("job"));
}

TEST_F(CalendarScreenTest, TheHeaderArrowsPageTheGridAndTheGridShowsTheMonthTheOtherViewsMovedTo) {
    CalendarScreen* s = open();
    CalendarMonthGrid* grid = s->monthGrid();
    ASSERT_NE(grid, nullptr);
    // The arrows are found by object name, so renaming them in the screen breaks this lookup.
    auto* back = s->findChild<QWidget*>(QStringLiteral("calendarMonthBack"));
    auto* forward = s->findChild<QWidget*>(QStringLiteral("calendarMonthForward"));
    ASSERT_TRUE(back && forward);
    // Like the wheel: the named month moves, the selected day stays.
    test::mouseClick(forward);
    test::mouseClick(forward);
    test::mouseClick(back);
    settle();
    // Two steps forward and one back from March end in April, in the grid and the screen alike.
    EXPECT_EQ(grid->shownMonth(), QDate(2026, 4, 1));
    EXPECT_EQ(s->focusedMonth(), QDate(2026, 4, 1));
    EXPECT_EQ(s->selectedDate(), QDate(2026, 3, 10));

    // The week view moves the selected day into May; back in the month view the grid shows May.
    s->setView(CalendarView::week);
    settle();
    EXPECT_FALSE(forward->isVisible());
    // Eight weeks are 56 days, which takes 10 March to 5 May.
    for (int i = 0; i < 8; ++i) s->step(1);
    EXPECT_EQ(s->selectedDate(), QDate(2026, 5, 5));
    EXPECT_EQ(s->focusedMonth(), QDate(2026, 5, 1));
    s->setView(CalendarView::month);
    settle();
    EXPECT_TRUE(forward->isVisible());
    // The grid was left on April while hidden and has to catch up with the focused month when it
    // comes back.
    EXPECT_EQ(grid->shownMonth(), QDate(2026, 5, 1));
    EXPECT_TRUE(grid->shownDays().contains(QDate(2026, 5, 5)));
}

// A feed whose lists the test hands over one by one.
struct PushedFeed : ListStream<CalendarEntry>::Source {
    using Stream = ListStream<CalendarEntry>;
    // Keeps only the list callback, so the test can deliver synchronously; errors and completion
    // are never reported.
    void start(Stream::OnList onList, Stream::OnError, Stream::OnDone) override { send = std::move(onList); }
    // After a stop there is no receiver left, so send must not be called.
    void stop() override { send = {}; }
    Stream::OnList send;
};

TEST_F(CalendarScreenTest, TheSheetDrawsAgainOnlyWhenItsEntryChanged) {
    CalendarEntry job;
    job.id = QStringLiteral("job_j1");
    job.sourceId = QStringLiteral("j1");
    job.type = CalendarEventType::job;
    job.title = QStringLiteral("Lock change");
    job.date = Instant::local(2026, 3, 12, 10);
    job.color = calendarEventColor(CalendarEventType::job);
    // The test keeps its own share of the source so that it can push lists after the stream has
    // been handed to the sheet.
    auto feed = std::make_shared<PushedFeed>();
    auto* sheet = new CalendarSheet(job, ListStream<CalendarEntry>(feed), [](const CalendarEntry&) {});
    window->layout()->addWidget(sheet);
    // The sheet must be listening already, without being shown or any events being processed.
    ASSERT_TRUE(feed->send);
    // An id alone doesn't identify an entry: the kind has to match too.
    CalendarEntry sameIdOtherKind = job;
    sameIdOtherKind.type = CalendarEventType::todo;
    sameIdOtherKind.title = QStringLiteral("Not this one");
    CalendarEntry renamed = job;
    renamed.title = QStringLiteral("Lock change and key copy");
    struct Step {
        const char* name;
        std::vector<CalendarEntry> list;
        bool drawnAgain;
        const char* title;
    };
    // The steps build on each other, as the sheet compares with what it drew last. In the fourth,
    // the entry of the wrong kind comes first, so stopping at the first matching id would miss the
    // rename. The fifth proves that the renamed entry has become the new basis for comparison.
    const Step steps[] = {
        {"the same entry again", {job}, false, "Lock change"},
        {"only an entry of another kind with its id", {sameIdOtherKind}, false, "Lock change"},
        {"the entry is gone", {}, false, "Lock change"},
        {"the entry renamed", {sameIdOtherKind, renamed}, true, "Lock change and key copy"},
        {"the renamed entry again", {renamed}, false, "Lock change and key copy"},
    };
    for (const Step& step : steps) {
        // Drawing again replaces the detail widget, so a changed pointer reveals it.
        CalendarEntryDetail* before = sheet->detail();
        feed->send(step.list);
        EXPECT_EQ(sheet->detail() != before, step.drawnAgain) << step.name;
        // When the entry disappears from the feed, the sheet keeps showing its last state instead
        // of going blank.
        EXPECT_EQ(sheet->detail()->titleText()->text(), step.title) << step.name;
    }
}

TEST_F(CalendarScreenTest, TheSheetFollowsAnEditAndTheLinkedClientAndLeadsToTheRecord) {
    seedEveryKind();
    CalendarRepo repo(deps());
    std::vector<CalendarEntry> first;
    {
        ListStream<CalendarEntry> s = repo.watchAllEvents();
        // Each delivery replaces the whole list, so the last one holds the complete picture.
        s.listen([&](const std::vector<CalendarEntry>& l) { first = l; });
        // Until the forecast source has delivered too.
        ASSERT_TRUE(test::waitUntil([&] { return first.size() == 6 + 12; }));
    }
    // Returns a copy, or a default entry with an empty id when nothing matches.
    auto entryOf = [&](const QString& id) {
        for (const CalendarEntry& e : first)
            if (e.id == id) return e;
        return CalendarEntry{};
    };
    QStringList opened;
    CalendarLinkedRecordRow::Deps linkDeps;
    linkDeps.repo = TodoRepo(deps());
    // The sheet starts from a copied entry but gets a stream of its own, through which later edits
    // reach it.
    auto* sheet = new CalendarSheet(
        entryOf("todo_t1"), repo.watchAllEvents(), [&](const CalendarEntry& e) { opened << calendarEntryRoute(e); },
        linkDeps);
    window->layout()->addWidget(sheet);
    sheet->show();
    ASSERT_TRUE(test::waitUntil([&] {
        settle(1);
        return linkedName(sheet->detail()) == "Ann Lee";
    }));
    EXPECT_EQ(sheet->detail()->titleText()->text(), "Call Ann");
    EXPECT_TRUE(sheet->detail()->rowLabels().contains("calendar.time"));
    EXPECT_EQ(sheet->detail()->infoBox(), nullptr);

    update("todos", "t1", {{"task", "Call Ann back"}});
    ASSERT_TRUE(test::waitUntil([&] {
        settle(1);
        return sheet->detail()->titleText()->text() == "Call Ann back";
    }));
    update("clients", "c1", {{"name", "Ann Smith"}});
    ASSERT_TRUE(test::waitUntil([&] {
        settle(1);
        return linkedName(sheet->detail()) == "Ann Smith";
    }));
    ASSERT_NE(sheet->detail()->viewDetailsButton(), nullptr);
    // The button acts on the release alone, so no press is sent before it. The point (5, 5) has to
    // lie inside the button.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(sheet->detail()->viewDetailsButton(), &press);
    // Comparing the whole list also proves that one click opens the record just once.
    EXPECT_EQ(opened, QStringList{"/todo/t1"});

    // A forecast: no status, no button, the info box.
    CalendarEntryDetail forecast(entryOf(forecastId(first)), [] {});
    EXPECT_NE(forecast.infoBox(), nullptr);
    EXPECT_EQ(forecast.viewDetailsButton(), nullptr);
    EXPECT_FALSE(forecast.rowLabels().contains("calendar.status"));
    EXPECT_FALSE(forecast.rowLabels().contains("calendar.time"));  // at midnight
    // A job: client and status rows, no linked record row.
    CalendarEntryDetail job(entryOf("job_j1"), [] {});
    EXPECT_TRUE(job.rowLabels().contains("calendar.client"));
    EXPECT_TRUE(job.rowLabels().contains("calendar.status"));
    // The job names its client as plain text and has no link to a record, so the client row
    // appears without the linked one.
    EXPECT_EQ(job.linkedRow(), nullptr);
}

}  // namespace
}  // namespace qw
