/*
 * Works out when recurring expenses fall due next, lists the unpaid and coming payments as
 * reminders, and records a payment as a new expense. Rows are grouped into series; the latest row
 * of a series gives the starting date and the earliest gives the day of the month, and from these
 * the schedule is stepped forward. A day counts as settled when its series and local calendar day
 * are found in a set of keys, so the code that fills the set and the code that queries it must
 * build keys the same way. The live stream repeats this calculation for the lists of expenses it
 * receives, one at a time.
 */
#include "features/expenses/recurring_expenses.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/expenses/expense_repo.h"
#include "settings/settings_service.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {

std::unique_ptr<RecurringExpenseService>& serviceSlot() {
    static std::unique_ptr<RecurringExpenseService> slot;
    return slot;
}

// Missing optionals become empty strings, and groupRecurringSeries takes an empty parent to mean
// that the row itself starts a series.
RecurringExpense seriesItemOf(const Expense& e) {
    return {e.amount, e.effectiveDate(), e.recurringFrequency.value_or(QString()), e.id,
            e.parentRecurringId.value_or(QString())};
}

// A stream of reminder lists over a stream of recurring expenses: each list
// of expenses, with the payment days read fresh, becomes one reminder list;
// while one is being computed only the newest list that arrives waits.
struct ReminderSource : ListStream<RecurringReminder>::Source {
    // Shared by the source and a running calculation. The run holds a strong pointer, so the state
    // outlives the source while a read is still pending.
    struct State {
        bool stopped = false;
        bool running = false;
        std::optional<std::vector<Expense>> waiting;
        ListStream<RecurringReminder>::OnList onList;
    };

    ReminderSource(ListStream<Expense> inner, std::function<QCoro::Task<QSet<QString>>()> paymentDays,
                   std::function<Instant()> now)
        : inner(std::move(inner)), paymentDays(std::move(paymentDays)), now(std::move(now)) {}

    void start(ListStream<RecurringReminder>::OnList onList, ListStream<RecurringReminder>::OnError,
               ListStream<RecurringReminder>::OnDone) override {
        state->onList = std::move(onList);
        std::weak_ptr<State> weak = state;
        auto days = paymentDays;
        auto clock = now;
        // The listener holds only a weak pointer, so a list that arrives after the source is gone
        // is dropped instead of touching freed state.
        inner.listen([weak, days, clock](const std::vector<Expense>& rows) {
            const std::shared_ptr<State> s = weak.lock();
            if (!s || s->stopped) return;
            // Overwrites a list not yet taken up: if B and then C arrive while A is being
            // computed, the run goes on with C and B is never shown.
            s->waiting = rows;
            if (!s->running) detach(run(s, days, clock), nullptr, QStringLiteral("[RecurringExpense]"));
        });
    }

    void stop() override {
        // A run suspended in its read cannot be cancelled from here; it sees this flag when it
        // resumes and leaves without delivering.
        state->stopped = true;
        state->onList = {};
        inner.cancel();
    }

    static QCoro::Task<void> run(std::shared_ptr<State> s, std::function<QCoro::Task<QSet<QString>>()> days,
                                 std::function<Instant()> clock) {
        s->running = true;
        while (s->waiting && !s->stopped) {
            // The list is taken out and the slot emptied before the first suspension, so that a
            // list arriving during the read lands in the empty slot and gives the loop another
            // round.
            const std::vector<Expense> rows = std::move(*s->waiting);
            s->waiting.reset();
            QList<RecurringReminder> reminders;
            try {
                QCoro::Task<QSet<QString>> read = days();
                const QSet<QString> paid = co_await std::move(read);
                reminders = recurringReminders(rows, clock(), [&paid](const QString& series, const Instant& day) {
                    return paid.contains(recurringPaymentDayKey(series, day));
                });
            } catch (...) {
                // A failed read is logged and delivered as an empty list, so the stream carries on
                // with the next list of expenses.
                debugLog(QString::fromUtf8("❌ watchRecurringReminders error: ") + errorText(std::current_exception()));
                reminders.clear();
            }
            // The stream may have been stopped during the read above, so the flag is checked again
            // before the callback is used.
            if (s->stopped) break;
            if (s->onList) s->onList(std::vector<RecurringReminder>(reminders.begin(), reminders.end()));
        }
        // Nothing suspends between the loop's last test and this line, so a later list finds the
        // flag cleared and starts a new run.
        s->running = false;
    }

