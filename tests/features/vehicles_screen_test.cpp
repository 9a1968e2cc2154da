// The vehicles list screen offscreen over the real tables: the make chips from the user's list,
// the filter and count they drive, the search timer, what focusing the search folds away, the
// route's q and "create", when the tour starts and how it ends, and the long-press delete with
// its refusal.
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/list_count.h"
#include "features/lists/record_list_view.h"
#include "features/onboarding/tour_runner.h"
#include "features/vehicle_keys/vehicle_cards.h"
#include "features/vehicles/vehicles_screen.h"
#include "settings/settings_service.h"
#include "ui/date_choices.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "vehicle_ui_fixture.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QTest>

namespace qw {
namespace {

using namespace synctest;

// Most tests here build a real VehiclesScreen whose outward calls are lambdas that append text to
// string lists, so a test reads the order of forms, tours and questions as plain strings. Data
// goes in as SQL rows or delivered settings, passes through the list provider to the list body,
// and is read back through the screen's accessors. The filter values live outside the screen in
// state, so a test can prepare them before opening and look at them afterwards. Three things move
// separately: the fixture's clock drives fades, the manual timers drive the search delay, and
// database results have to be waited for.
QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

// With the All chip in front these ten keys give 11 chips, Toyota at index 1 and Honda at index 2.
// The tests that click chips by index depend on this order.
const QStringList kDefaultMakes = {"common_actions.make_toyota",  "common_actions.make_honda",
                                   "common_actions.make_ford",    "common_actions.make_chevrolet",
                                   "common_actions.make_bmw",     "common_actions.make_mercedes",
                                   "common_actions.make_audi",    "common_actions.make_nissan",
                                   "common_actions.make_hyundai", "common_actions.make_kia"};

TEST(VehicleListPieces, ChipsAndFilters) {
    // No list, no chips; the built-in makes are translated, the user's own words kept.
    EXPECT_TRUE(vehicleMakeChips({}).isEmpty());
    const QList<VehicleMakeChip> chips = vehicleMakeChips({"common_actions.make_toyota", "Lada"});
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0].label, enText("common.all"));
    // All carries nullopt rather than an empty string, so choosing it clears the make filter.
    EXPECT_EQ(chips[0].choice, std::nullopt);
    EXPECT_EQ(chips[1].label, "Toyota");
    // The choice is the translated word, not the key, because it is matched against the make text
    // stored in the vehicle rows.
    EXPECT_EQ(chips[1].choice, QStringLiteral("Toyota"));
    EXPECT_EQ(chips[2].label, "Lada");
    EXPECT_EQ(vehicleMakeChips(kDefaultMakes).size(), 11);

    // What the screen holds goes in; the search and make the query should apply come out, with
    // nullopt meaning that no such condition is applied.
    struct Case {
        VehiclesListValues values;
        std::optional<QString> search;
        std::optional<QString> make;
    };
    const Case cases[] = {
        {{"", std::nullopt, VehicleSort::recent}, std::nullopt, std::nullopt},
        {{"   ", QStringLiteral(""), VehicleSort::nameAz}, std::nullopt, std::nullopt},  // empty make: none
        {{"ab", QStringLiteral("Ford"), VehicleSort::nameZa}, QStringLiteral("ab"), QStringLiteral("Ford")},
    };
    for (const Case& c : cases) {
        const lists::VehicleListFilter q = vehicleListFilter(c.values);
        // The search is compared after searchTextOf, so three blanks count as no search. The make
        // is compared as the filter holds it, so an empty make must already have become nullopt
        // there.
        EXPECT_EQ(searchTextOf(q.searchText), c.search);
        EXPECT_EQ(q.make, c.make);
        EXPECT_EQ(q.sort, c.values.sort);
    }
}

