// The jobs list screen offscreen over the real tables: the card rules, the filters and the two
// counts they drive (refunded jobs never listed, "COMPLETED" not open, the to day counted
// whole), the search timer, the status chips, the route's q, client and "create", and the tour.
#include "core/timer.h"
#include "core/translations.h"
#include "features/jobs/jobs_screen.h"
#include "features/lists/job_row_card.h"
#include "features/lists/list_count.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/record_list_view.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/job_status.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/tile_pieces.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/style/palette.h"
#include "vehicle_ui_fixture.h"

#include <QCoroSignal>
#include <QLineEdit>

namespace qw {
namespace {

using namespace synctest;

QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

JobsScreen::Route routeOf(std::optional<QString> action, std::optional<QString> q = {},
                          std::optional<QString> client = {}) {
    JobsScreen::Route r;
    r.action = std::move(action);
    r.search = std::move(q);
    r.client = std::move(client);
    return r;
}

// The date filter as the screen shows it: its chip and, while a range is held, its clear button.
OptionChip* dateChipOf(const QWidget* screen) { return screen->findChild<ListDateChip*>()->chip(); }
IconButtonBox* dateClearButtonOf(const QWidget* screen) { return screen->findChild<ListDateChip*>()->clearButton(); }

Job jobWith(std::function<void(Job&)> change) {
    Job j;
    j.id = QStringLiteral("j1");
    j.title = QStringLiteral("Door");
    j.status = QStringLiteral("ACTIVE");
    j.clientName = QStringLiteral("Ada");
    change(j);
    return j;
}

TEST(JobRowCardRules, BadgeDateAccentAndPlace) {
    const QDate today(2026, 5, 10);
    const Instant yesterday = Instant::local(2026, 5, 9, 15, 0);
    const Instant todayNoon = Instant::local(2026, 5, 10, 12, 0);
    struct Case {
        const char* name;
        std::function<void(Job&)> change;
        const char* badgeKey;  // null: the status label
        bool overdue;
        QString date;  // "" : the short date of the scheduled day
        QString place;
        QString placeIcon;
    };
    const Case cases[] = {
        {"refunded with nothing left",
         [&](Job& j) { j.refundedAt = yesterday, j.price = 0, j.scheduledDate = yesterday; }, "jobs.refunded_badge",
         true, "", "", ""},
        {"refunded in part", [&](Job& j) { j.refundedAt = yesterday, j.price = 5, j.scheduledDate = yesterday; },
         "jobs.refunded_partially", true, "", "", ""},
        {"active from yesterday", [&](Job& j) { j.scheduledDate = yesterday; }, "jobs.overdue", true, "", "", ""},
        {"done from yesterday", [&](Job& j) { j.status = "DONE", j.scheduledDate = yesterday; }, nullptr, false, "", "",
         ""},
        {"cancelled from yesterday", [&](Job& j) { j.status = "cancel", j.scheduledDate = yesterday; }, nullptr, false,
         "", "", ""},
        {"done today, completed yesterday",
         [&](Job& j) { j.status = "DONE", j.scheduledDate = todayNoon, j.completedDate = yesterday; }, nullptr, false,
         enText("jobs.today"), "", ""},
        {"no date", [&](Job&) {}, nullptr, false, enText("common.no_date"), "", ""},
        {"vehicle reading null falls to the property",
         [&](Job& j) { j.vehicleInfo = " NuLl ", j.propertyInfo = "Main St 4"; }, nullptr, false,
         enText("common.no_date"), "Main St 4", "apartment"},
        {"blank vehicle, no property", [&](Job& j) { j.vehicleInfo = "   "; }, nullptr, false, enText("common.no_date"),
         "", ""},
        {"vehicle first", [&](Job& j) { j.vehicleInfo = "Ford Focus", j.propertyInfo = "Main St 4"; }, nullptr, false,
         enText("common.no_date"), "Ford Focus", "directions_car"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Job job = jobWith(c.change);
        const JobRowCardFacts f = jobRowCardFacts(job, today);
        EXPECT_EQ(f.badgeText, c.badgeKey ? enText(c.badgeKey) : jobStatusLabel(job.status));
        EXPECT_EQ(f.overdue, c.overdue);
        EXPECT_EQ(f.emphasis, c.overdue);
        const bool overdueBadge = c.badgeKey && QByteArray(c.badgeKey) == "jobs.overdue";
        EXPECT_EQ(f.accent, c.overdue ? Palette::danger() : jobStatusColor(job.status));
        if (overdueBadge) {
            EXPECT_EQ(f.badgeColor, Palette::danger());
        }
        EXPECT_EQ(f.dateText, c.date.isEmpty() ? formatShortDate(job.scheduledDate->toLocal()) : c.date);
        EXPECT_EQ(f.placeText, c.place);
        EXPECT_EQ(f.placeIcon, c.placeIcon);
    }
    // A refund's badge is amber; an empty client reads "No client".
    EXPECT_EQ(jobRowCardFacts(jobWith([&](Job& j) { j.refundedAt = yesterday; }), today).badgeColor,
              Palette::warning());
    EXPECT_EQ(jobRowCardFacts(jobWith([](Job& j) { j.clientName.clear(); }), today).clientText,
              enText("jobs.no_client"));
    EXPECT_TRUE(jobRowCardFacts(jobWith([&](Job& j) { j.scheduledDate = todayNoon; }), today).scheduledToday);
}

TEST(JobRowCardRules, SlimCardAndCompactTile) {
    struct Case {
        std::optional<QString> unit;
        bool asked;
        bool badge;
    };
    for (const Case& c : {Case{QStringLiteral("2B"), true, true}, Case{QStringLiteral(""), true, false},
                          Case{QStringLiteral("2B"), false, false}, Case{std::nullopt, true, false}}) {
        JobListCard card(jobWith([&](Job& j) { j.unit = c.unit; }), {}, c.asked);
        EXPECT_EQ(card.unitBadge() != nullptr, c.badge);
    }
    struct Lines {
        const char* title;
        const char* client;
        QString main;
        QString second;
    };
    for (const Lines& c :
         {Lines{"", "Ada", "Ada", ""}, Lines{"Door", "Ada", "Door", "Ada"}, Lines{"Door", "", "Door", ""}}) {
        const CompactJobLines lines = compactJobLines(QString::fromLatin1(c.title), QString::fromLatin1(c.client));
        EXPECT_EQ(lines.main, c.main);
        EXPECT_EQ(lines.second, c.second);
    }
    EXPECT_EQ(jobsOpenCountNote(0), "");
    EXPECT_EQ(jobsOpenCountNote(3), "3 " + enText("jobs.status_pending") + "/" + enText("jobs.status_active"));
}

class JobsScreenTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        state = std::make_unique<JobsListState>();
        searchFocused(jobsListBodyConfig()).set(false);
    }
    JobRepo jobRepo() {
        JobRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    JobsScreen::Deps deps() {
        JobsScreen::Deps d;
        d.body.repo = jobRepo();
        d.body.state = state.get();
        d.body.provider = &provider;
        d.body.openDetail = [this](const QString& id) { events << "open " + id; };
        d.go = [this](const QString& location) { events << "go " + location; };
        d.openAddJob = [this]() -> QCoro::Task<void> {
            events << "form opened";
            QObject* page = openPage.get();
            co_await qCoro(page, &QObject::objectNameChanged);
            events << "form closed";
        };
        d.isTourActive = [](const QString&) { return true; };
        d.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()>, std::function<void()>) {
            events << QStringLiteral("tour with %1 steps").arg(steps.size());
            tourSteps = steps;
        };
        d.prefetchDetached = [this] { events << "prefetch"; };
        d.timers = &timers;
        return d;
    }
    JobsScreen* open(JobsScreen::Route route = {}) {
        auto* screen = new JobsScreen(std::move(route), deps());
        layout->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    void waitLoaded(JobsScreen* s) {
        EXPECT_TRUE(waitUntil([&] {
            const auto* c = s->listBody()->member();
            return c && !c->state().loading;
        }));
        settle();
    }
    void addJob(const QString& id, const QString& status, const QString& scheduled, const QString& extraColumn = {},
                const SqlValue& extra = SqlValue()) {
        exec(QStringLiteral("INSERT INTO jobs (id, user_id, title, status, scheduled_date, updated_at") +
                 (extraColumn.isEmpty() ? QString() : QStringLiteral(", ") + extraColumn) +
                 QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?") + (extraColumn.isEmpty() ? QString() : ", ?") + ")",
             extraColumn.isEmpty()
                 ? SqlParams{id, userId, QStringLiteral("Job ") + id, status, scheduled, nowUtcIso()}
                 : SqlParams{id, userId, QStringLiteral("Job ") + id, status, scheduled, nowUtcIso(), extra});
    }
    QStringList shownIds(JobsScreen* s) {
        QStringList ids = s->listBody()->view()->shownIds();
        ids.sort();
        return ids;
    }
    bool countsAre(JobsScreen* s, qint64 total, qint64 open) {
        return waitUntil([&] {
            return s->listBody()->totalCount()->count() == total && s->listBody()->openCount()->count() == open;
        });
    }
    void closePage() { openPage->setObjectName(QString::number(++closings)); }