    ListStream<Expense> inner;
    std::function<QCoro::Task<QSet<QString>>()> paymentDays;
    std::function<Instant()> now;
    std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace

// The key uses the local calendar day and drops the time, so a payment at 09:00 settles a due date
// at midnight of the same day. Series "abc" on 5 March 2024 gives "abc|2024-03-05".
QString recurringPaymentDayKey(const QString& seriesId, const Instant& day) {
    return seriesId + QLatin1Char('|') + day.toLocal().date().toString(Qt::ISODate);
}

// The repo is taken by value because the coroutine may still need it after the caller's object is
// gone. Without a signed-in user the set is empty, and dates that do not parse are skipped.
QCoro::Task<QSet<QString>> recurringPaymentDays(ExpenseRepo repo) {
    QSet<QString> out;
    const std::optional<QString> user = repo.currentUserId();
    if (!user) co_return out;
    QCoro::Task<std::vector<std::pair<QString, QString>>> read =
        repo.database().dao<ExpensesDao>().seriesPaymentDates(*user);
    const std::vector<std::pair<QString, QString>> rows = co_await std::move(read);
    out.reserve(qsizetype(rows.size()));
    for (const auto& [series, dateText] : rows)
        if (const std::optional<Instant> t = parseUtcDateTime(dateText)) out.insert(recurringPaymentDayKey(series, *t));
    co_return out;
}

// Months above 12 run on into later years: (2024, 14) becomes February 2025 and gives 28. The
// month must be at least 1.
int daysInMonth(int year, int month) {
    const int y = year + (month - 1) / 12;
    const int m = (month - 1) % 12 + 1;
    return QDate(y, m, 1).daysInMonth();
}

// A row belongs to its parent's id, or to its own id when it has no parent, so parent and children
// meet under one key in whatever order they arrive. Series come out in the order their first row
// was seen. The groups hold pointers into the records, which must stay unchanged until the
// function returns.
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
        // Members of one date keep the order they came in.
        std::stable_sort(g.begin(), g.end(),
                         [](const RecurringExpense* a, const RecurringExpense* b) { return a->date < b->date; });
        // With equal dates the row that came last in the input counts as the latest, because the
        // sort is stable.
        const RecurringExpense& latest = *g.last();
        RecurringSeries s;
        s.seriesId = keys[i];
        s.latestId = latest.id;
        s.latestDate = latest.date;
        // The anchor comes from the earliest row, since later ones may have been shortened by a
        // short month: rows on 31 January and 28 February give anchor 31, so March falls on the
        // 31st again.
        s.anchorDay = g.first()->date.toLocal().day();
        s.frequency = latest.frequency;
        s.amount = latest.amount;
        out.append(std::move(s));
    }
    return out;
}

// Finds the full expense behind the latest row of each series. The hash points into the caller's
// vector, while each head gets its own copy of the expense. If an id occurs twice, the later row
// is the one looked up.
QList<RecurringSeriesHead> latestOfEachRecurringSeries(const std::vector<Expense>& expenses) {
    QHash<QString, const Expense*> byId;
    QList<RecurringExpense> items;
    for (const Expense& e : expenses) {
        if (e.id.isEmpty()) continue;
        byId.insert(e.id, &e);
        items.append(seriesItemOf(e));
    }
    QList<RecurringSeriesHead> heads;
    for (const RecurringSeries& s : groupRecurringSeries(items))
        if (const Expense* latest = byId.value(s.latestId)) heads.append({*latest, s.anchorDay});
    return heads;
}