// Owns all that the screen's dependencies point into. The lambdas capture this, so these members
// have to outlive any screen that may still call them.
class VehiclesScreenTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        state = std::make_unique<VehiclesListState>();
        // The focus flag is looked up by list config rather than through a screen, so a test that
        // focused the search could otherwise leave the next one starting with its chips folded.
        searchFocused(vehiclesListBodyConfig()).set(false);
    }
    void TearDown() override {
        // A toast may still be up when a test ends, so it is dismissed before the base fixture
        // takes its own objects down.
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        VehicleUiTest::TearDown();
    }
    VehiclesScreen::Deps deps() {
        VehiclesScreen::Deps d;
        d.body.repo = repo();
        // A raw pointer: the fixture keeps ownership, and replacing state while a screen is open
        // would leave that screen with a dangling one.
        d.body.state = state.get();
        d.body.provider = &provider;
        d.body.openDetail = [this](const QString& id) { opened << id; };
        // Answers yes every time, so a delete goes straight on to its result. The question is kept
        // as one string, for example "vehicles.delete_title: Ford Focus".
        d.body.confirmDelete = [this](QWidget*, DeleteConfirmation c) -> QCoro::Task<bool> {
            asked << c.titleKey + ": " + c.argument;
            co_return true;
        };
        d.go = [this](const QString& location) { went << location; };
        // Acts as a form that stays open: the coroutine suspends until closePage() renames
        // openPage, and only then records the closing and returns to the screen.
        d.openAddForm = [this]() -> QCoro::Task<void> {
            events << "form opened";
            QObject* page = openPage.get();
            co_await qCoro(page, &QObject::objectNameChanged);
            events << "form closed";
        };
        d.addVehicleScreen = [] { return new QWidget; };
        // Delivers the current makes before returning, so the chips exist as soon as the screen
        // does. The callback is kept for a later change of the setting; there is no feed to own,
        // hence the null.
        d.watchMakes = [this](std::function<void(const QStringList&)> onMakes) -> std::unique_ptr<SettingFeed> {
            deliverMakes = onMakes;
            onMakes(makes);
            return nullptr;
        };
        d.isTourActive = [this](const QString&) { return tourActive; };
        // Only records the tour and keeps its two endings. The tour stays unfinished until a test
        // calls finish or skip.
        d.runTour = [this](QWidget* screen, QList<TourStep> steps, std::function<void()> onFinish,
                           std::function<void()> onSkip) {
            events << QStringLiteral("tour with %1 steps").arg(steps.size());
            tourScreen = screen;
            tourSteps = steps;
            finish = std::move(onFinish);
            skip = std::move(onSkip);
        };
        d.finishTour = [this](QPointer<QWidget>, bool completed, std::function<QWidget*()> add) -> QCoro::Task<void> {
            // The suffix shows whether the screen passed a callback for the add tour, so a
            // completed tour with one reads "completed with the add tour".
            events << QString::fromLatin1(completed ? "completed" : "skipped") +
                          QString::fromLatin1(add ? " with the add tour" : "");
            co_return;
        };
        d.timers = &timers;
        d.askKeyHelperVehicle = [this](QWidget*) -> QCoro::Task<std::optional<KeyHelperVehicle>> {
            events << "helper sheet";
            // A nullopt helperAnswer plays a sheet that was closed without choosing a vehicle.
            co_return helperAnswer;
        };
        d.openKeyHelper = [this](const KeyHelperVehicle& v) {
            events << QStringLiteral("helper for %1 %2 %3")
                          .arg(v.make, v.model, v.year ? QString::number(*v.year) : QStringLiteral("-"));
        };
        d.createVehicleFormLink = [this](QWidget*) -> QCoro::Task<void> {
            events << "form link";
            co_return;
        };
        return d;
    }
    // Returns after the queued start-up work has run, so a form or tour started by opening is
    // already in events. The rows may still be loading; waitLoaded() is for those.
    VehiclesScreen* open(std::optional<QString> action = {}, std::optional<QString> q = {}) {
        auto* screen = new VehiclesScreen(action, q, deps());
        layout->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    // Waits for the list of the current filter, which may not exist yet, and then lets the view
    // catch up. It is needed again after each filter change, because another filter means another
    // list.
    void waitLoaded(VehiclesScreen* s) {
        EXPECT_TRUE(waitUntil([&] {
            const auto* c = s->listBody()->member();
            return c && !c->state().loading;
        }));
        settle();
    }
    // The make is stored exactly as spelled here, which lets a test mix upper and lower case.
    void addVehicle(const char* id, const char* make, const char* model) {
        exec("INSERT INTO vehicles (id, user_id, make, model, license_plate, updated_at) VALUES (?, ?, ?, ?, 'P-1', ?)",
             {QString::fromLatin1(id), userId, QString::fromLatin1(make), QString::fromLatin1(model), nowUtcIso()});
    }
    QStringList shownIds(VehiclesScreen* s) { return s->listBody()->view()->shownIds(); }
    // Labels in display order with a star after a selected chip, for example "Toyota*".
    QStringList chipLabels(VehiclesScreen* s) {
        QStringList out;
        for (OptionChip* c : s->makeChips()) out << c->label() + (c->selected() ? "*" : "");
        return out;
    }
    // setText() emits textChanged but not textEdited, and replaces the whole text in one step.
    void type(VehiclesScreen* s, const QString& text) { s->searchField()->input()->setText(text); }
    // Qt emits objectNameChanged only when the name really changes, so the counter supplies a new
    // name for each closing.
    void closePage() { openPage->setObjectName(QString::number(++closings)); }

    std::unique_ptr<VehiclesListState> state;
    // repo() is called when a list is asked for, not when this member is constructed, so it can
    // wait for SetUp().
    ListProvider<lists::VehicleListFilter, Vehicle> provider{
        [this](const lists::VehicleListFilter& q) { return vehiclesListController(q, repo()); }};
    // Time for the search delay stands still until a test advances it.
    ManualTimerSource timers;
    std::unique_ptr<QObject> openPage = std::make_unique<QObject>();
    int closings = 0;
    QStringList makes = kDefaultMakes;
    std::function<void(const QStringList&)> deliverMakes;
    QStringList opened;
    QStringList asked;
    QStringList went;
    QStringList events;
    // On by default, so opening a screen records a tour unless the test switches this off first.
    bool tourActive = true;
    std::optional<KeyHelperVehicle> helperAnswer;
    QWidget* tourScreen = nullptr;
    QList<TourStep> tourSteps;
    std::function<void()> finish;
    std::function<void()> skip;
};

