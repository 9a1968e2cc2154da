/*
 * Turns record streams into calendar entries and merges them with a forecast into one sorted list.
 * events() wraps the record streams in EntriesSource, adds a ForecastSource, and hands them to
 * CombinedSource, which keeps the latest part per source and rebuilds the list on a delivery.
 * CombinedSource and ForecastSource keep their mutable data in a shared State that callbacks hold
 * weakly, so a late result finds it gone or stopped and is dropped. Stopping is final: start()
 * does not clear the stopped flag.
 */
#include "features/calendar/calendar_repo.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timer.h"
#include "data/queries/user_rows.h"
#include "data/table_watch.h"
#include "features/expenses/expense_repo.h"
#include "features/expenses/recurring_expenses.h"
#include "features/inbound/inbound_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/todos/todo_repo.h"

#include <memory>

namespace qw {

namespace {

using Entries = std::vector<CalendarEntry>;
using EntryStream = ListStream<CalendarEntry>;

// The entries of each list of a record stream.
template <class T> struct EntriesSource : EntryStream::Source {
    using Convert = std::function<Entries(const std::vector<T>&)>;
    EntriesSource(ListStream<T> inner, Convert convert) : inner(std::move(inner)), convert(std::move(convert)) {}
    void start(EntryStream::OnList onList, EntryStream::OnError onError, EntryStream::OnDone onDone) override {
        // The callback carries its own copy of convert, so a delivery does not reach back into
        // this source object.
        inner.listen(
            [convert = convert, onList = std::move(onList)](const std::vector<T>& rows) {
                // Calling an empty std::function throws, hence the check before converting.
                if (onList) onList(convert(rows));
            },
            std::move(onError), std::move(onDone));
    }
    void stop() override { inner.cancel(); }
    ListStream<T> inner;
    Convert convert;
};

template <class T> EntryStream entriesOf(ListStream<T> records, typename EntriesSource<T>::Convert convert) {
    return EntryStream(std::make_shared<EntriesSource<T>>(std::move(records), std::move(convert)));
}

// Keeps the latest part of every source and hands on the whole list after each delivery.
struct CombinedSource : EntryStream::Source {
    struct State {
        std::vector<Entries> parts;
        EntryStream::OnList onList;
        bool stopped = false;
    };

    explicit CombinedSource(std::vector<EntryStream> sources) : sources(std::move(sources)) {
        // Sized before any source is listened to, so parts[i] exists even if a source delivers
        // from inside listen(). The parameter of the same name has been moved from by now, so
        // this-> is needed to reach the member.
        state->parts.resize(this->sources.size());
    }

    // The merged stream passes neither errors nor the end of a source to its listener; the two
    // unnamed callbacks are dropped.
    void start(EntryStream::OnList onList, EntryStream::OnError, EntryStream::OnDone) override {
        state->onList = std::move(onList);
        std::weak_ptr<State> weak = state;
        for (size_t i = 0; i < sources.size(); ++i) {
            sources[i].listen(
                [weak, i](const Entries& part) {
                    const std::shared_ptr<State> s = weak.lock();
                    if (!s || s->stopped) return;
                    // Only this source's slot changes. With parts of 2, 0 and 3 entries, a
                    // delivery of 4 from source 1 gives a list of 9. A source that has not
                    // delivered yet counts as an empty part, so early lists can be incomplete.
                    s->parts[i] = part;
                    size_t total = 0;
                    for (const Entries& p : s->parts) total += p.size();
                    Entries all;
                    all.reserve(total);
                    for (const Entries& p : s->parts) all.insert(all.end(), p.begin(), p.end());
                    sortCalendarEntries(all);
                    // A copy: the listener may cancel the feed while it runs.
                    if (auto deliver = s->onList) deliver(all);
                },
                [i](std::exception_ptr error) {
                    debugLog(QStringLiteral("[CalendarRepo] Stream ") + QString::number(i) +
                             QStringLiteral(" error: ") + errorText(error));
                });
        }
    }

    void stop() override {
        // Set before the sources are cancelled, so a delivery arriving during the loop is ignored.
        state->stopped = true;
        state->onList = {};
        for (EntryStream& s : sources) s.cancel();
    }