// Weekly steps keep the local time of day; month-based steps return local midnight. An unknown
// frequency returns the date unchanged, which callers can use to detect that there is no next
// date.
Instant nextRecurringDate(const Instant& date, const QString& frequency, std::optional<int> anchorDay) {
    const Instant local = date.toLocal();
    const Instant::Fields f = local.fields();
    const QDate day(int(f.year), f.month, f.day);
    // Calendar days, so the time of day stays across a daylight-saving change.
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
    // Months are added to the first of the month, so a short month cannot shift the result before
    // the wanted day is applied. From 31 January, monthly with anchor 31 goes to 1 February, then
    // is clamped to 28, or 29 in a leap year.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(months);
    const int wanted = anchorDay.value_or(f.day);
    const int clamped = std::clamp(wanted, 1, daysInMonth(first.year(), first.month()));
    return Instant::local(first.year(), first.month(), clamped);
}

// Missing dates sort last, and two missing dates compare as equal, which keeps this a valid
// ordering for std::stable_sort.
bool compareUpcomingPayments(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    if (!a || !b) return a.has_value() && !b.has_value();
    return a->isBefore(*b);
}

// Steps each series forward from its latest row, collecting unpaid dates until one is today or
// later. With today 10 March 2025 and a monthly series last dated 5 January, 5 February (-33 days)
// and 5 March (-5) are listed, and 5 April (26) ends the walk because it is more than 7 days
// ahead. Dates already paid are passed over.
QList<RecurringReminder> recurringReminders(const std::vector<Expense>& recurring, const Instant& now,
                                            const std::function<bool(const QString&, const Instant&)>& hasPaymentOn) {
    const QDate today = now.toLocal().date();
    QList<RecurringReminder> out;
    for (const RecurringSeriesHead& head : latestOfEachRecurringSeries(recurring)) {
        const std::optional<QString>& frequency = head.expense.recurringFrequency;
        if (!frequency || frequency->isEmpty()) continue;
        const QString series = head.expense.seriesId();
        Instant cursor = head.expense.effectiveDate();
        // Bounds the walk even when every date is paid; for a weekly series it reaches 24 weeks
        // past the latest row.
        for (int step = 0; step < 24; ++step) {
            const Instant next = nextRecurringDate(cursor, *frequency, head.anchorDay);
            // A frequency the schedule does not know stands still: one look is enough.
            if (!next.isAfter(cursor)) break;
            cursor = next;
            // Whole calendar days: a day of 23 or 25 hours still counts as one.
            const qint64 days = today.daysTo(cursor.toLocal().date());
            if (!hasPaymentOn(series, cursor)) {
                if (days > 7) break;
                out.append({head.expense, cursor, days});
                if (days >= 0) break;
            }
            // Tested after the date has been handled, so a series whose first due date is over a
            // year old still gives that one reminder, if unpaid, and then stops.
            if (days < -365) break;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const RecurringReminder& a, const RecurringReminder& b) {
        return compareUpcomingPayments(a.nextPaymentDate, b.nextPaymentDate);
    });
    return out;
}

// ---- the service ----

RecurringExpenseService& RecurringExpenseService::instance() {
    if (!serviceSlot()) serviceSlot() = std::make_unique<RecurringExpenseService>();
    return *serviceSlot();
}

// Destroys the shared service, so references obtained from instance() earlier must not be used
// afterwards; the next call builds a new one.
void RecurringExpenseService::resetInstance() { serviceSlot().reset(); }

ExpenseRepo& RecurringExpenseService::repo() const { return deps_.repo ? *deps_.repo : ExpenseRepo::instance(); }