// The rows say "toyota" and "TOYOTA" while the chip's choice is "Toyota"; both must be found, and
// the count must go from 3 to 2.
TEST_F(VehiclesScreenTest, MakeChipsFilterIgnoringCaseAndTheCountFollows) {
    addVehicle("t1", "toyota", "Corolla");
    addVehicle("t2", "TOYOTA", "Yaris");
    addVehicle("f1", "Ford", "Focus");
    VehiclesScreen* s = open();
    waitLoaded(s);
    EXPECT_EQ(chipLabels(s).size(), 11);
    EXPECT_EQ(chipLabels(s).first(), enText("common.all") + "*");
    EXPECT_EQ(shownIds(s).size(), 3);
    auto* count = s->listBody()->countCard();
    // The count is waited for on its own, since loaded rows do not prove that it has arrived.
    ASSERT_TRUE(waitUntil([&] { return count->shownCount() == 3; }));
    EXPECT_EQ(count->text(), enText("menu.vehicles") + ": 3");

    test::mouseClick(s->makeChips()[1]);  // Toyota
    EXPECT_EQ(state->value().make, QStringLiteral("Toyota"));
    waitLoaded(s);
    // Sorted because the order of the two rows is not under test and their update times may be
    // equal.
    QStringList ids = shownIds(s);
    ids.sort();
    EXPECT_EQ(ids, QStringList({"t1", "t2"}));
    ASSERT_TRUE(waitUntil([&] { return count->shownCount() == 2; }));
    EXPECT_EQ(chipLabels(s)[1], "Toyota*");
    EXPECT_EQ(chipLabels(s)[0], enText("common.all"));

    // A make nobody has: the no-results view, and the count card takes no room.
    test::mouseClick(s->makeChips()[2]);  // Honda
    waitLoaded(s);
    auto* view = s->listBody()->view();
    ASSERT_EQ(view->mode(), RecordListViewBase::Mode::empty);
    auto* noResults = qobject_cast<ListEmptyView*>(view->statusView());
    ASSERT_TRUE(noResults);
    // With a make chosen, an empty list says that nothing matched. Without a filter the same view
    // type shows the vehicles' own empty title, as a later test checks.
    EXPECT_EQ(noResults->spec().titleKey, "common.no_results");
    ASSERT_TRUE(waitUntil([&] { return count->shownCount() == 0; }));
    ASSERT_TRUE(waitUntil(
        [&] {
            // The card shrinks by the fixture's clock, so each poll moves it on 100 ms; with the
            // clock at rest the height would never reach 0.
            clock->advance(100);
            return count->sizeHint().height() == 0;
        },
        3000));

    test::mouseClick(s->makeChips()[0]);  // All
    EXPECT_EQ(state->value().make, std::nullopt);
    waitLoaded(s);
    EXPECT_EQ(shownIds(s).size(), 3);

    // A user who emptied the list sees no chips once the settings deliver it.
    deliverMakes({});
    settle();
    EXPECT_TRUE(s->makeChips().isEmpty());
    EXPECT_FALSE(s->makeChipsRow()->isVisible());
}

