// The reports screen: period bounds on a fixed clock, the order of overlapping loads, silent
// reloads after table changes, the error state and its retry, the tour offered once, and the
// export actions' outcome toasts.
#include "features/reports/reports_screen.h"

#include "backend/network_errors.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/reports/report_block_rules.h"
#include "features/reports/report_blocks.h"
#include "support/time_zone_scope.h"
#include "support/wait_until.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QCoroTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qw {
namespace {

// Gives the local wall-clock time to the second in the zone in force; fractions are cut off, so
// the bounds test checks them apart.
QString stamp(const Instant& value) {
    return value.toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(ReportPeriods, BoundsOnAFixedClock) {
    // Comes first because Instant::local() reads the time zone: the cases below are built under
    // Berlin time, whose clock changes one of them needs.
    const test::TimeZoneScope zone("Europe/Berlin");
    const std::optional<ReportRange> noRange;
    // Neither end is at midnight, so a start that's kept and an end that's widened can be told
    // apart.
    const ReportRange chosen{Instant::local(2026, 2, 3, 10, 30), Instant::local(2026, 2, 9, 8, 0)};
    struct Case {
        const char* what;
        Instant now;
        QString name;
        std::optional<ReportRange> custom;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"today", Instant::local(2026, 3, 18, 14, 5), ReportPeriodName::today, noRange, "2026-03-18 00:00:00",
         "2026-03-18 23:59:59"},
        {"a Monday's week is the day itself", Instant::local(2026, 3, 16, 9), ReportPeriodName::thisWeek, noRange,
         "2026-03-16 00:00:00", "2026-03-16 23:59:59"},
        {"a Sunday's week starts six days before", Instant::local(2026, 3, 22, 18), ReportPeriodName::thisWeek, noRange,
         "2026-03-16 00:00:00", "2026-03-22 23:59:59"},
        // Clocks go back at 03:00 that morning: counting 24-hour steps back would land on Sunday 23:00.
        {"the autumn clock-change Sunday at 23:30", Instant::local(2026, 10, 25, 23, 30), ReportPeriodName::thisWeek,
         noRange, "2026-10-19 00:00:00", "2026-10-25 23:59:59"},
        {"January's last month is December", Instant::local(2026, 1, 15, 12), ReportPeriodName::lastMonth, noRange,
         "2025-12-01 00:00:00", "2025-12-31 23:59:59"},
        {"March's last month ends on the 28th", Instant::local(2026, 3, 31, 12), ReportPeriodName::lastMonth, noRange,
         "2026-02-01 00:00:00", "2026-02-28 23:59:59"},
        {"in a leap year on the 29th", Instant::local(2024, 3, 1, 0, 10), ReportPeriodName::lastMonth, noRange,
         "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
        {"this month runs past today", Instant::local(2026, 4, 2, 8), ReportPeriodName::thisMonth, noRange,
         "2026-04-01 00:00:00", "2026-04-30 23:59:59"},
        {"this year to 31 December", Instant::local(2026, 6, 1, 8), ReportPeriodName::thisYear, noRange,
         "2026-01-01 00:00:00", "2026-12-31 23:59:59"},
        {"a custom range keeps its start and widens its end", Instant::local(2026, 6, 1, 8), ReportPeriodName::custom,
         chosen, "2026-02-03 10:30:00", "2026-02-09 23:59:59"},
        {"custom without a range is this month", Instant::local(2026, 6, 1, 8), ReportPeriodName::custom, noRange,
         "2026-06-01 00:00:00", "2026-06-30 23:59:59"},
        {"an unknown name is this month", Instant::local(2026, 12, 9, 8), QStringLiteral("Fortnight"), noRange,
         "2026-12-01 00:00:00", "2026-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        const ReportRange r = reportPeriodRange(c.name, c.custom, c.now);
        EXPECT_EQ(stamp(r.start), QString::fromLatin1(c.start)) << c.what;
        EXPECT_EQ(stamp(r.end), QString::fromLatin1(c.end)) << c.what;
        // The end is the whole second: half a second later lies outside it.
        EXPECT_EQ(r.end.microsecond(), 0) << c.what;
    }
}

TEST(ReportPeriods, LabelsAndTheCustomChip) {
    EXPECT_EQ(reportPeriodLabel(ReportPeriodName::lastMonth), translate(QStringLiteral("reports.last_month")));
    // An unknown name is shown as it stands, although its bounds fall back to this month in the
    // test above.
    EXPECT_EQ(reportPeriodLabel(QStringLiteral("Fortnight")), QStringLiteral("Fortnight"));
    EXPECT_EQ(ReportPeriodSelector::chipLabel(ReportPeriodName::custom, std::nullopt),
              translate(QStringLiteral("reports.custom")));
    const ReportRange range{Instant::local(2026, 2, 3), Instant::local(2026, 2, 9, 23, 59, 59)};
    const QString days = ReportPeriodSelector::chipLabel(ReportPeriodName::custom, range);
    EXPECT_TRUE(days.contains(QStringLiteral(" - "))) << days.toStdString();
    EXPECT_NE(days, translate(QStringLiteral("reports.custom")));
}

// Only the revenue is set. Since load n answers with revenue n, the figure on screen tells which
// load it came from.
ReportData withRevenue(double revenue) {
    ReportData d;
    d.totalRevenue = revenue;
    return d;
}

class ReportsScreenTest : public test::UiFixture {
protected:
    void TearDown() override {
        // The order matters. The window is the screen's parent and a parent widget deletes its
        // children, so the screen, owned by a unique_ptr here, must go first. A toast isn't part
        // of the screen and would otherwise be seen by the next test.
        screen.reset();
        if (auto* toast = currentToastEntry()) toast->dismiss();
        UiFixture::TearDown();
    }
    // Loads answer after delays_[n] ms (in start order) with revenue n (1, 2, 3 ...), or fail
    // from the load numbered failFrom on.
    void make(QList<int> delays = {0}) {
        delays_ = std::move(delays);
        ReportsScreen::Deps deps;
        deps.compute = [this](Instant start, Instant) -> QCoro::Task<ReportData> {
            // The number is taken before any suspension, so overlapping loads each keep their own
            // even when they finish out of order.
            const int n = ++loads;
            starts << start;
            // Loads past the end of the list get no delay, so make() without arguments also serves
            // tests with many loads.
            const int delay = delays_.value(n - 1, 0);
            if (delay > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
            // Counted before the throws, so settled() also sees loads that fail.
            ++answered;
            // Both thresholds are read when the load answers, so a test can change them between
            // loads; zero switches one off. The two exception types lead to different messages: no
            // connection for this one, a general load error for the next.
            if (failFrom && n >= failFrom) throw NetworkException(QNetworkReply::HostNotFoundError, "offline", "x");
            if (failPlainFrom && n >= failPlainFrom) throw std::runtime_error("disk gone");
            co_return withRevenue(n);
        };
        // A database of its own, whose watch timers the test moves.
        database = std::make_unique<AppDatabase>(AppDatabaseOptions{folder.path()});
        // Set before the screen is built, so the watch's timers come from the manual source and
        // move only through advance().
        database->setTimerSource(&timers);
        deps.database = database.get();
        // Wednesday 18 March 2026 at noon: today starts on the 18th, last month on 1 February.
        deps.now = [] { return Instant::local(2026, 3, 18, 12); };
        deps.isTourActive = [this](const QString& id) {
            tourAsks << id;
            return false;
        };
        // Reads the member at each call, so a test can go offline after the screen exists.
        deps.online = [this] { return online; };
        deps.exportExcel = [this](ReportExportRequest request) -> QCoro::Task<FileExportResult> {
            ++exports;
            lastRequest = request;
            // The short wait keeps an export in progress long enough for a second tap to arrive.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (exportThrows) throw std::runtime_error("disk full");
            co_return exportResult;
        };
        deps.exportPdf = deps.exportExcel;
        deps.pickRange = [this](QWidget*, std::optional<ReportRange> initial,
                                Instant) -> QCoro::Task<std::optional<ReportRange>> {
            // Keeps what the screen offered as the starting range and answers at once; an empty
            // picked plays a dismissed picker.
            offeredRange = initial;
            co_return picked;
        };
        screen = std::make_unique<ReportsScreen>(deps, window.get());
        screen->resize(900, 800);
        screen->show();
    }
    double shownRevenue() const { return reportReal(screen->figures(), "totalRevenue"); }
    QString toastText() const {
        auto* toast = currentToastEntry();
        return toast ? toast->message() : QString();
    }
    // Waits for exactly n answers, failures included. answered goes up before the screen gets the
    // result, so the extra event rounds let it take in the figures or the error before the test
    // looks.
    bool settled(int n) {
        const bool ok = test::waitUntil([&] { return answered == n; });
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return ok;
    }

    // Tells the screen's watch that these tables were written.
    void written(const QSet<QString>& tables) {
        database->notifyTablesUpdated(tables);
        deliver();
    }
    void advance(int ms) {
        timers.advance(std::chrono::milliseconds(ms));
        deliver();
    }
    static void deliver() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so timers and folder, declared before the database,
    // outlive it.
    ManualTimerSource timers;
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<ReportsScreen> screen;
    QList<int> delays_;
    // Period start of each load, in start order: starts[n - 1] belongs to load n.
    QList<Instant> starts;
    QStringList tourAsks;
    int loads = 0;
    int answered = 0;
    int failFrom = 0;
    int failPlainFrom = 0;
    bool online = true;
    int exports = 0;
    bool exportThrows = false;
    FileExportResult exportResult = FileExportResult::saved;
    ReportExportRequest lastRequest;
    std::optional<ReportRange> picked;
    std::optional<ReportRange> offeredRange;
};

TEST_F(ReportsScreenTest, TheLaterPeriodWinsWhenTheEarlierLoadFinishesLast) {
    // Load 1 opens the screen, load 2 takes 80 ms and load 3 takes 5, so the older request comes
    // back last.
    make({0, 80, 5});
    ASSERT_TRUE(settled(1));
    EXPECT_FALSE(screen->loading());
    screen->selectPeriod(ReportPeriodName::lastMonth);  // answers after 80 ms
    screen->selectPeriod(ReportPeriodName::today);      // answers after 5 ms
    // Waiting for all three matters: by then the 80 ms answer has arrived and had its chance to
    // replace revenue 3.
    ASSERT_TRUE(settled(3));
    EXPECT_EQ(shownRevenue(), 3);
    EXPECT_EQ(stamp(starts[1]), QStringLiteral("2026-02-01 00:00:00"));
    EXPECT_EQ(stamp(starts[2]), QStringLiteral("2026-03-18 00:00:00"));
    EXPECT_FALSE(screen->findChild<ReportLoadingPlaceholder*>());
    EXPECT_TRUE(screen->findChild<ReportBody*>());
}

TEST_F(ReportsScreenTest, ASilentReloadThatFailsKeepsTheFiguresAndShowsNoError) {
    make();
    ASSERT_TRUE(settled(1));
    ASSERT_EQ(shownRevenue(), 1);
    failPlainFrom = 2;
    // true makes the reload silent; the failure of load 2 must leave revenue 1 in place.
    screen->reload(true);
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(shownRevenue(), 1);
    EXPECT_FALSE(screen->errorText());
    EXPECT_TRUE(screen->findChild<ReportBody*>());
    // A loud load that fails later shows the error over the held figures, and a success clears it.
    screen->selectPeriod(ReportPeriodName::thisYear);
    ASSERT_TRUE(settled(3));
    ASSERT_TRUE(screen->errorText());
    EXPECT_EQ(*screen->errorText(), translate(QStringLiteral("common.data_load_error")));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("reportsError")));
    EXPECT_EQ(shownRevenue(), 1);
    failPlainFrom = 0;
    screen->selectPeriod(ReportPeriodName::thisMonth);
    ASSERT_TRUE(settled(4));
    EXPECT_FALSE(screen->errorText());
    EXPECT_EQ(shownRevenue(), 4);
}

TEST_F(ReportsScreenTest, AFailedFirstLoadShowsTheErrorItsRetryIsLoudAndTheTourIsOfferedOnce) {
    failFrom = 1;
    make({0, 0});
    ASSERT_TRUE(settled(1));
    ASSERT_TRUE(screen->errorText());
    EXPECT_EQ(*screen->errorText(), translate(QStringLiteral("errors.no_connection")));
    EXPECT_FALSE(screen->loading());
    EXPECT_FALSE(screen->findChild<ReportLoadingPlaceholder*>());
    auto* retry = screen->findChild<QWidget*>(QStringLiteral("reportsRetry"));
    ASSERT_TRUE(retry);
    // The period chips stay above the error.
    EXPECT_TRUE(screen->findChild<ReportPeriodSelector*>());
    failFrom = 0;
    // The retry fails with the other kind of error. The changed text proves both that the click
    // started a load and that it was a loud one, since a silent failure would not replace the
    // message.
    failPlainFrom = 2;
    test::mouseClick(retry);
    ASSERT_TRUE(settled(2));
    ASSERT_TRUE(screen->errorText());
    EXPECT_EQ(*screen->errorText(), translate(QStringLiteral("common.data_load_error")));
    ASSERT_TRUE(test::waitUntil([&] { return screen->tourRequested(); }));
    // More event rounds give a second request time to show up before the list is compared with a
    // single entry.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(tourAsks, QStringList{QStringLiteral("reports")});
}

TEST_F(ReportsScreenTest, AFailedLoadLogsItsMessageKeyWithTheCause) {
    QStringList lines;
    // The sink refers to a local list, so it's taken out again before the first ASSERT, which
    // could leave the test early. The result of settled() waits in done for the same reason.
    log::setSink([&lines](const QString& line) { lines << line; });
    failPlainFrom = 1;
    make();
    const bool done = settled(1);
    log::setSink({});
    ASSERT_TRUE(done);
    ASSERT_TRUE(screen->errorText());
    // The log names the message key, whatever language the user reads it in.
    EXPECT_TRUE(lines.contains(QStringLiteral("[Hata] common.data_load_error: disk gone")))
        << lines.join(u'\n').toStdString();
}

TEST_F(ReportsScreenTest, ALanguageChangeRedrawsTheTitleAndThePeriodChips) {
    // Sets English now and resets the language on the way out, also when an ASSERT ends the test.
    // It's created before make(), so the screen is first drawn in English.
    struct EnglishAfter {
        EnglishAfter() { Translations::instance().setLanguage(QStringLiteral("en")); }
        ~EnglishAfter() { Translations::instance().reset(); }
    } english;
    make();
    ASSERT_TRUE(settled(1));
    const QString englishYear = translate(QStringLiteral("reports.this_year"));
    // Collects the labels anew at each call, because a redraw may replace the widgets and old
    // pointers would be stale.
    const auto shownTexts = [this] {
        QStringList texts;
        for (const auto* text : screen->findChildren<AppText*>()) texts << text->text();
        return texts;
    };
    ASSERT_TRUE(shownTexts().contains(englishYear));
    Translations::instance().setLanguage(QStringLiteral("de"));
    deliver();
    const QString germanYear = translate(QStringLiteral("reports.this_year"));
    ASSERT_NE(germanYear, englishYear);
    EXPECT_TRUE(shownTexts().contains(germanYear));
    EXPECT_FALSE(shownTexts().contains(englishYear));
    EXPECT_EQ(screen->titleText()->text(), translate(QStringLiteral("menu.reports")));
}

TEST_F(ReportsScreenTest, ClosingDuringALoadDropsItsResult) {
    make({40});
    // The load is still in its 40 ms wait here. settled(1) then lets it answer, so the empty
    // figures show that a late result was dropped and not merely outstanding.
    screen->closeScreen();
    ASSERT_TRUE(settled(1));
    EXPECT_TRUE(screen->figures().empty());
    EXPECT_TRUE(tourAsks.isEmpty());
}

TEST_F(ReportsScreenTest, TwoWritesWithinTheDebounceGiveOneSilentReload) {
    make();
    ASSERT_TRUE(settled(1));
    failPlainFrom = 3;  // the second reload fails; being silent it shows nothing
    written({QStringLiteral("jobs")});
    advance(500);
    written({QStringLiteral("jobs"), QStringLiteral("user_settings_cache")});
    // The second write came 500 ms after the first and starts the 800 ms anew. Counting from the
    // first, the load would have begun 300 ms into this step; it must begin only with the last
    // millisecond below.
    advance(799);
    EXPECT_EQ(loads, 1);
    advance(1);
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(shownRevenue(), 2);
    written({QStringLiteral("todos")});  // not a table the report reads
    advance(2000);
    EXPECT_EQ(loads, 2);
    // Load 3 fails by failPlainFrom, so revenue 2 stays on show.
    written({QStringLiteral("inbound_orders")});
    advance(800);
    ASSERT_TRUE(settled(3));
    EXPECT_EQ(shownRevenue(), 2);
    EXPECT_FALSE(screen->errorText());
    // A closed screen's watch is cancelled: a write pending at the close reloads nothing.
    written({QStringLiteral("clients")});
    screen->closeScreen();
    advance(800);
    EXPECT_EQ(loads, 3);
}

TEST_F(ReportsScreenTest, APickedRangeLoadsItsDaysAndAPresetPeriodForgetsIt) {
    make({0, 0, 0, 0});
    ASSERT_TRUE(settled(1));
    // A dismissed picker changes nothing and loads nothing.
    auto dismissed = screen->pickCustomPeriod();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(screen->selectedPeriod(), ReportPeriodName::thisMonth);

    picked = ReportRange{Instant::local(2026, 1, 5, 9, 30), Instant::local(2026, 1, 20, 8)};
    auto picking = screen->pickCustomPeriod();
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(screen->selectedPeriod(), ReportPeriodName::custom);
    // The start keeps its time of day and the end is widened to the last second of its day; the
    // label shows the days alone.
    EXPECT_EQ(stamp(starts[1]), QStringLiteral("2026-01-05 09:30:00"));
    EXPECT_EQ(stamp(screen->periodRange().end), QStringLiteral("2026-01-20 23:59:59"));
    EXPECT_EQ(screen->periodRangeLabel(),
              formatShortDate(Instant::local(2026, 1, 5)) + " - " + formatShortDate(Instant::local(2026, 1, 20)));
    // The picker opens on the range in force.
    auto again = screen->pickCustomPeriod();
    // picked is unchanged, so this loads the same range a second time, as load 3.
    ASSERT_TRUE(settled(3));
    ASSERT_TRUE(offeredRange);
    EXPECT_EQ(stamp(offeredRange->start), QStringLiteral("2026-01-05 09:30:00"));

    screen->selectPeriod(ReportPeriodName::today);
    ASSERT_TRUE(settled(4));
    EXPECT_FALSE(screen->customRange());
    EXPECT_EQ(stamp(starts[3]), QStringLiteral("2026-03-18 00:00:00"));
    EXPECT_EQ(screen->periodDisplayName(), translate(QStringLiteral("reports.today")));
}

TEST_F(ReportsScreenTest, ExportOutcomes) {
    struct Case {
        const char* what;
        bool online;
        FileExportResult result;
        bool throws;
        int exports;
        QString toast;
    };
    const Case cases[] = {
        {"a written file", true, FileExportResult::saved, false, 1,
         translate(QStringLiteral("reports.export_excel_success"))},
        // A closed dialog wrote nothing: no success toast.
        {"a cancelled dialog", true, FileExportResult::cancelled, false, 1, QString()},
        {"a failure", true, FileExportResult::saved, true, 1, translate(QStringLiteral("reports.export_error"))},
        {"offline", false, FileExportResult::saved, false, 0, translate(QStringLiteral("reports.export_offline"))},
    };
    make();
    ASSERT_TRUE(settled(1));
    for (const Case& c : cases) {
        // A toast left from the case before would be read as this one's.
        if (auto* toast = currentToastEntry()) toast->dismiss();
        online = c.online;
        exportResult = c.result;
        exportThrows = c.throws;
        exports = 0;
        // Both calls are made before the event loop turns, so the first is still in its 5 ms wait
        // when the second comes, and exports must stay at 1. Offline, neither reaches the exporter
        // and it stays at 0.
        auto first = screen->exportExcel();
        auto second = screen->exportExcel();  // a second tap while the first runs is ignored
        ASSERT_TRUE(test::waitUntil([&] { return !screen->exporting(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(exports, c.exports) << c.what;
        EXPECT_EQ(toastText(), c.toast) << c.what;
    }
    // This is the request of the failing case, the last one to reach the exporter, as the offline
    // case doesn't call it. Exporting loads nothing, so the figures are still those of load 1.
    EXPECT_EQ(lastRequest.periodLabel, translate(QStringLiteral("reports.this_month")));
    EXPECT_EQ(reportReal(lastRequest.figures, "totalRevenue"), 1);
}

}  // namespace
}  // namespace qw
