#pragma once
// The dashboard's one-shot load from the signed-in user's local rows: the counts and sums in
// SQL, only bounded lists materialised, revenue from the reports' ledger.
#include "core/timestamps.h"
#include "features/dashboard/dashboard_data.h"
#include "features/feature_repo.h"

#include <QCoroTask>
#include <QString>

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

class DashboardRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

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
};

}  // namespace qw