// A tap keeps the chips and fades the old and the new choice over 200 ms.
TEST_F(VehiclesScreenTest, AChosenMakeChipFadesInPlace) {
    VehiclesScreen* s = open();
    waitLoaded(s);
    const QList<OptionChip*> chips = s->makeChips();
    ASSERT_GE(chips.size(), 2);
    OptionChip* all = chips[0];
    OptionChip* toyota = chips[1];
    // selection() is the drawn degree of the fade from 0 to 1, while selected() switches at once
    // on the click.
    EXPECT_EQ(all->selection(), 1.0);
    EXPECT_EQ(toyota->selection(), 0.0);
    test::mouseClick(toyota);
    // The same widget pointers have to come back. Chips rebuilt on a tap would have no earlier
    // degree to fade from.
    EXPECT_EQ(s->makeChips(), chips);
    EXPECT_TRUE(toyota->selected());
    EXPECT_FALSE(all->selected());
    // Halfway through the 200 ms. The wide bounds prove that both chips are between their ends
    // without fixing the easing curve.
    clock->advance(100);
    EXPECT_GT(toyota->selection(), 0.2);
    EXPECT_LT(toyota->selection(), 0.8);
    EXPECT_GT(all->selection(), 0.2);
    EXPECT_LT(all->selection(), 0.8);
    // 100 + 120 = 220 ms, just past the end of the fade, so both values must be exact.
    clock->advance(120);
    EXPECT_EQ(toyota->selection(), 1.0);
    EXPECT_EQ(all->selection(), 0.0);
}

TEST_F(VehiclesScreenTest, EmptyListWithoutASearchShowsTheVehiclesEmptyState) {
    VehiclesScreen* s = open();
    waitLoaded(s);
    auto* view = s->listBody()->view();
    ASSERT_EQ(view->mode(), RecordListViewBase::Mode::empty);
    auto* empty = qobject_cast<ListEmptyView*>(view->statusView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->spec().titleKey, "vehicles.empty_title");
    EXPECT_EQ(empty->spec().icon, "directions_car");
    // No clock step is needed here: no positive count was shown, so there is nothing to shrink.
    EXPECT_EQ(s->listBody()->countCard()->sizeHint().height(), 0);
}

// On the manual timers "go" is typed at 0 ms and "golf" at 200 ms, which restarts the wait. At 499
// ms nothing has changed, and at 500 ms the one change arrives.
TEST_F(VehiclesScreenTest, TypingSearchesOnce300msAfterTheLastKeyAndClearingAtOnce) {
    addVehicle("f1", "Ford", "Focus");
    addVehicle("g1", "VW", "Golf");
    VehiclesScreen* s = open();
    waitLoaded(s);
    int changes = 0;
    // Counts every change of the kept values, so a search fired twice would show even if both had
    // the same text.
    QObject::connect(state.get(), &ListStateBase::changed, [&] { ++changes; });
    type(s, "go");
    timers.advance(std::chrono::milliseconds(200));
    type(s, "golf");
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(changes, 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s->listBody()->query().searchText, "golf");
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"g1"}));
    ASSERT_TRUE(waitUntil([&] { return s->listBody()->count()->count() == 1; }));

    // Leaves a delayed search pending, so that clearing has something to cancel.
    type(s, "golfx");
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(state->value().searchText, "");
    EXPECT_EQ(changes, 2);
    // Well past the delay: a "golfx" timer still alive would have raised changes to 3.
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(VehiclesScreenTest, FocusingTheSearchFoldsTheChipsAndTheCountAway) {
    addVehicle("f1", "Ford", "Focus");
    VehiclesScreen* s = open();
    waitLoaded(s);
    ASSERT_TRUE(waitUntil([&] { return s->listBody()->count()->count() == 1; }));
    // Qt gives keyboard focus only to a widget in the active window; without this the focus might
    // not arrive and nothing would fold.
    window->activateWindow();
    s->searchField()->input()->setFocus();
    settle();
    EXPECT_TRUE(s->makeChipsSection()->collapsed());
    EXPECT_TRUE(s->listBody()->headerSection()->collapsed());
    s->searchField()->input()->clearFocus();
    settle();
    EXPECT_FALSE(s->makeChipsSection()->collapsed());
    EXPECT_FALSE(s->listBody()->headerSection()->collapsed());
}

