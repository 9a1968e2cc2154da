// Shots of the home screen over fixed figures: a busy month, an empty account, amounts hidden,
// a failed first load and the first load still running. Count-ups show their end values.
#include "gallery_shots.h"

#include "features/dashboard/dashboard_screen.h"
#include "ui/motion.h"

#include <QCoroTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

using namespace qw;

DashboardData busyMonth() {
    DashboardData d;
    d.monthRevenue = 18450.5;
    d.todayRevenue = 640;
    d.cashRevenue = 5230.5;
    d.digitalRevenue = 13220;
    d.potentialRevenue = 2890;
    d.monthExpenses = 4120.75;
    d.netProfit = 9876.4;
    d.marginPercent = 62.4;
    d.monthJobCount = 48;
    d.doneJobCount = 31;
    d.pendingJobCount = 9;
    d.activeJobCount = 6;
    d.overdueJobCount = 3;
    d.completionRate = 64.6;
    d.weekJobCount = 12;
    d.weekDoneCount = 7;
    d.clientCount = 1284;
    d.receivables = 3310.2;
    d.overdueInvoiceCount = 2;
    d.lowStockItems = {{"HU66 transponder blank", 0},
                       {"Yale cylinder 30/30", 1},
                       {"Remote shell VW 3-button", 2},
                       {"CR2032 battery", 3}};
    d.lowStockCount = 6;
    d.recentJobs = {{"j1", "Lockout — front door", "Anna Keller", "ACTIVE", 120},
                    {"j2", "Car key programming (Golf VII)", "Mehmet Yılmaz", "DONE", 240},
                    {"j3", "Cylinder change, 3 doors", "Hausverwaltung Nord GmbH", "PENDING", 385},
                    {"j4", "Safe opening", "Bert Jansen", "CANCEL", 0},
                    {"j5", "Spare keys x4", "Café Lindner", "DONE", 36}};
    d.upcomingTodos = {{"t1", "Order HU66 blanks", "2025-03-20T08:00:00.000Z", "3"},
                       {"t2", "Call back Mrs Keller about the quote", "2025-03-21T09:30:00.000Z", "2"},
                       {"t3", "Van service", "2025-03-24T07:00:00.000Z", "1"},
                       {"t4", "Tidy the key cutting bench", "9999-12-31T00:00:00.000Z", "1"}};
    return d;
}

QWidget* dashboardShot(std::function<QCoro::Task<DashboardData>()> load, bool hidden = false) {
    Motion::setReducedSource([] { return true; });
    DashboardScreen::setAmountsHiddenNow(hidden);
    QWidget* w = gallery::page(QSize(1280, 1760));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    DashboardScreen::Deps deps;
    deps.load = std::move(load);
    deps.displayName = [] { return QStringLiteral("Sam"); };
    deps.today = [] { return QDate(2025, 3, 19); };
    deps.moduleEnabled = [](const QString& module) { return module != QLatin1String("vault"); };
    deps.watchDatabase = false;
    v->addWidget(new DashboardScreen(deps));
    w->show();
    DashboardScreen::setAmountsHiddenNow(false);
    Motion::setReducedSource({});
    return w;
}

QCoro::Task<DashboardData> ready(DashboardData d) { co_return d; }
QCoro::Task<DashboardData> failing() {
    throw std::runtime_error("disk I/O error");
    co_return DashboardData{};
}
// Never finishes: the first load still runs.
QCoro::Task<DashboardData> pending() {
    co_await QCoro::sleepFor(std::chrono::hours(1));
    co_return DashboardData{};
}

const gallery::GalleryShotRegistration full(QStringLiteral("dashboard-screen-full"),
                                            [](QWidget*) { return dashboardShot([] { return ready(busyMonth()); }); });
const gallery::GalleryShotRegistration empty(QStringLiteral("dashboard-screen-empty"), [](QWidget*) {
    return dashboardShot([] { return ready(DashboardData{}); });
});
const gallery::GalleryShotRegistration hidden(QStringLiteral("dashboard-screen-hidden"), [](QWidget*) {
    return dashboardShot([] { return ready(busyMonth()); }, true);
});
const gallery::GalleryShotRegistration error(QStringLiteral("dashboard-screen-load-error"),
                                             [](QWidget*) { return dashboardShot(failing); });
const gallery::GalleryShotRegistration loading(QStringLiteral("dashboard-screen-loading"),
                                               [](QWidget*) { return dashboardShot(pending); });

}  // namespace
