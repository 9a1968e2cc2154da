#pragma once
// Recurring expenses: the schedule rule, the series and their latest
// payments, the reminders of payments due or missed, the next payment of a
// series and its creation. Nothing is created on its own: the user confirms
// each payment.
#include "core/timestamps.h"
#include "data/queries/list_stream.h"
#include "features/records/expense.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class ExpenseRepo;
// Every expense of the signed-in user that is not deleted.
using AllExpensesReader = std::function<QCoro::Task<std::vector<Expense>>()>;

// One recorded expense of a series, as the projection reads it.
struct RecurringExpense {
    double amount = 0;
    Instant date;  // local: the expense's date, else its created_at
    QString frequency;
    QString id;
    QString parentId;  // empty for the series' first record

    // None for an expense that is not recurring or has no frequency. Otherwise the date after
    // the latest of its series (the expenses sharing its parent, or itself as the parent), on
    // the day of the month of the series' first expense; without a series, or when the series
    // cannot be read (logged), after the expense's own date.
    static QCoro::Task<std::optional<Instant>> nextPaymentDate(Expense expense, AllExpensesReader allExpenses);
};
using RecurringSeriesItem = RecurringExpense;

struct RecurringSeries {
    QString seriesId;
    QString latestId;
    Instant latestDate;
    int anchorDay = 1;  // day of month of the earliest record
    QString frequency;  // of the latest record
    double amount = 0;  // of the latest record
};

// The latest expense of a series with the series' anchor day.
struct RecurringSeriesHead {
    Expense expense;
    int anchorDay = 1;
};

// A payment of a series that is due soon or was missed.
struct RecurringReminder {
    Expense expense;  // the series' latest payment
    Instant nextPaymentDate;
    qint64 daysUntilPayment = 0;  // negative when overdue
};

// Upcoming payments by due date; one without a date after one with.
bool compareUpcomingPayments(const std::optional<Instant>& a, const std::optional<Instant>& b);

// The days of a month; month 13 is January of the next year.
int daysInMonth(int year, int month);

// Records with an id, grouped by parent id (or their own id when they have
// none), each series in the order it was first met.
QList<RecurringSeries> groupRecurringSeries(const QList<RecurringExpense>& records);

// The series' heads, in series order; callers pass the recurring expenses.
QList<RecurringSeriesHead> latestOfEachRecurringSeries(const std::vector<Expense>& expenses);

// "weekly" and "biweekly" move 7 or 14 calendar days at the same wall-clock
// time; "monthly", "quarterly" and "yearly" move to local midnight on the anchor
// day (the date's own day when none) 1, 3 or 12 months on, clamped to the last
// day of that month. Any other frequency gives the date unchanged.
Instant nextRecurringDate(const Instant& date, const QString& frequency, std::optional<int> anchorDay);

// The local days on which each series has a recorded payment (the expenses whose parent is
// the series), for lookups with recurringPaymentDayKey. Read in one query.
QCoro::Task<QSet<QString>> recurringPaymentDays(ExpenseRepo repo);
// The key of one payment day of a series in that set.
QString recurringPaymentDayKey(const QString& seriesId, const Instant& day);

// The reminders of the given recurring expenses as of `now`: per series every
// missed payment from the latest one on (at most 24 steps, none older than
// 365 days) and the next one when it falls within 7 days; days on which the
// series already has a payment (`hasPaymentOn`) are stepped over. Sorted by
// the due date.
QList<RecurringReminder>
recurringReminders(const std::vector<Expense>& recurring, const Instant& now,
                   const std::function<bool(const QString& seriesId, const Instant&)>& hasPaymentOn);

class RecurringExpenseService {
public:
    struct Deps {
        ExpenseRepo* repo = nullptr;         // ExpenseRepo::instance() when unset
        std::function<Instant()> now;        // the clock when unset
        std::function<int()> decimalPlaces;  // the settings' money places when unset
    };
    RecurringExpenseService() = default;
    explicit RecurringExpenseService(Deps deps) : deps_(std::move(deps)) {}

    static RecurringExpenseService& instance();
    static void resetInstance();

    // Creates the payment of the expense's series due on `dueDate` (the step
    // after the expense's date when none), copies its texts, amount and tax
    // share, writes its "from_recurring" entry and gives its id. Fails with
    // "Expense not found", "Expense is not recurring", "Invalid frequency" or
    // "Expense already exists for this date"; nothing is written then.
    QCoro::Task<QString> createNextPayment(QString expenseId, bool paid, std::optional<Instant> dueDate = {}) const;

    // The reminders, computed again after every change of the expenses; a
    // failure gives one empty list (logged). Nobody signed in: one empty list.
    ListStream<RecurringReminder> watchRecurringReminders() const;

    // When the expense's series is next due: from the series' latest payment
    // with its anchor day, or from the expense itself when the series cannot
    // be read. None for an expense that is not recurring.
    QCoro::Task<std::optional<Instant>> nextPaymentDate(Expense expense) const;

private:
    ExpenseRepo& repo() const;
    Deps deps_;
};

}  // namespace qw