TEST_F(VehiclesScreenTest, RouteQueryAndCreateThenTheTourOncePerOpening) {
    // kept is the search text already in the state when the screen opens; before and after are the
    // events on either side of closePage().
    struct Case {
        const char* name;
        std::optional<QString> action;
        std::optional<QString> q;
        QString kept;
        QStringList before;
        QStringList after;
        QString search;
    };
    const QString tour = QStringLiteral("tour with 6 steps");
    const Case cases[] = {
        {"q over a kept search", std::nullopt, QStringLiteral("Golf"), "Ford", {tour}, {tour}, "Golf"},
        {"blank q keeps the kept search", std::nullopt, QStringLiteral("  "), "Ford", {tour}, {tour}, "Ford"},
        {"create opens the form, the tour after it",
         QStringLiteral("create"),
         std::nullopt,
         "",
         {"form opened"},
         {"form opened", "form closed", tour},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // Safe to replace only because the previous round deleted its screen, which held the old
        // state by raw pointer.
        state = std::make_unique<VehiclesListState>();
        state->update([&](VehiclesListValues& v) { v.searchText = c.kept; });
        VehiclesScreen* s = open(c.action, c.q);
        EXPECT_EQ(events, c.before);
        EXPECT_EQ(s->searchField()->text(), c.search);
        // The field and the kept values are checked separately, since a route query has to reach
        // both.
        EXPECT_EQ(state->value().searchText, c.search);
        // Only the "create" round has a form waiting on this; in the others it must add no event.
        closePage();
        settle();
        EXPECT_EQ(events, c.after);
        EXPECT_TRUE(s->tourStarted());
        delete s;
    }

    // Closed while the form is open: no tour afterwards.
    events.clear();
    delete open(QStringLiteral("create"));
    closePage();
    settle();
    EXPECT_EQ(events, QStringList({"form opened", "form closed"}));
}

TEST_F(VehiclesScreenTest, TheTourPointsAtShownPartsAndItsEndsLeadOn) {
    VehiclesScreen* s = open();
    ASSERT_EQ(tourSteps.size(), 6);
    QStringList keys;
    for (const TourStep& step : tourSteps) {
        keys << step.key;
        EXPECT_TRUE(isTourStepShowable(s, step)) << step.key.toStdString();
        // A text counts as missing when translate() hands the key back unchanged.
        EXPECT_FALSE(enText(step.titleKey.toLatin1().constData()) == step.titleKey) << step.titleKey.toStdString();
        EXPECT_FALSE(enText(step.bodyKey.toLatin1().constData()) == step.bodyKey) << step.bodyKey.toStdString();
    }
    EXPECT_EQ(keys, QStringList({"_intro", "search", "sort", "make_filter", "helper", "add"}));
    // Both endings are called in turn to check each path; either one must pass the add tour on.
    finish();
    skip();
    settle();
    EXPECT_EQ(events, QStringList({"tour with 6 steps", "completed with the add tour", "skipped with the add tour"}));

    tourActive = false;
    events.clear();
    VehiclesScreen* quiet = open();
    EXPECT_TRUE(events.isEmpty());
    delete quiet;
}

TEST_F(VehiclesScreenTest, TheHelperButtonOpensTheHelperForTheAskedVehicleAndHoldingAddMakesAFormLink) {
    // Keeps the tour line out of events, so the exact comparisons below hold only helper and form
    // entries.
    tourActive = false;
    VehiclesScreen* s = open();
    ASSERT_NE(s->keyHelperButton(), nullptr);
    ASSERT_TRUE(s->keyHelperButton()->isVisible());
    // The two floating buttons stand right-aligned, 12 px apart.
    const QRect helperBox(s->keyHelperButton()->mapTo(s, QPoint()), s->keyHelperButton()->size());
    const QRect addBox(s->addButton()->mainButton()->mapTo(s, QPoint()), s->addButton()->mainButton()->size());
    // QRect::bottom() is the last row inside the box, hence the + 1. A helper button from 100 to
    // 139 puts the add button's top at 152.
    EXPECT_EQ(helperBox.bottom() + 1 + 12, addBox.top());
    EXPECT_EQ(helperBox.right(), addBox.right());
    // Without an answer the flow must end at the sheet; with one the helper opens, and a missing
    // year is recorded as a dash.
    const struct {
        const char* name;
        std::optional<KeyHelperVehicle> answer;
        QStringList events;
    } cases[] = {
        {"dismissed", std::nullopt, {"helper sheet"}},
        {"with a year", KeyHelperVehicle{"Ford", "Focus", 2015}, {"helper sheet", "helper for Ford Focus 2015"}},
        {"without one", KeyHelperVehicle{"VW", "Golf", std::nullopt}, {"helper sheet", "helper for VW Golf -"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        helperAnswer = c.answer;
        QTest::mouseClick(s->keyHelperButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(events, c.events);
    }
    // Holding the add button (the menu key is its keyboard form) makes a link instead of the form.
    events.clear();
    QKeyEvent menu(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    // Sent straight to the button, so the test does not depend on which widget has focus.
    QCoreApplication::sendEvent(s->addButton()->mainButton(), &menu);
    settle();
    EXPECT_EQ(events, QStringList({"form link"}));
    // Holding must not unfold the speed dial as well.
    EXPECT_FALSE(s->addButton()->isOpen());
    QTest::mouseClick(s->addButton()->mainButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(events, QStringList({"form link", "form opened"}));
    // Lets the suspended form finish before the test ends.
    closePage();
    settle();
}

TEST_F(VehiclesScreenTest, TapOpensALongPressDeletesOrIsRefusedWhileAJobIsPending) {
    addVehicle("f1", "Ford", "Focus");
    addVehicle("g1", "VW", "Golf");
    // The pending job belongs to f1 only, so g1 stays free to delete.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, vehicle_id, status, updated_at) VALUES "
         "('j1', ?, 'Key', '2026-01-01', 'f1', 'PENDING', ?)",
         {userId, nowUtcIso()});
    VehiclesScreen* s = open();
    waitLoaded(s);
    // Looks the row up anew on each call, because rows can be replaced or removed between steps;
    // gives null when the row is not there.
    auto tileOf = [&](const char* id) {
        QWidget* row = s->listBody()->view()->rowWidget(QString::fromLatin1(id));
        return row ? row->findChild<VehicleListCard*>() : nullptr;
    };
    ASSERT_TRUE(tileOf("f1"));
    QTest::mouseClick(tileOf("g1")->findChild<SurfaceCard*>()->surface(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({"g1"}));
    await(s->listBody()->requestDelete(tileOf("f1")->vehicle()));
    // The question is asked even for a vehicle that cannot be deleted; the refusal comes after the
    // yes.
    EXPECT_EQ(asked, QStringList({"vehicles.delete_title: Ford Focus"}));
    ASSERT_TRUE(waitUntil([] { return currentToastEntry() != nullptr; }));
    // The argument is the number of jobs in the way, here one.
    EXPECT_EQ(currentToastEntry()->message(),
              translateArgs(QStringLiteral("vehicles.cannot_delete_has_jobs"), {QStringLiteral("1")}));
    currentToastEntry()->dismiss();

    await(s->listBody()->requestDelete(tileOf("g1")->vehicle()));
    // The row may be gone already or still be playing its removal; either shows that the list took
    // the delete.
    ASSERT_TRUE(waitUntil([&] { return !shownIds(s).contains("g1") || s->listBody()->view()->isRemoving("g1"); }));
    // Deleting marks the row through deleted_at instead of removing it, while the refused vehicle
    // keeps a null there.
    EXPECT_EQ(db->selectBlocking("SELECT deleted_at IS NOT NULL FROM vehicles WHERE id = 'g1'").at(0, 0).toInteger(),
              1);
    EXPECT_EQ(db->selectBlocking("SELECT deleted_at IS NULL FROM vehicles WHERE id = 'f1'").at(0, 0).toInteger(), 1);
}

}  // namespace
}  // namespace qw