    std::unique_ptr<JobsListState> state;
    ListProvider<lists::JobListQuery, Job> provider{
        [this](const lists::JobListQuery& q) { return jobsListController(q, jobRepo()); }};
    ManualTimerSource timers;
    std::unique_ptr<QObject> openPage = std::make_unique<QObject>();
    int closings = 0;
    QStringList events;
    QList<TourStep> tourSteps;
};

TEST_F(JobsScreenTest, RefundedJobsStayOutAndCompletedCountsButIsNotOpen) {
    const QString day = toUtcIsoOrNull(Instant::local(2026, 5, 4, 10, 0)).value();
    addJob("p1", "PENDING", day);
    addJob("a1", "ACTIVE", day);
    addJob("c1", "COMPLETED", day);
    addJob("d1", "DONE", day);
    addJob("x1", "CANCEL", day);
    addJob("r1", "PENDING", day, "refunded_at", nowUtcIso());
    JobsScreen* s = open();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"a1", "c1", "d1", "p1", "x1"}));
    ASSERT_TRUE(countsAre(s, 5, 2));
    ListCountCard* card = s->listBody()->countCard();
    ASSERT_TRUE(waitUntil([&] { return card->shownCount() == 5; }));
    EXPECT_EQ(card->text(), enText("common.jobs") + ": 5");
    EXPECT_EQ(card->note(), jobsOpenCountNote(2));

    // The refunded one stays out whatever the status filter.
    test::mouseClick(s->statusChips()[1]);  // PENDING
    waitLoaded(s);
    EXPECT_EQ(state->value().status, "PENDING");
    EXPECT_EQ(shownIds(s), QStringList({"p1"}));
    ASSERT_TRUE(countsAre(s, 1, 1));

    // Only closed jobs: the total without the amber note.
    test::mouseClick(s->statusChips()[3]);  // DONE
    waitLoaded(s);
    ASSERT_TRUE(countsAre(s, 1, 0));
    EXPECT_TRUE(waitUntil([&] { return card->note().isEmpty(); }));

    // Tapping the chosen chip changes nothing.
    int changes = 0;
    QObject::connect(state.get(), &ListStateBase::changed, [&] { ++changes; });
    test::mouseClick(s->statusChips()[3]);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(s->statusChips()[3]->selected());
    EXPECT_FALSE(s->statusChips()[0]->selected());
    // The chips take the status filter's look: 15 % tint on the surface colour, a 200 ms change.
    for (OptionChip* chip : s->statusChips()) {
        EXPECT_EQ(chip->choiceStyle().fill, 0.15);
        EXPECT_EQ(chip->choiceStyle().fadeMs, 200);
        EXPECT_EQ(chip->choiceStyle().restFill(), Palette::surface());
    }
}

