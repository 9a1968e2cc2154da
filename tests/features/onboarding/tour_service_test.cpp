// Tour progress in the account's onboarding object and the flow between module tours.
#include "onboarding_fixture.h"

#include "features/onboarding/tour_runner.h"

using namespace qw;
using namespace qw::onboarding_testing;

namespace {

// Uses the shared fixture as it is, under a suite name of its own. Tests seed the account's
// onboarding JSON with startWith(), then await a call with run(), or launch it with started() when
// a sheet has to be answered or another call has to overlap it. They compare progress() or
// onboarding() with the backend's object, and locations and opened with where the flow went.
class TourServiceTest : public OnboardingFixture {};

// Reading tolerates malformed data: an unknown tour and an entry that is plain text both give the
// defaults, and a last_step of 7 is dropped because it is not a string, while the valid opted_in
// beside it is kept.
TEST_F(TourServiceTest, ProgressReadsAndWritesOneEntryEach) {
    startWith(R"({"odd":"text","half":{"opted_in":true,"last_step":7},"done":{"completed":true,"last_step":"x"},
                  "setup":{"done":true}})");
    const TourProgress defaults;
    EXPECT_EQ(progress("unknown"), defaults);
    EXPECT_EQ(progress("odd"), defaults);
    EXPECT_EQ(progress("half"), (TourProgress{true, false, std::nullopt, false}));

    const struct {
        const char* name;
        // A function and not a ready task, because a QCoro task starts running as soon as it is
        // created; building the table would otherwise launch all the writes together.
        std::function<QCoro::Task<void>()> write;
        const char* tour;
        const char* stored;
    } cases[] = {
        {"skip a tour never opted in", [&] { return tours().markSkipped("fresh"); }, "fresh",
         R"({"opted_in":false,"completed":false,"last_step":null,"skipped":true})"},
        {"opt-in keeps completed", [&] { return tours().optIn("done"); }, "done",
         R"({"opted_in":true,"completed":true,"last_step":"x","skipped":false})"},
        {"saving a step opts in", [&] { return tours().saveLastStep("walk", "kpis"); }, "walk",
         R"({"opted_in":true,"completed":false,"last_step":"kpis","skipped":false})"},
        {"completing clears the step", [&] { return tours().markCompleted("walk"); }, "walk",
         R"({"opted_in":true,"completed":true,"last_step":null,"skipped":false})"},
    };
    // The account is not reset between rows, so their order matters: "completing clears the step"
    // works on the walk entry left by the row before it, which is where its opted_in comes from.
    for (const auto& c : cases) {
        run(c.write());
        EXPECT_EQ(onboarding().at(c.tour), j(c.stored)) << c.name;
        EXPECT_EQ(backendOnboarding().at(c.tour), j(c.stored)) << c.name;
    }
    // Other entries are untouched by all of it.
    EXPECT_EQ(backendOnboarding().at("setup"), j(R"({"done":true})"));
    EXPECT_EQ(backendOnboarding().at("odd"), "text");
}

// Both writes are under way before either is awaited. If each one stored the whole object it had
// read at its start, the later would wipe out the other's entry.
TEST_F(TourServiceTest, TwoQuickWritesForDifferentToursBothSurvive) {
    for (bool isOnline : {true, false}) {
        startWith("{}");
        // Switched after startWith(), so the account is set up before the connection goes away.
        // Offline, only the local progress is checked, as the backend cannot have received the
        // writes.
        online = isOnline;
        auto first = started(tours().saveLastStep("inventory", "search"));
        auto second = started(tours().markCompleted("clients"));
        ASSERT_TRUE(waitDone(first) && waitDone(second));
        EXPECT_EQ(progress("inventory").lastStep, QStringLiteral("search")) << isOnline;
        EXPECT_TRUE(progress("clients").completed) << isOnline;
        if (isOnline) {
            EXPECT_EQ(backendOnboarding().at("inventory").at("last_step"), "search");
            EXPECT_EQ(backendOnboarding().at("clients").at("completed"), true);
        }
        // Brings the connection back before the next round or the tear-down.
        online = true;
    }
}

