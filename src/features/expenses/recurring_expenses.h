#pragma once
// Recurring expenses: their series and the next due date of a series.
#include "core/timestamps.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

struct Expense;
// Every expense of the signed-in user that is not deleted.
using AllExpensesReader = std::function<QCoro::Task<std::vector<Expense>>()>;

// One recorded expense of a series, as the projection reads it.
struct RecurringExpense {
    double amount = 0;
    Instant date;  // local
    QString frequency;
    QString id;
    QString parentId;  // empty for the series' first record

    // None for an expense that is not recurring or has no frequency. Otherwise the date after
    // the latest of its series (the expenses sharing its parent, or itself as the parent), on
    // the day of the month of the series' first expense; without a series, or when the series
    // cannot be read (logged), after the expense's own date.
    static QCoro::Task<std::optional<Instant>> nextPaymentDate(Expense expense, AllExpensesReader allExpenses);
};

struct RecurringSeries {
    QString seriesId;
    QString latestId;
    Instant latestDate;
    int anchorDay = 1;  // day of month of the earliest record
    QString frequency;  // of the latest record
    double amount = 0;  // of the latest record
};

// Records with an id, grouped by parent id (or their own id when they have
// none), each series in the order it was first met.
QList<RecurringSeries> groupRecurringSeries(const QList<RecurringExpense>& records);

// "weekly" and "biweekly" move 7 or 14 calendar days at the same wall-clock
// time; "monthly", "quarterly" and "yearly" move to local midnight on the anchor
// day (the date's own day when none) 1, 3 or 12 months on, clamped to the last
// day of that month. Any other frequency gives the date unchanged.
Instant nextRecurringDate(const Instant& date, const QString& frequency, std::optional<int> anchorDay);

}  // namespace qw
