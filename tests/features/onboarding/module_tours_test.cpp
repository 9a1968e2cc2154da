// The settings and dashboard tours over test windows holding their anchors, and the settings
// rows that start the tours over and bring the explanations back.
#include "onboarding_fixture.h"

#include "features/onboarding/module_tours.h"
#include "features/todos/todo_list_query.h"
#include "features/todos/todo_screen.h"
#include "features/wiring/feature_hooks.h"
#include "ui/toast.h"

using namespace qw;
using namespace qw::onboarding_testing;

namespace {

// Adds fake anchors and overlay waits to the fixture. A tour step needs a widget to point at, so a
// test decides which steps can appear by choosing which anchors it places on the bare screen.
class ModuleToursTest : public OnboardingFixture {
protected:
    // One row per anchor, stacked down the screen.
    void placeAnchors(const QStringList& keys) {
        // Rows are 30 high and start 34 apart, which leaves a gap of 4 between them. The fifth row
        // starts at 10 + 4 * 34 = 146. In the 900 high screen 26 rows fit, the last one ending at
        // 890, so a longer list would run off the bottom.
        int y = 10;
        for (const QString& key : keys) {
            auto* w = new QWidget(screen);
            // The object name ties the widget to its step: a step's target holds this same string.
            w->setObjectName(key);
            w->setGeometry(20, y, 400, 30);
            // A child added to a parent that is already visible stays hidden until it is shown
            // itself.
            w->show();
            y += 34;
        }
    }
    // Looked up afresh on each call, because the overlay appears and goes away with the tour. Null
    // means that no tour is showing cards, so wait with waitCard before using the result.
    TourOverlay* overlay() { return activeTourOverlayForTest(window.get()); }
    bool waitCard(const QString& key) {
        // An overlay can exist before it has anything to show. The wait therefore asks for the end
        // of preparation, a card and the right step together; after it succeeds a test may read
        // currentStep and stepKeys.
        return settings_testing::waitUntil([&] {
            TourOverlay* o = overlay();
            return o && !o->preparing() && o->card() && o->currentStep().key == key;
        });
    }
};

// Only the screen's 30 section ids have a key: a focus link with anything else finds no row.
TEST(SettingsSectionKeysTest, OnlySectionIdsHaveAKey) {
    const QStringList& ids = SettingsSectionKeys::sectionIds();
    ASSERT_EQ(ids.size(), 30);
    EXPECT_EQ(ids.first(), "profile");
    EXPECT_EQ(ids.last(), "privacy");
    // Collects the keys in a set, so two ids that share one key leave it smaller than 30 and fail
    // the size check after the loop.
    QSet<QString> keys;
    for (const QString& id : ids) {
        const std::optional<QString> key = SettingsSectionKeys::keyFor(id);
        // Has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(key) << id.toStdString();
        EXPECT_FALSE(key->isEmpty());
        keys.insert(*key);
    }
    EXPECT_EQ(keys.size(), 30) << "one key per id";
    // The lookup is exact: other capitals, a trailing space, the empty string and a text that
    // already looks like a finished key all give no result.
    for (const char* notAnId : {"bogus", "", "Profile", "profile ", "settingsSection_profile"})
        EXPECT_EQ(SettingsSectionKeys::keyFor(QString::fromLatin1(notAnId)), std::nullopt) << notAnId;
}

// Only six anchors are placed, so of the 31 steps the tour keeps six, in its own order. Section
// ids and step keys are spelled differently: the section signOut belongs to the step sign_out.
TEST_F(ModuleToursTest, SettingsTourShowsOnlyTheSectionsOnScreen) {
    startWith(R"({"setup":{"done":true,"modules":{"vehicles":false}}})");
    QStringList anchors;
    for (const char* section : {"profile", "signOut", "language", "quickTitles", "propertyTypes", "privacy"})
        anchors << *SettingsSectionKeys::keyFor(section);
    placeAnchors(anchors);
    runSettingsTour(screen, {}, false);
    ASSERT_TRUE(waitSheet());
    EXPECT_TRUE(sheetText().contains(translate("onboarding.settings.intro_title")));
    ASSERT_TRUE(pressKey("onboarding.next"));
    ASSERT_TRUE(waitCard("profile"));
    EXPECT_EQ(overlay()->stepKeys(),
              (QStringList{"profile", "sign_out", "language", "quick_titles", "property_types", "privacy"}));
    EXPECT_EQ(overlay()->currentStep().target, *SettingsSectionKeys::keyFor("profile"));
    const QList<TourStep> all = settingsTourSteps();
    // The full list is checked apart from the running tour, because most of its steps have no
    // anchor here. The checks below go by position, so a step inserted near the start shifts the
    // indices after it and they have to be updated together.
    ASSERT_EQ(all.size(), 31);
    EXPECT_EQ(all.at(2).shape, TourShape::Circle);
    EXPECT_TRUE(all.at(20).pinned);  // modules
    EXPECT_EQ(all.at(26).side, TourSide::Top);
    EXPECT_EQ(all.at(6).bodyArguments.value("count").toString(), "28");
}

// Skipping the settings tour still offers the document settings' tour; moving on from it
// starts the dashboard's tour.
TEST_F(ModuleToursTest, SkippingTheSettingsTourStillOffersTheNextStep) {
    startWith(R"({"settings":{"opted_in":true}})");
    placeAnchors({*SettingsSectionKeys::keyFor("profile")});
    // A plain widget takes the place of the real document settings screen. The factory is not part
    // of the fixture's state, so the real one is put back at the end of the test.
    setInvoiceSettingsScreenFactory([] {
        auto* w = new QWidget();
        w->setObjectName("invoiceSettings");
        return w;
    });
    runSettingsTour(screen, {}, true);
    ASSERT_TRUE(waitSheet());
    ASSERT_TRUE(pressKey("onboarding.skip_module"));
    // The settings intro may still be closing when the question appears. Checking for a sheet that
    // is not closing and for the question's title keeps the next key press from reaching the old
    // sheet.
    ASSERT_TRUE(settings_testing::waitUntil([&] {
        return sheet() && !sheet()->isClosing() && sheetText().contains(translate("onboarding.settings.invoice_title"));
    }));
    // Escape counts as declining the question, which is why settings_invoice ends up skipped
    // below.
    escape();
    // The whole list is compared, so navigating twice would fail as well. The fixture only records
    // the location and shows no dashboard, so the dashboard request is still pending afterwards.
    ASSERT_TRUE(settings_testing::waitUntil([&] { return locations == QStringList{"/dashboard"}; }));
    EXPECT_TRUE(progress("settings").skipped);
    EXPECT_TRUE(progress("settings_invoice").skipped);
    EXPECT_TRUE(progress("dashboard").optedIn);
    EXPECT_TRUE(tours().isPendingFlowDashboard());
    EXPECT_TRUE(opened.isEmpty());
    registerFeatureHooks();  // the real screen again
}

// Continue on the question after the settings tour opens the real document settings screen,
// and the dashboard follows once it is closed.
TEST_F(ModuleToursTest, ContinuingAfterTheSettingsTourOpensTheDocumentSettings) {
    startWith(R"({"settings":{"opted_in":true}})");
    placeAnchors({SettingsSectionKeys::keyFor("profile").value()});
    runSettingsTour(screen, {}, true);
    ASSERT_TRUE(waitSheet());
    ASSERT_TRUE(pressKey("onboarding.skip_module"));
    ASSERT_TRUE(settings_testing::waitUntil([&] {
        return sheet() && !sheet()->isClosing() && sheetText().contains(translate("onboarding.settings.invoice_title"));
    }));
    ASSERT_TRUE(pressKey("onboarding.transition_continue"));
    ASSERT_TRUE(settings_testing::waitUntil([&] { return locations == QStringList{"/dashboard"}; }));
    // The fixture's openPage builds the page, notes its object name and destroys it at once. To
    // the flow this looks like a user closing the page straight away, so the dashboard follows
    // without further input.
    EXPECT_EQ(opened, QStringList{"invoiceSettingsPage"});
    EXPECT_TRUE(progress("settings_invoice").optedIn);
    EXPECT_FALSE(progress("settings_invoice").skipped);
    EXPECT_TRUE(progress("dashboard").optedIn);
}

TEST_F(ModuleToursTest, RestartingTheToursKeepsSetupAndStartsAtTheSettingsIntro) {
    startWith(R"({"setup":{"done":true},"_info_sheets":{"silenced":true},"_flow":{"offered":true},
                  "settings":{"opted_in":true,"completed":true},"dashboard":{"skipped":true}})");
    placeAnchors({*SettingsSectionKeys::keyFor("profile")});
    bool flagged = false;
    auto done = started(restartOnboarding(screen, {}, [&] { flagged = true; }));
    ASSERT_TRUE(waitDone(done));
    EXPECT_TRUE(flagged);
    // Comparing the whole stored object shows both halves of the restart: setup, _info_sheets and
    // _flow survive unchanged, while the dashboard entry is gone and settings is back to an
    // opted-in tour with no last step.
    EXPECT_EQ(backendOnboarding(),
              j(R"({"setup":{"done":true},"_info_sheets":{"silenced":true},"_flow":{"offered":true},
                    "settings":{"opted_in":true,"completed":false,"last_step":null,"skipped":false}})"));
    ASSERT_TRUE(currentToastEntry());
    ASSERT_TRUE(waitSheet());
    EXPECT_TRUE(sheetText().contains(translate("onboarding.settings.intro_title")));
}

