#pragma once
// The dashboard's one-shot load from the signed-in user's local rows: the counts and sums in
// SQL, only bounded lists materialised, revenue from the reports' ledger.
#include "core/timestamps.h"
#include "data/table_write_cache.h"
#include "features/dashboard/dashboard_data.h"
#include "features/records/feature_repo.h"
#include "features/reports/ciro_defteri.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace qw {

struct JobStatusCounts {
    int done = 0;
    int pending = 0;
    int active = 0;
    int cancelled = 0;
    int total = 0;
    double potentialRevenue = 0;
    int overdue = 0;
};

struct WeekJobCounts {
    int jobs = 0;
    int completed = 0;
};

struct ExpenseTotals {
    double total = 0;
    double deductibleTax = 0;
};

// The local-time windows of one load, taken from one "now".
struct DashboardWindows {
    Instant now;
    Instant monthStart;  // the 1st at 00:00
    Instant monthEnd;    // the last day at 23:59:59
    Instant monthEndMs;  // the same with 999 ms, for the ledger
    Instant todayStart;
    Instant weekStart;      // Monday 00:00 of this calendar week
    Instant nextWeekStart;  // the Monday after, 00:00
    static DashboardWindows at(const Instant& now);
};

// The load's statements (the plan test reads them as the repository runs them).
struct DashboardSql {
    static const QString jobStatus;
    static const QString week;
    static const QString expenses;
    static const QString overdueInvoices;
    static const QString lowStockCount;
    static const QString lowStock;
    static const QString recentJobs;
    static const QString upcomingTodos;
    static const QString jobItems;
    static const QString documentItems;
};

// What the load takes from the revenue ledger for one month window.
struct LedgerFigures {
    double monthRevenue = 0;
    double todayRevenue = 0;
    double cash = 0;
    double digital = 0;
    double collectedTax = 0;
    double open = 0;  // open amounts up to the month's end, unrounded
};

// The last ledger figures and what they were built for (database, user, decimals, windows),
// kept until the database reports a write to a table the ledger reads.
using LedgerFigureCache = TableWriteCache<LedgerFigures>;

class DashboardRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    // The screen's one repository; sign-out resets it, so no figure of one account is kept
    // for the next.
    static DashboardRepo& instance();
    static void resetInstance();

    // For the signed-in user with the settings' decimal places, at the clock's now. Fails with
    // "Not authenticated" before any read; any failing read fails the load (logged).
    QCoro::Task<DashboardData> load() const;
    QCoro::Task<DashboardData> loadFor(QString userId, int decimalPlaces, Instant now) const;

    QCoro::Task<JobStatusCounts> jobStatusCounts(QString userId, Instant monthStart, Instant monthEnd,
                                                 Instant todayStart) const;
    // Jobs of the calendar week from Monday 00:00 (inclusive) to the next Monday (exclusive).
    QCoro::Task<WeekJobCounts> weekJobCounts(QString userId, Instant weekStart, Instant nextWeekStart) const;
    QCoro::Task<ExpenseTotals> expenseTotals(QString userId, Instant from, Instant to) const;
    QCoro::Task<int> countOverdueInvoices(QString userId) const;
    QCoro::Task<QList<LowStockItem>> lowStockItems(QString userId) const;
    QCoro::Task<int> countLowStock(QString userId) const;
    QCoro::Task<QList<RecentJobItem>> recentJobs(QString userId) const;
    QCoro::Task<QList<UpcomingTodoItem>> upcomingTodos(QString userId) const;
    // Material cost of done jobs by completion date and of till sales by document date.
    QCoro::Task<double> productCost(QString userId, Instant from, Instant to, int decimalPlaces) const;

    // The cost of one stored item list: each map's quantity times cost_per_item, rounded per
    // line and in total; anything unreadable costs 0.
    static double lineItemsCost(const QString& json, int decimalPlaces);

    // The ledger's month figures, from a ledger holding at least the month's entries and every
    // open item up to the month's end.
    static LedgerFigures ledgerFigures(const CiroDefteri& ledger, const DashboardWindows& w);
    // How often this repository (and its copies) built the ledger: a reload after a change
    // of a table the ledger does not read uses the last build.
    int ledgerBuildsForTest() const;

private:
    std::shared_ptr<LedgerFigureCache> ledgerCache_ = std::make_shared<LedgerFigureCache>(CiroDefteri::sourceTables());
};

}  // namespace qw
