// The home screen's loads and what its sections show: reloads after bursts of writes, results
// of closed screens and of older loads dropped, masking, quick actions and alerts.
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/dashboard_view.h"

#include "core/async.h"
#include "core/money.h"
#include "support/await_task.h"
#include "support/mouse_drag.h"
#include "support/wait_until.h"
#include "ui/overlay_host.h"
#include "ui/toast.h"

#include <QCoroTimer>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

namespace qw {
namespace {

DashboardData withRevenue(double revenue) {
    DashboardData d;
    d.monthRevenue = revenue;
    return d;
}

class DashboardScreenTest : public ::testing::Test {
protected:
    // Toasts need the window's overlay layer.
    void SetUp() override {
        window.resize(1200, 800);
        previousRoot = OverlayHost::root();
        OverlayHost::setRoot(OverlayHost::install(&window));
    }
    void TearDown() override {
        dismissToast();
        OverlayHost::setRoot(previousRoot);
    }
    // A screen whose loads answer after `delays` (ms, in start order) with revenue 1, 2, 3 ...
    std::unique_ptr<DashboardScreen> make(QList<int> delays = {0}) {
        delays_ = std::move(delays);
        DashboardScreen::Deps deps;
        deps.load = [this]() -> QCoro::Task<DashboardData> {
            const int n = ++loads;
            const int delay = delays_.value(n - 1, 0);
            if (delay > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
            ++answered;
            if (failFrom && n >= failFrom) throw std::runtime_error("read failed");
            co_return withRevenue(n);
        };
        deps.timers = &timers;
        deps.watchDatabase = false;
        deps.displayName = [] { return QStringLiteral("Sam"); };
        deps.moduleEnabled = [](const QString&) { return true; };
        deps.offerTourFlow = [](QWidget*) {};
        return std::make_unique<DashboardScreen>(deps);
    }
    QWidget window;
    QPointer<OverlayHost> previousRoot;
    ManualTimerSource timers;
    QList<int> delays_;
    int loads = 0;
    int answered = 0;
    int failFrom = 0;
};

TEST_F(DashboardScreenTest, ABurstOfWritesReloadsOnceHalfASecondAfterTheLast) {
    auto screen = make();
    ASSERT_EQ(loads, 1);
    for (int i = 0; i < 10; ++i) {
        if (i > 0) timers.advance(std::chrono::milliseconds(30));
        screen->onTablesChanged({QStringLiteral("jobs")});
    }
    screen->onTablesChanged({QStringLiteral("settings_cache")});  // not a table it reads
    timers.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(loads, 1);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(test::waitUntil([&] { return screen->data() && screen->data()->monthRevenue == 2; }));
    timers.advance(std::chrono::seconds(5));
    EXPECT_EQ(loads, 2);
}

TEST_F(DashboardScreenTest, PullingTheListDownFromItsTopLoadsAgain) {
    auto screen = make();
    screen->setParent(&window);
    screen->resize(1200, 800);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->data().has_value(); }));
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    test::mouseDrag(scroll->viewport(), QPointF(100, 20), QPointF(100, 70));
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(test::waitUntil([&] { return screen->data() && screen->data()->monthRevenue == 2; }));
    screen->setParent(nullptr);
}

