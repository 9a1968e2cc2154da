// Shots of the home screen over fixed figures: a busy month, an empty account, amounts hidden,
// a failed first load and the first load still running. Count-ups show their end values.
#include "gallery_shots.h"

#include "core/translations.h"
#include "features/dashboard/dashboard_rows.h"
#include "features/dashboard/dashboard_screen.h"
#include "ui/display/info_tile.h"
#include "ui/motion.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <iterator>
#include <stdexcept>

namespace {

using namespace qw;

// Shows DashboardScreen over made-up figures by giving it coroutines in place of its data source.
// dashboardShot does the wiring: it fills Deps, builds the screen, brings the hidden-amounts
// choice to the wanted state and shows the page. The loaders ready, failing and pending provide
// the three outcomes of a first load. Reduced motion is set through a static function and not on
// the screen, so it is turned on before the screen is built and reset after show(). rowsShot goes
// without the screen and builds single rows from small tables.
DashboardData busyMonth() {
    DashboardData d;
    d.monthRevenue = 18450.5;
    d.todayRevenue = 640;
    // Cash and digital add up to the month's revenue: 5230.5 + 13220 = 18450.5. Nothing here
    // computes the sum, so change the three together.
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
    // 31 done of 48 jobs is 64.58 percent, written as 64.6. It is a literal, so it has to follow
    // the counts by hand.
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
    // Higher than the four items listed above: the count is a value of its own and not the length
    // of the list.
    d.lowStockCount = 6;
    d.recentJobs = {{"j1", "Lockout — front door", "Anna Keller", "ACTIVE", 120},
                    {"j2", "Car key programming (Golf VII)", "Mehmet Yılmaz", "DONE", 240},
                    {"j3", "Cylinder change, 3 doors", "Hausverwaltung Nord GmbH", "PENDING", 385},
                    {"j4", "Safe opening", "Bert Jansen", "CANCEL", 0},
                    {"j5", "Spare keys x4", "Café Lindner", "DONE", 36}};
    // All are due after 19 March 2025, the day dashboardShot gives as today; moving that day can
    // turn them overdue.
    d.upcomingTodos = {{"t1", "Order HU66 blanks", "2025-03-20T08:00:00.000Z", "3"},
                       {"t2", "Call back Mrs Keller about the quote", "2025-03-21T09:30:00.000Z", "2"},
                       {"t3", "Van service", "2025-03-24T07:00:00.000Z", "1"},
                       {"t4", "Tidy the key cutting bench", "9999-12-31T00:00:00.000Z", "1"}};
    return d;
}

QWidget* dashboardShot(std::function<QCoro::Task<DashboardData>()> load, bool hidden = false) {
    // Has to come before the screen is constructed, so that anything reading it while the screen
    // is built or shown already finds reduced motion.
    Motion::setReducedSource([] { return true; });
    QWidget* w = gallery::page(QSize(1280, 1760));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    DashboardScreen::Deps deps;
    deps.load = std::move(load);
    deps.displayName = [] { return QStringLiteral("Sam"); };
    // A fixed day keeps the shot the same on each run and in step with the due dates in busyMonth.
    deps.today = [] { return QDate(2025, 3, 19); };
    // Reports every module as enabled except vault.
    deps.moduleEnabled = [](const QString& module) { return module != QLatin1String("vault"); };
    // The figures come from load alone, so there is no database to watch for changes.
    deps.watchDatabase = false;
    // Does nothing, so no tour is offered on top of the screen.
    deps.offerTourFlow = [](QWidget*) {};
    auto* screen = new DashboardScreen(deps);
    // The choice outlives a screen, so each shot sets it as it needs.
    if (screen->amountsHidden() != hidden) screen->toggleAmountsHidden();
    v->addWidget(screen);
    w->show();
    // Drops the override, so shots built later in the same run do not inherit it.
    Motion::setReducedSource({});
    return w;
}

// d is taken by value on purpose: a coroutine keeps its parameters in its frame, whereas a
// reference to the caller's temporary could dangle once the task is suspended.
QCoro::Task<DashboardData> ready(DashboardData d) { co_return d; }
QCoro::Task<DashboardData> failing() {
    throw std::runtime_error("disk I/O error");
    // Never reached, yet needed: co_return is what makes this function a coroutine. Without it the
    // exception would leave the call itself instead of being kept in the task and thrown where the
    // task is awaited.
    co_return DashboardData{};
}
// Never finishes: the first load still runs.
QCoro::Task<DashboardData> pending() {
    // The wait is an hour, far longer than a shot takes. A gallery left open past that would
    // receive the empty data.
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
// The card rows one by one: job statuses with and without an amount, task priorities with an
// overdue, a coming and no due date, the empty state, and the details tiles.
QWidget* rowsShot() {
    QWidget* w = gallery::page(QSize(900, 860));
    auto* grid = new QHBoxLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(24);
    auto* left = new QVBoxLayout;
    // The rows cover a lower-case status beside upper-case ones, an empty client name, a hidden
    // amount and an amount of 0.
    const struct {
        const char* title;
        const char* client;
        const char* status;
        double amount;
        bool hidden;
    } jobs[] = {{"Lockout — front door", "Anna Keller", "active", 120, false},
                {"Car key programming (Golf VII)", "Mehmet Yılmaz", "DONE", 240, false},
                {"Cylinder change", "", "PENDING", 385, true},
                {"Safe opening", "Bert Jansen", "CANCEL", 0, false}};
    // The flag i + 1 < size tells a row that another follows: with four jobs it is true for 0, 1
    // and 2 and false for 3. The size is cast to a signed type to match i.
    for (qsizetype i = 0; i < qsizetype(std::size(jobs)); ++i)
        left->addWidget(new RecentJobRow({jobs[i].title, jobs[i].client, jobs[i].status, jobs[i].amount,
                                          i + 1 < qsizetype(std::size(jobs)), jobs[i].hidden},
                                         [] {}));
    left->addSpacing(16);
    // Passed to the rows instead of the real date, so 18 March stays overdue, the 19th is today
    // and the 21st is still to come.
    const QDate today(2025, 3, 19);
    const struct {
        const char* task;
        const char* due;
        int priority;
    } todos[] = {{"Order HU66 blanks", "2025-03-18T08:00:00", 3},
                 {"Call back Mrs Keller about the quote and the spare keys she asked for", "2025-03-21T09:30:00", 2},
                 {"Van service", "2025-03-19T07:00:00", 1},
                 {"Tidy the key cutting bench", "", 4}};
    for (qsizetype i = 0; i < qsizetype(std::size(todos)); ++i) {
        UpcomingTodoRowData row{todos[i].task, std::nullopt, todos[i].priority, i + 1 < qsizetype(std::size(todos))};
        // Tests the first character: an empty string starts with the terminator, so dueDate stays
        // nullopt and the row has no due date, which is not the same as an empty one.
        if (*todos[i].due) row.dueDate = QString::fromLatin1(todos[i].due);
        left->addWidget(new UpcomingTodoRow(
            row, [] {}, today));
    }
    left->addWidget(
        new DashboardEmptyState(translate(QStringLiteral("dashboard.no_recent_jobs")), QStringLiteral("work_off")));
    left->addStretch(1);
    // The columns share the width 3 to 2. Of 900, the margins take 48 and the gap 24, which leaves
    // 828: about 497 on the left and 331 on the right, if the minimum widths allow.
    grid->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    right->addWidget(
        new InfoTile(QStringLiteral("inventory_2"), QStringLiteral("SKU"), QStringLiteral("HU66-T-01"), [] {}));
    // No callback here, unlike the tile above, so both kinds stand in one column.
    right->addWidget(new InfoTile(QStringLiteral("location_on"), QStringLiteral("Storage"),
                                  QStringLiteral("Van shelf 3, left drawer, behind the cylinder boxes")));
    right->addWidget(new InfoTile(QStringLiteral("warning"), QStringLiteral("Critical quantity"), QStringLiteral("5")));
    right->addStretch(1);
    grid->addLayout(right, 2);
    w->show();
    return w;
}

const gallery::GalleryShotRegistration rows(QStringLiteral("dashboard-rows"), [](QWidget*) { return rowsShot(); });
const gallery::GalleryShotRegistration loading(QStringLiteral("dashboard-screen-loading"),
                                               [](QWidget*) { return dashboardShot(pending); });

}  // namespace
