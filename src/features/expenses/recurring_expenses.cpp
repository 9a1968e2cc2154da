#include "features/expenses/recurring_expenses.h"

#include <QHash>
#include <algorithm>

namespace qw {

QList<RecurringSeries> groupRecurringSeries(const QList<RecurringExpense>& records) {
    QHash<QString, qsizetype> index;
    QList<QList<const RecurringExpense*>> groups;
    QStringList keys;
    for (const RecurringExpense& r : records) {
        if (r.id.isEmpty()) continue;
        const QString key = r.parentId.isEmpty() ? r.id : r.parentId;
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, groups.size());
            groups.append(QList<const RecurringExpense*>());
            keys.append(key);
        }
        groups[*it].append(&r);
    }
    QList<RecurringSeries> out;
    out.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        QList<const RecurringExpense*>& g = groups[i];
        std::stable_sort(g.begin(), g.end(),
                         [](const RecurringExpense* a, const RecurringExpense* b) { return a->date < b->date; });
        const RecurringExpense& latest = *g.last();
        RecurringSeries s;
        s.seriesId = keys[i];
        s.latestId = latest.id;
        s.latestDate = latest.date;
        s.anchorDay = g.first()->date.toLocal().day();
        s.frequency = latest.frequency;
        s.amount = latest.amount;
        out.append(std::move(s));
    }
    return out;
}

Instant nextRecurringDate(const Instant& date, const QString& frequency, std::optional<int> anchorDay) {
    const Instant local = date.toLocal();
    const Instant::Fields f = local.fields();
    const QDate day(int(f.year), f.month, f.day);
    const auto atDay = [&f](const QDate& d) {
        return Instant::local(d.year(), d.month(), d.day(), f.hour, f.minute, f.second, f.microsecond);
    };
    int months = 0;
    if (frequency == u"weekly") return atDay(day.addDays(7));
    if (frequency == u"biweekly") return atDay(day.addDays(14));
    if (frequency == u"monthly")
        months = 1;
    else if (frequency == u"quarterly")
        months = 3;
    else if (frequency == u"yearly")
        months = 12;
    else
        return date;
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(months);
    const int wanted = anchorDay.value_or(f.day);
    const int clamped = std::clamp(wanted, 1, first.daysInMonth());
    return Instant::local(first.year(), first.month(), clamped);
}

}  // namespace qw
