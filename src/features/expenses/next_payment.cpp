/*
 * Finds the date on which a recurring expense next falls due. nextPaymentDate reads all expenses,
 * keeps those of the same series and reckons from the latest date that groupRecurringSeries
 * reports; when no series comes out, or reading throws, it reckons from the expense's own date.
 */
#include "features/expenses/recurring_expenses.h"
#include "features/records/expense.h"

#include "core/errors.h"
#include "core/log.h"

namespace qw {

namespace {
Instant dateOf(const Expense& e) { return e.date ? *e.date : e.createdAt; }
// The entry that began a series has no parent, so its own id names the series; entries that point
// to it resolve to the same id.
QString seriesIdOf(const Expense& e) {
    return e.parentRecurringId && !e.parentRecurringId->isEmpty() ? *e.parentRecurringId : e.id;
}
int dayOfMonth(const Instant& at) { return at.toLocal().fields().day; }
}  // namespace

QCoro::Task<std::optional<Instant>> RecurringExpense::nextPaymentDate(Expense expense, AllExpensesReader allExpenses) {
    std::optional<Instant> next;
    if (!expense.isRecurring || !expense.recurringFrequency || expense.recurringFrequency->isEmpty()) co_return next;
    const QString frequency = *expense.recurringFrequency;
    const QString seriesId = seriesIdOf(expense);
    try {
        QCoro::Task<std::vector<Expense>> read = allExpenses();
        const std::vector<Expense> all = co_await std::move(read);
        QList<RecurringExpense> entries;
        for (const Expense& e : all) {
            if (e.id.isEmpty() || seriesIdOf(e) != seriesId) continue;
            entries << RecurringExpense{e.amount, dateOf(e), e.recurringFrequency.value_or(QString()), e.id,
                                        e.parentRecurringId.value_or(QString())};
        }
        const QList<RecurringSeries> series = groupRecurringSeries(entries);
        if (!series.isEmpty()) {
            const RecurringSeries& s = series.first();
            next = nextRecurringDate(s.latestDate, s.frequency.isEmpty() ? frequency : s.frequency, s.anchorDay);
            co_return next;
        }
    } catch (...) {
        debugLog(QString::fromUtf8("[RecurringExpense] sıradaki ödeme okunamadı: ") +
                 errorText(std::current_exception()));
    }
    // Reached when the read threw or no series came out: the expense then stands alone, with its
    // own day of the month as the anchor.
    const Instant own = dateOf(expense);
    next = nextRecurringDate(own, frequency, dayOfMonth(own));
    co_return next;
}

}  // namespace qw