TEST_F(DashboardScreenTest, TheNewestLoadWinsAndAClosedScreenKeepsNothing) {
    {
        // The first load answers last: its older figures must not replace the second's.
        auto screen = make({60, 5});
        auto second = screen->loadData();
        ASSERT_TRUE(test::waitUntil([&] { return answered == 2; }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(screen->data());
        EXPECT_EQ(screen->data()->monthRevenue, 2);
    }
    {
        loads = answered = 0;
        auto screen = make({30});
        screen->close();
        ASSERT_TRUE(test::waitUntil([&] { return answered == 1; }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(screen->data());
        EXPECT_TRUE(screen->loading());
        screen->onTablesChanged({QStringLiteral("jobs")});
        timers.advance(std::chrono::seconds(1));
        EXPECT_EQ(loads, 1) << "a closed screen does not reload";
    }
}

TEST_F(DashboardScreenTest, AFailedFirstLoadShowsTheErrorAndALaterFailureKeepsTheFigures) {
    failFrom = 1;
    auto failing = make();
    ASSERT_TRUE(test::waitUntil([&] { return !failing->loading(); }));
    EXPECT_EQ(failing->loadError(), QStringLiteral("dashboard.load_error"));
    EXPECT_FALSE(failing->data());

    loads = 0;
    failFrom = 2;
    auto screen = make();
    ASSERT_TRUE(test::waitUntil([&] { return screen->data().has_value(); }));
    dismissToast();
    test::await(screen->loadData());
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(screen->data());
    EXPECT_EQ(screen->data()->monthRevenue, 1);
    EXPECT_FALSE(screen->loadError());
    EXPECT_NE(currentToastEntry(), nullptr) << "a failed reload over shown figures tells so";
    dismissToast();

    // The same failure arriving after the screen closed tells nothing.
    loads = answered = 0;
    auto closing = make({0, 30});
    ASSERT_TRUE(test::waitUntil([&] { return closing->data().has_value(); }));
    detach(closing->loadData(), closing.get(), QStringLiteral("test"));
    closing->close();
    ASSERT_TRUE(test::waitUntil([&] { return answered == 2; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(currentToastEntry(), nullptr);
}

TEST_F(DashboardScreenTest, HiddenAmountsOutliveTheScreen) {
    DashboardScreen::setAmountsHiddenNow(false);
    {
        auto screen = make();
        EXPECT_FALSE(screen->amountsHidden());
        screen->toggleAmountsHidden();
    }
    auto again = make();
    EXPECT_TRUE(again->amountsHidden());
    again->toggleAmountsHidden();
    EXPECT_FALSE(DashboardScreen::amountsHiddenNow());
}

TEST(DashboardView, MaskingQuickActionsAndAlerts) {
    EXPECT_EQ(formatMaskedMoney(12.5, true), "••••");
    EXPECT_EQ(formatMaskedMoney(12.5, false), formatMoney(12.5));
    EXPECT_EQ(formatMaskedCount(7.6, false), "8");
    EXPECT_EQ(formatMaskedCount(7, true), "••••");

    const struct {
        const char* name;
        QSet<QString> off;
        int shown;
        int rows;
    } modules[] = {{"all on", {}, 10, 2},
                   {"vault off", {"vault"}, 9, 2},
                   {"four optional ones off", {"vault", "inbound", "vehicles", "properties"}, 6, 2}};
    for (const auto& m : modules) {
        const QList<QuickActionEntry> shown =
            visibleQuickActions([&](const QString& module) { return !m.off.contains(module); });
        EXPECT_EQ(shown.size(), m.shown) << m.name;
        EXPECT_EQ(quickActionRows(int(shown.size())), m.rows) << m.name;
        for (const QuickActionEntry& a : shown) EXPECT_FALSE(m.off.contains(a.labelKey.section('.', 0, 0))) << m.name;
    }
    EXPECT_EQ(quickActionRows(0), 0);
    EXPECT_EQ(quickActionRows(5), 1);

    const auto echo = [](const QString& key, const QStringList& args) { return key + ":" + args.join(','); };
    DashboardData d;
    EXPECT_FALSE(hasAlerts(d));
    d.lowStockItems = {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 3}};
    d.lowStockCount = 5;
    d.overdueInvoiceCount = 2;
    ASSERT_TRUE(hasAlerts(d));
    QStringList texts;
    for (const DashboardAlert& a : dashboardAlerts(d, false, echo)) texts << a.text;
    EXPECT_EQ(texts, (QStringList{"dashboard.overdue_invoices_alert:2", "dashboard.low_stock_alert:a,0",
                                  "dashboard.low_stock_alert:b,1", "dashboard.low_stock_alert:c,2",
                                  "dashboard.more_low_stock:2"}));
    texts.clear();
    for (const DashboardAlert& a : dashboardAlerts(d, true, echo)) texts << a.text;
    EXPECT_EQ(texts.at(1), "dashboard.low_stock_alert:••••,•");
}

}  // namespace
}  // namespace qw