TEST_F(ModuleToursTest, ShowingInfoSheetsAgainRedrawsAndConfirms) {
    startWith(R"({"_info_sheets":{"silenced":true}})");
    // A counter instead of a flag, so that a second redraw would be noticed.
    int redraws = 0;
    auto done = started(showInfoSheetsAgain(screen, [&] { ++redraws; }));
    ASSERT_TRUE(waitDone(done));
    EXPECT_EQ(redraws, 1);
    ASSERT_TRUE(currentToastEntry());
    EXPECT_EQ(backendOnboarding().at("_info_sheets"), j(R"({"silenced":false})"));
}

TEST_F(ModuleToursTest, DashboardTourWaitsForItsDataAndDropsTheOtherLayout) {
    startWith("{}");
    const DashboardTourKeys keys;
    // Only the desktop header is placed, next to the anchors both checks below rely on. Steps
    // whose anchors are absent drop out, which leaves the five keys expected further down.
    placeAnchors({keys.headerDesktop, keys.kpis, keys.alerts, sparkEntryKey, keys.quick});
    bool loaded = false;
    DashboardTourState state;
    state.dashboard = screen;
    // Reads the local flag at call time, so the test can end the load later by setting it.
    state.loadEnded = [&] { return loaded; };
    tours().registerDashboardStarter([&] { startDashboardTourIfDue(state); });

    // The flow asks while the dashboard still loads: nothing yet, even with tutorials off.
    run(service().updateSetting("show_tutorials", false));
    // The request reaches the registered starter, which finds the load unfinished and returns. The
    // request must stay pending, or the later call at the end of the load would have nothing to
    // pick up.
    tours().requestModuleTour("dashboard");
    // Gives queued work a chance to run, so the check for no sheet does not pass merely because it
    // came too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(tours().isPendingFlowDashboard());
    loaded = true;
    // Stands in for the dashboard's own call when its data has arrived. It starts the tour, sets
    // the started flag and uses up the pending request.
    startDashboardTourIfDue(state);
    EXPECT_TRUE(state.dashboardTourStarted);
    EXPECT_FALSE(tours().isPendingFlowDashboard());
    ASSERT_TRUE(waitSheet());
    ASSERT_TRUE(pressKey("onboarding.next"));
    ASSERT_TRUE(waitCard("headerDesktop"));
    EXPECT_EQ(overlay()->stepKeys(), (QStringList{"headerDesktop", "kpis", "alerts", "sparkDesktop", "quick"}));
    EXPECT_EQ(overlay()->currentStep().cornerRadius, std::nullopt);
    // A second load end does not start it again.
    overlay()->exitAll();
    ASSERT_TRUE(settings_testing::waitUntil([&] { return progress("dashboard").skipped; }));
    // The flag alone has to stop a second start, so it is set here explicitly before the repeated
    // call.
    state.dashboardTourStarted = true;
    startDashboardTourIfDue(state);
    QCoreApplication::processEvents();
    // A sheet that is still on its way out is allowed; only an open one would mean a new tour.
    EXPECT_EQ(sheet() && !sheet()->isClosing(), false);
}