// Skipping everything must arrive as a single settings change and touch only what is unfinished.
// dashboard is completed and stays as it is; inventory becomes skipped and loses its saved step
// "sku", but keeps its opt-in.
TEST_F(TourServiceTest, SkippingAllIsOneMergeThatKeepsFinishedTours) {
    startWith(R"({"dashboard":{"opted_in":true,"completed":true,"last_step":null,"skipped":false},
                  "inventory":{"opted_in":true,"completed":false,"last_step":"sku","skipped":false},
                  "_flow":{"note":1},"setup":{"done":true,"modules":{"pos":false,"vault":false}}})");
    // The sign-up's own writes (the display-name mirror, say) change the settings once they land.
    quiesce();
    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&service(), &SettingsService::changed, [&changes] { ++changes; });
    run(skipAllTours());
    // The lambda refers to the local counter, so the connection must not outlast this test;
    // cutting it here also keeps the later merges out of the count.
    QObject::disconnect(counting);
    EXPECT_EQ(changes, 1);
    const Json stored = backendOnboarding();
    EXPECT_EQ(stored.at("dashboard").at("completed"), true);
    EXPECT_EQ(stored.at("dashboard").at("skipped"), false);
    EXPECT_EQ(stored.at("inventory"), j(R"({"opted_in":true,"completed":false,"last_step":null,"skipped":true})"));
    // Switched-off modules and the add-screen tours are skipped too.
    for (const char* id : {"pos", "vault", "settings_invoice", "vault_add", "reports"})
        EXPECT_EQ(stored.at(id).at("skipped"), true) << id;
    // The flow entry is merged and not replaced: offered is added next to the note that was
    // already there.
    EXPECT_EQ(stored.at("_flow"), j(R"({"note":1,"offered":true})"));

    // A restart keeps only the setup section and the info-sheet decision.
    run(service().mergeOnboarding(j(R"({"_info_sheets":{"silenced":true}})")));
    run(tours().resetProgress());
    EXPECT_EQ(backendOnboarding(),
              j(R"({"setup":{"done":true,"modules":{"pos":false,"vault":false}},"_info_sheets":{"silenced":true}})"));
    // The local mark that the tours were offered goes too, so the flow can be offered again after
    // a restart.
    EXPECT_FALSE(isTourFlowOfferedLocally());
}

// An add screen's tour records how it ended before the screen closes, and a screen that is no
// longer shown is left alone.
TEST_F(TourServiceTest, AnAddScreenTourRecordsItsEndThenClosesTheShownScreen) {
    using Hook = std::function<void()> ScreenTourHooks::*;
    const struct {
        const char* name;
        // A pointer to the hook member lets one loop call whichever end the row names.
        Hook hook;
        bool shown;
        const char* stored;
        bool closes;
    } cases[] = {
        {"finished", &ScreenTourHooks::onFinish, true,
         R"({"opted_in":false,"completed":true,"last_step":null,"skipped":false})", true},
        {"skipped", &ScreenTourHooks::onSkipModule, true,
         R"({"opted_in":false,"completed":false,"last_step":null,"skipped":true})", true},
        {"all skipped", &ScreenTourHooks::onExitAll, true,
         R"({"opted_in":false,"completed":false,"last_step":null,"skipped":true})", true},
        {"screen already hidden", &ScreenTourHooks::onFinish, false,
         R"({"opted_in":false,"completed":true,"last_step":null,"skipped":false})", false},
    };
    for (const auto& c : cases) {
        startWith("{}");
        screen->setVisible(c.shown);
        bool storedAtClose = false;
        int closes = 0;
        const ScreenTourHooks hooks = addScreenTourHooks(screen, QStringLiteral("vehicles_add"), [&] {
            ++closes;
            // Looks at the store from inside the close callback, the one moment that shows the
            // order of the two steps.
            storedAtClose = onboarding().contains("vehicles_add");
        });
        (hooks.*c.hook)();
        // The hook returns before its write is done, so the entry has to be waited for. It must
        // appear even when the screen is already hidden: only the closing depends on visibility.
        EXPECT_TRUE(settings_testing::waitUntil([&] { return onboarding().contains("vehicles_add"); })) << c.name;
        // The result is ignored on purpose. The hidden screen never closes, so that row runs
        // through the whole 300 ms, and the count below decides.
        settings_testing::waitUntil([&] { return closes > 0; }, 300);
        EXPECT_EQ(onboarding().at("vehicles_add"), j(c.stored)) << c.name;
        EXPECT_EQ(closes, c.closes ? 1 : 0) << c.name;
        EXPECT_EQ(storedAtClose, c.closes) << c.name << ": recorded before the screen closes";
        screen->show();
    }
}