// Copies a recurring expense to its next due date, or to dueDate when given, and returns the new
// id. The checks all come before the insert, so a missing source, a non-recurring one, an empty
// frequency or a date already taken throws with nothing written.
QCoro::Task<QString> RecurringExpenseService::createNextPayment(QString expenseId, bool paid,
                                                                std::optional<Instant> dueDate) const {
    const ExpenseRepo& r = repo();
    QCoro::Task<std::optional<Expense>> read = r.getExpense(expenseId);
    const std::optional<Expense> source = co_await std::move(read);
    if (!source) throw std::runtime_error("Expense not found");
    if (!source->isRecurring) throw std::runtime_error("Expense is not recurring");
    if (!source->recurringFrequency || source->recurringFrequency->isEmpty())
        throw std::runtime_error("Invalid frequency");
    const Instant due =
        dueDate ? *dueDate : nextRecurringDate(source->effectiveDate(), *source->recurringFrequency, {});
    const QString series = source->seriesId();
    QCoro::Task<bool> check = r.hasRecurringChildOnDate(series, due);
    const bool exists = co_await std::move(check);
    if (exists) throw std::runtime_error("Expense already exists for this date");

    const int places = deps_.decimalPlaces ? deps_.decimalPlaces() : SettingsService::instance().decimalPlaces();
    const QString dueText = toUtcIso(due);
    Json map = Json::object();
    map["title"] = source->title.toStdString();
    map["amount"] = source->amount;
    map["category"] = source->category.toStdString();
    map["custom_category"] = source->customCategory ? Json(source->customCategory->toStdString()) : Json();
    map["vendor"] = source->vendor.toStdString();
    map["description"] = source->description.toStdString();
    map["date"] = dueText.toStdString();
    map["is_recurring"] = true;
    map["recurring_frequency"] = source->recurringFrequency->toStdString();
    // The parent is the series id, not the expense copied from, so a payment made from another
    // payment stays in the same series.
    map["parent_recurring_id"] = series.toStdString();
    map["is_tax_deductible"] = source->isTaxDeductible;
    map["tax_deductible_percentage"] = source->taxDeductiblePercentage;
    // The tax amount is worked out afresh from amount and percentage with the current decimal
    // places, not copied from the source.
    map["tax_deductible_amount"] =
        source->isTaxDeductible ? includedTaxAmount(places, source->amount, source->taxDeductiblePercentage) : 0.0;
    map["exclude_from_reports"] = source->excludeFromReports;
    map["is_paid"] = paid;
    QCoro::Task<QString> insert = r.insertExpense(map);
    const QString id = co_await std::move(insert);

    Json details = Json::object();
    details["source_expense_id"] = expenseId.toStdString();
    details["title"] = source->title.toStdString();
    details["amount"] = source->amount;
    details["date"] = dueText.toStdString();
    // Has to follow the insert, because the history entry is filed under the new expense's id.
    QCoro::Task<void> history = r.addHistory(details, id, QStringLiteral("from_recurring"));
    co_await std::move(history);
    co_return id;
}

ListStream<RecurringReminder> RecurringExpenseService::watchRecurringReminders() const {
    const ExpenseRepo& r = repo();
    const std::optional<QString> user = r.currentUserId();
    if (!user) return ListStream<RecurringReminder>::just({});
    // The repo and the dependencies are captured by copy, so the stream does not refer back to
    // this service object.
    auto days = [r]() { return recurringPaymentDays(r); };
    const Deps deps = deps_;
    auto clock = [deps] { return deps.now ? deps.now() : Clock::now(); };
    return ListStream<RecurringReminder>(std::make_shared<ReminderSource>(r.watchRecurring(), days, clock));
}

QCoro::Task<std::optional<Instant>> RecurringExpenseService::nextPaymentDate(Expense expense) const {
    const ExpenseRepo r = repo();
    // The reader looks up the user when it is called, not when it is created, and yields an empty
    // list if nobody is signed in.
    AllExpensesReader all = [r]() -> QCoro::Task<std::vector<Expense>> {
        std::vector<Expense> out;
        const std::optional<QString> user = r.currentUserId();
        if (!user) co_return out;
        QCoro::Task<std::vector<ExpensesTableData>> read = r.database().dao<ExpensesDao>().getForUser(*user);
        for (const ExpensesTableData& row : co_await std::move(read)) out.push_back(Expense::fromRow(row));
        co_return out;
    };
    QCoro::Task<std::optional<Instant>> next = RecurringExpense::nextPaymentDate(std::move(expense), std::move(all));
    co_return co_await std::move(next);
}

}  // namespace qw