TEST_F(ModuleToursTest, AFinishedDashboardTourIsNotStartedAgain) {
    // The flag and the run are separate results. A finished tour sets the flag without showing
    // anything, a user who has not opted in leaves it false, and a tour left at kpis both sets it
    // and runs again.
    const struct {
        const char* name;
        const char* onboarding;
        bool runs, startedFlag;
    } cases[] = {
        {"finished", R"({"dashboard":{"opted_in":true,"completed":true}})", false, true},
        {"not opted in", "{}", false, false},
        {"left unfinished", R"({"dashboard":{"opted_in":true,"last_step":"kpis"}})", true, true},
    };
    for (const auto& c : cases) {
        startWith(c.onboarding);
        DashboardTourState state;
        state.dashboard = screen;
        state.loadEnded = [] { return true; };
        startDashboardTourIfDue(state);
        EXPECT_EQ(state.dashboardTourStarted, c.startedFlag) << c.name;
        // The condition is never true, so this waits the full 100 ms. A tour that wrongly starts
        // gets that time to appear, and its result is ignored on purpose.
        settings_testing::waitUntil([] { return false; }, 100);
        // Either form counts as running: an intro sheet or the cards themselves.
        EXPECT_EQ(sheet() != nullptr || overlay() != nullptr, c.runs) << c.name;
        // Ends a running tour before the next case, so its overlay is not mistaken for that case's
        // own.
        if (TourOverlay* o = overlay()) {
            o->exitAll();
            settings_testing::waitUntil([&] { return overlay() == nullptr; });
        }
    }
}

}  // namespace

