// The home screen's guided tour over a signed-in test account: it waits for the first load to
// end (with data or an error), points at the sections on screen, starts when the tour flow
// reaches the dashboard, and the screen offers the flow once after its first frame.
#include "features/onboarding/onboarding_fixture.h"

#include "core/timer.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/onboarding/module_tours.h"
#include "features/onboarding/tour_runner.h"
#include "support/await_task.h"

#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

using namespace qw;
using namespace qw::onboarding_testing;

namespace {

DashboardData withAlerts() {
    DashboardData d;
    d.monthRevenue = 1200;
    d.overdueJobCount = 2;
    d.recentJobs = {{"j1", "Lockout", "Anna", "ACTIVE", 120}};
    return d;
}

// Holds a load back until it opens.
struct Gate {
    QTimer timer;
    bool open = false;
};

// A free coroutine: it keeps its arguments in its own frame, whoever owned the caller.
QCoro::Task<DashboardData> gatedLoad(std::shared_ptr<Gate> gate, bool fail) {
    if (!gate->open) co_await qCoro(&gate->timer, &QTimer::timeout);
    if (fail) throw std::runtime_error("read failed");
    co_return withAlerts();
}

class DashboardTourTest : public OnboardingFixture {
protected:
    // A dashboard in the window whose first load waits for release(); then it answers with
    // the data, or fails when fail is set.
    DashboardScreen* open(bool fail = false) {
        auto gate = std::make_shared<Gate>();
        gate->timer.setSingleShot(true);
        gates_ << gate;
        DashboardScreen::Deps deps;
        deps.load = [gate, fail] { return gatedLoad(gate, fail); };
        deps.timers = &timers_;
        deps.watchDatabase = false;
        deps.displayName = [] { return QStringLiteral("Sam"); };
        deps.moduleEnabled = [](const QString&) { return true; };
        deps.offerTourFlow = [this](QWidget*) { ++offers; };
        auto* dashboard = new DashboardScreen(deps, screen);
        dashboard->setGeometry(0, 0, 800, 900);
        dashboard->show();
        return dashboard;
    }
    void release() {
        for (const auto& gate : gates_) {
            gate->open = true;
            gate->timer.start(0);
        }
    }
    TourOverlay* overlay() { return activeTourOverlayForTest(window.get()); }
    // The intro sheet, then the first highlighted section.
    bool passIntro() {
        if (!waitSheet() || !sheetText().contains(translate("onboarding.dashboard.intro_title"))) return false;
        if (!pressKey("onboarding.next")) return false;
        return settings_testing::waitUntil([&] {
            TourOverlay* o = overlay();
            return o && !o->preparing() && o->card() && o->currentStep().key == "headerDesktop";
        });
    }
    void settle() {
        settings_testing::waitUntil([] { return false; }, 100);
    }

    ManualTimerSource timers_;
    QList<std::shared_ptr<Gate>> gates_;
    int offers = 0;
};

TEST_F(DashboardTourTest, TheTourWaitsForTheFirstLoadAndShowsTheSectionsOnScreen) {
    const struct {
        const char* name;
        bool fail;
        QStringList steps;
    } cases[] = {
        {"data", false, {"headerDesktop", "kpis", "performance", "alerts", "activity", "actions"}},
        // The error view has only the header to show.
        {"load error", true, {"headerDesktop"}},
    };
    for (const auto& c : cases) {
        startWith(R"({"dashboard":{"opted_in":true}})");
        gates_.clear();
        DashboardScreen* dashboard = open(c.fail);
        settle();
        EXPECT_EQ(sheet(), nullptr) << c.name << ": no tour while the first load runs";
        EXPECT_FALSE(dashboard->tour().dashboardTourStarted) << c.name;
        release();
        ASSERT_TRUE(passIntro()) << c.name;
        EXPECT_TRUE(dashboard->tour().dashboardTourStarted) << c.name;
        EXPECT_EQ(overlay()->stepKeys(), c.steps) << c.name;
        overlay()->exitAll();
        ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() == nullptr; })) << c.name;
        // Later loads leave a started tour alone.
        test::await(dashboard->loadData());
        settle();
        EXPECT_FALSE(sheet() && !sheet()->isClosing()) << c.name;
        delete dashboard;
    }
}

TEST_F(DashboardTourTest, TheFlowReachingTheDashboardStartsItsTourOnceLoaded) {
    startWith("{}");
    DashboardScreen* older = open();
    DashboardScreen* dashboard = open();
    // The older screen closing must not take the newer one's starter with it.
    delete older;
    tours().requestModuleTour("dashboard");
    settle();
    EXPECT_EQ(sheet(), nullptr) << "still loading";
    EXPECT_TRUE(tours().isPendingFlowDashboard());
    release();
    ASSERT_TRUE(passIntro());
    EXPECT_FALSE(tours().isPendingFlowDashboard());
    overlay()->exitAll();
    ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() == nullptr; }));

    // A closed dashboard leaves no starter behind.
    delete dashboard;
    tours().requestModuleTour("dashboard");
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(tours().isPendingFlowDashboard());
}

TEST_F(DashboardTourTest, TheFlowIsOfferedOnceAfterTheFirstFrame) {
    startWith("{}");
    DashboardScreen* dashboard = open();
    EXPECT_EQ(offers, 0) << "not before the first frame";
    settle();
    EXPECT_EQ(offers, 1);
    release();
    settle();
    test::await(dashboard->loadData());
    settle();
    EXPECT_EQ(offers, 1) << "reloads and rebuilds do not offer again";
    delete dashboard;
}

// The real offer: a sheet over the dashboard; declining skips every tour.
TEST_F(DashboardTourTest, DecliningTheOfferSkipsTheTours) {
    startWith("{}");
    tours().markReady();
    DashboardScreen::Deps deps;
    deps.load = []() -> QCoro::Task<DashboardData> { co_return DashboardData{}; };
    deps.timers = &timers_;
    deps.watchDatabase = false;
    auto* dashboard = new DashboardScreen(deps, screen);
    dashboard->setGeometry(0, 0, 800, 900);
    dashboard->show();
    ASSERT_TRUE(waitSheet());
    EXPECT_TRUE(sheetText().contains(translate("onboarding.flow_ask_title")));
    ASSERT_TRUE(pressKey("onboarding.flow_ask_no"));
    ASSERT_TRUE(settings_testing::waitUntil([&] { return progress("dashboard").skipped; }));
    EXPECT_TRUE(isTourFlowOfferedLocally());
    delete dashboard;
}

}  // namespace