TEST_F(JobsScreenTest, TheChosenToDayCountsWholeAndTheChipShowsTheRange) {
    addJob("in", "PENDING", toUtcIsoOrNull(Instant::local(2026, 5, 5, 18, 30)).value());
    addJob("out", "PENDING", toUtcIsoOrNull(Instant::local(2026, 5, 6, 0, 10)).value());
    addJob("before", "PENDING", toUtcIsoOrNull(Instant::local(2026, 5, 2, 23, 59)).value());
    std::optional<DateRange> offered;
    JobsScreen::Deps d = deps();
    d.pickRange = [&](QWidget*, QDate first, std::optional<DateRange> initial,
                      QDate) -> QCoro::Task<std::optional<DateRange>> {
        EXPECT_EQ(first, QDate(2020, 1, 1));
        offered = initial;
        co_return DateRange{QDate(2026, 5, 3), QDate(2026, 5, 5)};
    };
    auto* s = new JobsScreen({}, d);
    layout->addWidget(s);
    s->show();
    settle();
    EXPECT_EQ(dateChipOf(s)->label(), enText("jobs.date_filter"));
    EXPECT_EQ(dateChipOf(s)->icon(), "calendar_today");
    EXPECT_EQ(dateClearButtonOf(s), nullptr);
    await(s->pickJobsDateRange());
    settle();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"in"}));
    ASSERT_TRUE(countsAre(s, 1, 1));
    EXPECT_EQ(dateChipOf(s)->label(), formatShortDate(Instant::local(2026, 5, 3)) + QStringLiteral(" \u2013 ") +
                                          formatShortDate(Instant::local(2026, 5, 5)));
    EXPECT_TRUE(dateChipOf(s)->selected());
    EXPECT_EQ(dateChipOf(s)->choiceStyle().fill, 0.10);
    EXPECT_EQ(dateChipOf(s)->icon(), "calendar_today") << "the rebuilt chip keeps its icon";
    ASSERT_NE(dateClearButtonOf(s), nullptr);

    // The held range is offered again; the clear button drops both ends.
    await(s->pickJobsDateRange());
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->start, QDate(2026, 5, 3));
    s->clearDateRange();
    settle();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s).size(), 3);
    EXPECT_EQ(dateChipOf(s)->label(), enText("jobs.date_filter"));
    delete s;
}