    std::vector<EntryStream> sources;
    std::shared_ptr<State> state = std::make_shared<State>();
};

// The forecast recomputed on expense changes and on an hourly timer; a request counter
// drops every result but the newest.
struct ForecastSource : EntryStream::Source {
    // refresh() needs weak_from_this(), which works only while a shared_ptr owns the State;
    // ForecastSource creates it with make_shared.
    struct State : std::enable_shared_from_this<State> {
        CalendarRepo repo;
        std::unique_ptr<TableWatch> watch;
        std::unique_ptr<Timer> timer;
        EntryStream::OnList onList;
        quint64 requests = 0;
        bool stopped = false;

        explicit State(CalendarRepo r) : repo(std::move(r)) {}

        void refresh() {
            if (stopped) return;
            // Each refresh takes the next number. If requests 1 and 2 overlap, the counter stands
            // at 2, so result 1 is dropped whether it finishes before or after result 2.
            const quint64 request = ++requests;
            detach(compute(weak_from_this(), repo, request), nullptr, QStringLiteral("[CalendarRepo]"));
        }

        // Static and given everything by value: the repo copy lives in the coroutine frame for the
        // whole read, while the weak pointer lets the State go in the meantime.
        static QCoro::Task<void> compute(std::weak_ptr<State> weak, CalendarRepo repo, quint64 request) {
            Entries entries;
            try {
                QCoro::Task<Entries> read = repo.getFutureRecurringCalendarEvents();
                entries = co_await std::move(read);
            } catch (...) {
                debugLog(QStringLiteral("[CalendarRepo] tekrarlayan gider tahmini: ") +
                         errorText(std::current_exception()));
                co_return;
            }
            // Locked only after the read, since the State may have been destroyed or stopped, or a
            // newer request begun, while it was suspended.
            const std::shared_ptr<State> s = weak.lock();
            if (!s || s->stopped || s->requests != request) co_return;
            if (auto deliver = s->onList) deliver(entries);
        }
    };

    ForecastSource(CalendarRepo repo, TimerSource& timers)
        : state(std::make_shared<State>(std::move(repo))), timers(timers) {}
    ~ForecastSource() override { stop(); }

    void start(EntryStream::OnList onList, EntryStream::OnError, EntryStream::OnDone) override {
        // Must precede refresh(), or a read that finishes at once would find no listener and its
        // result would be lost.
        state->onList = std::move(onList);
        state->refresh();
        AppDatabase& db = state->repo.database();
        state->watch = db.watchTables({QStringLiteral("expenses")});
        std::weak_ptr<State> weak = state;
        // Connected before listen() so that no change signal is missed. The watch is also the
        // context object, so the connection ends with it.
        QObject::connect(state->watch.get(), &TableWatch::changed, state->watch.get(), [weak] {
            if (const std::shared_ptr<State> s = weak.lock()) s->refresh();
        });
        state->watch->listen();
        state->timer = timers.create();
        state->timer->startRepeating(
            std::chrono::duration_cast<std::chrono::milliseconds>(CalendarRepo::kForecastRefresh), [weak] {
                if (const std::shared_ptr<State> s = weak.lock()) s->refresh();
            });
    }

    void stop() override {
        state->stopped = true;
        state->onList = {};
        // The timer and the watch are null until start() has run, and the destructor calls stop()
        // even for a source never started.
        if (state->timer) state->timer->stop();
        if (state->watch) state->watch->cancel();
    }