TEST_F(TourServiceTest, NextModuleFollowsTheSwitchedOnModules) {
    startWith(R"({"setup":{"done":true,"modules":{"pos":false,"inbound":false,"vault":false,"tv":true}}})");
    const struct {
        const char* after;
        std::optional<QString> next;
    } cases[] = {
        {"settings", QString("dashboard")}, {"inventory", QString("clients")}, {"todo", QString("tv")},
        {"reports", std::nullopt},          {"vault", std::nullopt},           {"nonsense", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto next = tours().nextModuleAfter(c.after);
        // Reduces the result to its id, so that "no next module" and a wrong one are compared in
        // the same way.
        EXPECT_EQ(next ? std::optional<QString>(next->id) : std::nullopt, c.next) << c.after;
    }
}

// After the todo tour, with the vault off, the question names the TV module; yes opts it in
// and goes there, no skips every tour.
TEST_F(TourServiceTest, TheQuestionAfterATourNamesTheNextSwitchedOnModule) {
    for (bool yes : {true, false}) {
        startWith(R"({"setup":{"done":true,"modules":{"vault":false}}})");
        locations.clear();
        // The last argument says how the tour ended: true records it as completed, false as
        // skipped. The call is only started here, since it cannot finish until the sheet has been
        // answered.
        auto done = started(tours().endTourThenContinue(screen, "todo", true));
        ASSERT_TRUE(waitSheet());
        EXPECT_TRUE(sheetText().contains(translate("onboarding.next_title", {{"module", translate("menu.tv")}})));
        ASSERT_TRUE(pressKey(yes ? "onboarding.transition_continue" : "onboarding.transition_end"));
        ASSERT_TRUE(waitDone(done));
        EXPECT_TRUE(progress("todo").completed);
        EXPECT_EQ(progress("tv").optedIn, yes);
        EXPECT_EQ(progress("tv").skipped, !yes);
        EXPECT_EQ(locations, yes ? QStringList{"/tv-management"} : QStringList{});
        // Yes also leaves tv pending, which tells the module's screen to begin its tour once it is
        // reached.
        EXPECT_EQ(tours().pendingModule(), yes ? std::optional<QString>("tv") : std::nullopt);
    }
}

// No question appears in these cases, so run() can await the whole call. After tv comes calendar,
// which is already completed: the flow stops there without looking further and, unlike the other
// two rows, does not mark itself as offered.
TEST_F(TourServiceTest, TheFlowEndsQuietlyAfterTheLastModuleOrAFinishedOne) {
    const struct {
        const char* name;
        const char* onboarding;
        const char* tour;
        bool offered;
    } cases[] = {
        {"last module", "{}", "reports", true},
        {"next one finished", R"({"calendar":{"completed":true}})", "tv", false},
        {"a switched-off module", R"({"setup":{"done":true,"modules":{"vault":false}}})", "vault", true},
    };
    for (const auto& c : cases) {
        startWith(c.onboarding);
        run(tours().endTourThenContinue(screen, c.tour, false));
        EXPECT_EQ(sheet(), nullptr) << c.name;
        EXPECT_TRUE(progress(c.tour).skipped) << c.name;
        EXPECT_EQ(isTourFlowOfferedLocally(), c.offered) << c.name;
    }
}

// One sheet decides about two tours: the add screen's and the next module's. Continue opens the
// add screen and also starts the dashboard; Skip and Escape drop only the add screen's tour; End
// skips everything, so settings_invoice is skipped there as well and no location is visited.
TEST_F(TourServiceTest, TransitionSheetChoosesBetweenAddScreenNextModuleAndEnd) {
    enum class Answer { Continue, Skip, Escape, End };
    const struct {
        const char* name;
        Answer answer;
        bool addOpened, addSkipped, dashboardStarted, allSkipped;
    } cases[] = {
        {"continue", Answer::Continue, true, false, true, false},
        {"skip to next", Answer::Skip, false, true, true, false},
        {"escape counts as skip to next", Answer::Escape, false, true, true, false},
        {"end", Answer::End, false, true, false, true},
    };
    for (const auto& c : cases) {
        startWith(R"({"settings":{"opted_in":true}})");
        locations.clear();
        opened.clear();
        ModuleTourEnd end;
        end.addTourId = "settings_invoice";
        end.addScreen = [] {
            auto* w = new QWidget();
            // The object name is what opened records, so it identifies the screen in the check
            // below.
            w->setObjectName("invoiceSettings");
            return w;
        };
        end.offerWhenSkipped = true;
        end.askTransition = true;
        end.transitionTitleKey = "onboarding.settings.invoice_title";
        end.transitionBodyKey = "onboarding.invoice.intro_body";
        // false ends the settings tour as skipped, which is why offerWhenSkipped is set above.
        auto done = started(finishModuleTour(screen, "settings", false, end));
        ASSERT_TRUE(waitSheet()) << c.name;
        switch (c.answer) {
        case Answer::Continue: ASSERT_TRUE(pressKey("onboarding.transition_continue")); break;
        case Answer::Skip:
            // This label contains the name of the next module, so the full translated text is
            // pressed instead of a plain key.
            ASSERT_TRUE(press(translate("onboarding.skip_to_next", {{"module", translate("menu.dashboard")}})));
            break;
        case Answer::Escape: escape(); break;
        case Answer::End: ASSERT_TRUE(pressKey("onboarding.transition_end")); break;
        }
        ASSERT_TRUE(waitDone(done)) << c.name;
        EXPECT_TRUE(progress("settings").skipped) << c.name;
        EXPECT_EQ(opened, c.addOpened ? QStringList{"invoiceSettings"} : QStringList{}) << c.name;
        EXPECT_EQ(progress("settings_invoice").optedIn, c.addOpened) << c.name;
        EXPECT_EQ(progress("settings_invoice").skipped, c.addSkipped) << c.name;
        EXPECT_EQ(locations, c.dashboardStarted ? QStringList{"/dashboard"} : QStringList{}) << c.name;
        EXPECT_EQ(progress("dashboard").optedIn, c.dashboardStarted) << c.name;
        EXPECT_EQ(progress("reports").skipped, c.allSkipped) << c.name;
        // No further question after the transition sheet.
        EXPECT_EQ(sheet() && !sheet()->isClosing(), false) << c.name;
    }
}

// Asking for another module leaves the dashboard's starter alone. Asking for the dashboard runs it
// later, not inside the call, so the count is still 0 straight afterwards.
TEST_F(TourServiceTest, DashboardStarterRunsOnceAfterTheFlowAsksForIt) {
    startWith("{}");
    int runs = 0;
    tours().registerDashboardStarter([&] { ++runs; });
    tours().requestModuleTour("inventory");
    tours().requestModuleTour("dashboard");
    EXPECT_EQ(runs, 0);  // after the next frame
    ASSERT_TRUE(settings_testing::waitUntil([&] { return runs == 1; }));
    EXPECT_TRUE(tours().isPendingFlowDashboard());
    // Taking the pending flag also clears it, whereas isPendingFlowDashboard() only looks. The
    // second take returns false, so the flow cannot be started twice from one request.
    EXPECT_TRUE(tours().takePendingDashboardFlow());
    EXPECT_FALSE(tours().takePendingDashboardFlow());
    EXPECT_EQ(runs, 1);
}

// Closing an older dashboard leaves the newer one's starter; only its own goes.
TEST_F(TourServiceTest, ADashboardWithdrawsOnlyItsOwnStarter) {
    startWith("{}");
    // These objects serve only as identities: the address given on registering must match the one
    // given on withdrawing.
    QObject older, newer;
    int olderRuns = 0, newerRuns = 0;
    tours().registerDashboardStarter([&] { ++olderRuns; }, &older);
    tours().registerDashboardStarter([&] { ++newerRuns; }, &newer);
    // By now the newer registration has replaced the older one, so withdrawing under the older
    // owner must change nothing.
    tours().withdrawDashboardStarter(&older);
    tours().requestModuleTour("dashboard");
    ASSERT_TRUE(settings_testing::waitUntil([&] { return newerRuns == 1; }));
    EXPECT_EQ(olderRuns, 0);
    tours().withdrawDashboardStarter(&newer);
    // Clears the request left from the first round, so the one below starts fresh.
    EXPECT_TRUE(tours().takePendingDashboardFlow());
    tours().requestModuleTour("dashboard");
    // The starter would run on a later frame, so the event loop gets a few passes before the
    // unchanged count means anything.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(newerRuns, 1) << "withdrawn by its owner";
}

}  // namespace