TEST_F(JobsScreenTest, TypingSearchesOnceAfterThePauseAndClearingAtOnce) {
    addJob("a1", "PENDING", nowUtcIso());
    JobsScreen* s = open();
    waitLoaded(s);
    int changes = 0;
    QObject::connect(state.get(), &ListStateBase::changed, [&] { ++changes; });
    for (const char* text : {"a", "ab", "abc"}) {
        s->searchField()->input()->setText(QString::fromLatin1(text));
        timers.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(changes, 0);
    timers.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state->value().searchText, "abc");

    s->searchField()->input()->setText("abcd");
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(state->value().searchText, "");
    EXPECT_EQ(changes, 2);
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(changes, 2);
}

TEST_F(JobsScreenTest, RouteInputsPrefetchAndTheTourOnce) {
    struct Case {
        const char* name;
        JobsScreen::Route route;
        QStringList before;
        QStringList after;
    };
    const QString tour = QStringLiteral("tour with 7 steps");
    const Case cases[] = {
        {"q searches and starts one prefetch", routeOf(std::nullopt, QStringLiteral("Ada")), {"prefetch", tour}, {}},
        {"no q, no prefetch", {}, {tour}, {}},
        {"create opens the form, the tour after it",
         routeOf(QStringLiteral("create")),
         {"form opened"},
         {"form closed", tour}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        state = std::make_unique<JobsListState>();
        JobsScreen* s = open(c.route);
        EXPECT_EQ(events, c.before);
        EXPECT_EQ(state->value().searchText, c.route.search.value_or(QString()));
        EXPECT_EQ(s->searchField()->text(), c.route.search.value_or(QString()));
        closePage();
        settle();
        EXPECT_EQ(events, c.before + c.after);
        delete s;
    }
    // The client of the route narrows the list and the counts.
    addJob("mine", "PENDING", nowUtcIso(), "client_id", QStringLiteral("c-1"));
    addJob("other", "PENDING", nowUtcIso());
    state = std::make_unique<JobsListState>();
    JobsScreen* s = open(routeOf(std::nullopt, std::nullopt, QStringLiteral("c-1")));
    waitLoaded(s);
    EXPECT_EQ(state->value().clientId, QStringLiteral("c-1"));
    EXPECT_EQ(shownIds(s), QStringList({"mine"}));
    ASSERT_TRUE(countsAre(s, 1, 1));
    // Every step but the intro points at a part that is on screen.
    ASSERT_EQ(tourSteps.size(), 7);
    for (const TourStep& step : tourSteps) {
        if (step.intro) continue;
        EXPECT_TRUE(isTourStepShowable(s, step)) << step.key.toStdString();
        EXPECT_NE(enText(step.bodyKey.toLatin1().constData()), step.bodyKey);
    }
}

}  // namespace
}  // namespace qw