    std::shared_ptr<State> state;
    // Held by reference, so the timer source must outlive this object.
    TimerSource& timers;
};

// The signed-in user's live rows of the table dated on `day` or later, as models; signed out, none.
template <class Table, class Model>
ListStream<Model> rowsDatedFrom(AppDatabase& db, const std::optional<QString>& user, const char* column,
                                const QString& day, Model (*toModel)(const typename Table::Data&),
                                QString orderBy = {}) {
    if (!user) return ListStream<Model>::just({});
    return watchLiveRowsOfUserDatedFrom<Table>(db, *user, column, day, std::move(orderBy)).map(toModel);
}

}  // namespace

// With no sources the merged stream delivers nothing, not even an empty list.
EntryStream CalendarRepo::combineEntryStreams(std::vector<EntryStream> sources) {
    return EntryStream(std::make_shared<CombinedSource>(std::move(sources)));
}

EntryStream CalendarRepo::watchAllEvents() const {
    return events({JobRepo(deps()).watchAll(), TodoRepo(deps()).watchAll(), InvoiceRepo(deps()).watchAll(),
                   ExpenseRepo(deps()).watchAll(), InboundRepo(deps()).watchOrders()});
}

EntryStream CalendarRepo::watchReminderEvents(const Instant& now) const {
    // Two days: the stored text is UTC, a reminder at most a day after the local day it is on.
    const QDate from = now.toUtc().date().addDays(-2);
    // ISO text puts year, month and day in that order, so text order equals date order. Example:
    // at 01:00 on the 10th, three hours ahead of UTC, it is 22:00 on the 9th in UTC, and the range
    // starts on the 7th.
    const QString day = from.toString(Qt::ISODate);
    // Read once per call: the streams built from it stay with this user, so a change of user needs
    // a new call.
    const std::optional<QString> user = currentUserId();
    AppDatabase& db = database();
    return events({JobRepo(deps()).watchScheduledFrom(from),
                   rowsDatedFrom<TodosTable>(db, user, "due_date", day, &Todo::fromRow),
                   rowsDatedFrom<InvoicesTable>(db, user, "due_date", day, &InvoiceRepo::fromRow),
                   rowsDatedFrom<ExpensesTable>(db, user, "date", day, &Expense::fromRow),
                   // In the order InboundRepo::watchOrders gives them.
                   rowsDatedFrom<InboundOrdersTable>(db, user, "expected_date", day, &InboundOrder::fromRow,
                                                     QStringLiteral("COALESCE(updated_at, created_at) DESC"))});
}

EntryStream CalendarRepo::events(RecordStreams records) const {
    // Captured by value below because the streams go on converting after this call has returned.
    const CalendarTranslate translate = translator();
    std::vector<EntryStream> sources;
    sources.push_back(entriesOf<Job>(std::move(records.jobs), [translate](const std::vector<Job>& rows) {
        return jobCalendarEntries(rows, translate);
    }));
    sources.push_back(entriesOf<Todo>(std::move(records.todos), [translate](const std::vector<Todo>& rows) {
        return todoCalendarEntries(rows, translate);
    }));
    sources.push_back(entriesOf<Invoice>(std::move(records.invoices), &invoiceCalendarEntries));
    sources.push_back(entriesOf<Expense>(std::move(records.expenses), &expenseCalendarEntries));
    sources.push_back(entriesOf<InboundOrder>(std::move(records.inbound), &inboundCalendarEntries));
    // The push order fixes each source's index, which is the number CombinedSource logs on an
    // error; the forecast is 5.
    sources.push_back(watchRecurringForecast());
    return combineEntryStreams(std::move(sources));
}

EntryStream CalendarRepo::watchRecurringForecast() const {
    // The source stores a copy of this repo, so the feed does not depend on the repo object
    // staying alive.
    return EntryStream(std::make_shared<ForecastSource>(*this, timers_ ? *timers_ : TimerSource::real()));
}

QCoro::Task<Entries> CalendarRepo::getFutureRecurringCalendarEvents() const {
    try {
        const ExpenseRepo expenses(deps());
        QCoro::Task<std::vector<Expense>> readRecurring = expenses.getRecurringExpenses();
        const std::vector<Expense> recurring = co_await std::move(readRecurring);
        QCoro::Task<QSet<QString>> readDays = recurringPaymentDays(expenses);
        const QSet<QString> paid = co_await std::move(readDays);
        // A series and day count as paid when their key is in the set, so recurringPaymentDays
        // must build its keys the same way as recurringPaymentDayKey.
        co_return recurringForecastEntries(recurring, Clock::now(), [&paid](const QString& series, const Instant& day) {
            return paid.contains(recurringPaymentDayKey(series, day));
        });
    } catch (...) {
        debugLog(QString::fromUtf8("❌ getFutureRecurringCalendarEvents error: ") + errorText(std::current_exception()));
    }
    // Reached only after a failure. ForecastSource delivers this empty list like any other result,
    // so it replaces the earlier forecast.
    co_return Entries{};
}

}  // namespace qw