// Finishing the todo list's tour opens the new-task form for its own tour, unless that tour is
// over; skipping the list's tour opens nothing. Either way the next module is offered.
TEST_F(ModuleToursTest, TheTodoListTourLeadsToTheNewTaskFormOnlyWhenFinished) {
    const struct {
        const char* name;
        const char* onboarding;
        bool finish;
        QStringList opened;
    } cases[] = {
        {"finished", R"({"todo":{"opted_in":true}})", true, {"addTodoScreen"}},
        {"finished, the form's tour done", R"({"todo":{"opted_in":true},"todo_add":{"completed":true}})", true, {}},
        {"skipped", R"({"todo":{"opted_in":true}})", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.onboarding);
        // The fixture's record of opened pages is not cleared by startWith, so a page from the
        // previous case would otherwise be counted again.
        opened.clear();
        FeatureRepo::Deps repoDeps;
        repoDeps.client = client.get();
        repoDeps.database = db.get();
        const TodoRepo repo(repoDeps);
        TodoListState listState;
        ListProvider<lists::TodoPageFilter, Todo> provider{
            [repo](const lists::TodoPageFilter& q) { return todosListController(q, repo); }};
        std::function<void()> onFinish, onSkip;
        TodoScreen::Deps d;
        d.body.repo = repo;
        d.body.state = &listState;
        d.body.provider = &provider;
        d.isTourActive = [](const QString& id) { return id == "todo"; };
        // Keeps the two callbacks instead of showing cards. The test then ends the tour either way
        // by calling one of them, without stepping through it.
        d.runTour = [&](QWidget*, QList<TourStep>, std::function<void()> finish, std::function<void()> skip) {
            onFinish = std::move(finish);
            onSkip = std::move(skip);
        };
        auto* list = new TodoScreen(std::nullopt, std::nullopt, d, screen);
        list->resize(screen->size());
        list->show();
        // The screen asks for its tour some time after it is shown. Calling a callback before that
        // would call an empty function.
        ASSERT_TRUE(settings_testing::waitUntil([&] { return bool(onFinish); }));
        (c.finish ? onFinish : onSkip)();
        ASSERT_TRUE(waitSheet());  // the question about the next module
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(progress("todo").completed, c.finish);
        EXPECT_EQ(progress("todo").skipped, !c.finish);
        // The form's tour is opted in only where the form was opened. In the second case it is
        // already completed, so finishing the list neither opens the form nor opts in.
        EXPECT_EQ(progress("todo_add").optedIn, !c.opened.isEmpty());
        ASSERT_TRUE(pressKey("onboarding.transition_end"));
        ASSERT_TRUE(settings_testing::waitUntil([&] { return !sheet() || sheet()->isClosing(); }));
        // The screen holds pointers to listState and provider, which are local to this pass of the
        // loop, so it has to be deleted before they go out of scope.
        delete list;
    }
}
