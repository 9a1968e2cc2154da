// The expenses list over 100k expenses: its first page (30 rows) with a search and the four
// figures of its totals bar over the same rows, through the access object (conditions
// built, search index brought up to date, statements sent to the database worker, rows read
// into records, lists delivered on this thread), against the same five statements prepared
// once on a plain SQLite connection. And the recurring reminders of 1,000 monthly series
// with a year of payments each. QW_BENCH_PLANS=1 prints the five statements' plans.
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/list_stream.h"
#include "features/expenses/recurring_expenses.h"

#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <random>

namespace {

using namespace qw;
using qw::bench::await;
using qw::bench::bareIds;
using qw::bench::openReadOnly;
using qw::bench::randomIso;

// One row in fifty belongs to `other-user`, so `u1`, whom every search asks for, owns 98,000 of
// them.
constexpr int kExpenses = 100000;

// Runs parallel to kCategories: one random index from 0 to 9 picks from both, so the two lists
// must keep the same length and order. A change in length also needs the `% 10` in the fill
// changed. The umlauts are UTF-8, which is why the titles are read with fromUtf8.
const char* const kTitles[] = {"Diesel Tankstelle", "Miete Werkstatt", "Schlüsselrohlinge", "Mittagessen",
                               "Versicherung Kfz",  "Werbung Flyer",   "Software Abo",      "Paketversand",
                               "Büromaterial",      "Zoll Gebühr"};
const char* const kCategories[] = {"expenses.cat_fuel",     "expenses.cat_rent",      "expenses.cat_inventory",
                                   "expenses.cat_food",     "expenses.cat_insurance", "expenses.cat_marketing",
                                   "expenses.cat_software", "expenses.cat_shipping",  "expenses.cat_supplies",
                                   "expenses.cat_customs"};

// The members' order matters: `dir` is declared first and so removed last, after the database
// living in it has been destroyed.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    sqlite3* raw = nullptr;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        // The fill is one transaction, as a commit for each of 100,000 inserts would dominate the
        // set-up. The seed is fixed, so each run searches the same rows; one more draw anywhere in
        // the loop shifts all values after it.
        db->runBlocking([](SqlConnection& c) {
            std::mt19937 rng(7);
            char buf[256];
            c.executeScript(QStringLiteral("BEGIN"));
            const QString sql = QStringLiteral(
                "INSERT INTO expenses (id, user_id, title, amount, category, vendor, description, date, is_paid, "
                "exclude_from_reports, image_urls, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < kExpenses; ++i) {
                SqlParams p;
                // Padded to six digits, so ids sort as text in the order of their numbers:
                // exp-000009 before exp-000010.
                std::snprintf(buf, sizeof buf, "exp-%06d", i);
                p.emplace_back(buf);
                p.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                const unsigned kind = rng() % 10;
                std::snprintf(buf, sizeof buf, "%s %u", kTitles[kind], unsigned(rng() % 900));
                p.emplace_back(QString::fromUtf8(buf));
                p.emplace_back(double(rng() % 50000) / 100.0);
                p.emplace_back(kCategories[kind]);
                // A third of the rows carry the vendor, the others NULL; this is the only column
                // holding the "Meier" that the search "meier 12" asks for.
                p.emplace_back(rng() % 3 ? SqlValue() : SqlValue(QStringLiteral("Großhandel Meier")));
                p.emplace_back(rng() % 4 ? SqlValue() : SqlValue(QStringLiteral("Quittung liegt bei")));
                const QString date = randomIso(rng);
                p.emplace_back(date);
                // Three states: about a fifth NULL, and the rest split evenly between paid and
                // unpaid, some 40 % each.
                p.emplace_back(rng() % 5 == 0 ? SqlValue() : SqlValue(bool(rng() % 2)));
                // Kind 2 is "Schlüsselrohlinge" in `expenses.cat_inventory`: those rows alone are
                // excluded from reports, and they make up the purchases figure.
                p.emplace_back(kind == 2);
                p.emplace_back(rng() % 8 ? QStringLiteral("[]")
                                         : QStringLiteral(R"(["https://x/expense_img_1_0__beleg.jpg"])"));
                p.emplace_back(date);
                c.execute(sql, p);
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
        // Fold every written row into the search index once, as the first search would.
        await(firstList(db->dao<ExpensesDao>().queryExpenses(queryOf("warm"))));
        // Opened only after the commit and the warm-up search, so the plain connection finds all
        // rows and an index that is up to date.
        raw = openReadOnly(dir);
    }
    // The body runs before the members are destroyed, so the connection closes while the file is
    // still there. sqlite3_close refuses while statements are open, so whoever prepares one on
    // `raw` has to finalize it.
    ~Fixture() { sqlite3_close(raw); }

    // Both sides build their conditions here, which keeps the access object and the bare
    // statements asking for the same rows.
    static ExpenseConditions conditionsOf(const char* text) {
        ExpenseConditions c;
        c.userId = QStringLiteral("u1");
        c.searchText = QString::fromUtf8(text);
        // Keys stand for their own labels, so a search text meets "expenses.cat_fuel" and no
        // translated word. The category matches below are computed from this function and the
        // search text, so both must be set first.
        c.settings.translate = [](const QString& k) { return k; };
        c.categoryMatches = ExpensesDao::categoryFilter(c.searchText, c.settings.translate);
        c.fromText = QStringLiteral("2023-01-01T00:00:00.000Z");
        // The last millisecond of 30 June, so that the whole day falls into the range.
        c.toText = QStringLiteral("2024-06-30T23:59:59.999Z");
        return c;
    }
    static ExpenseListQuery queryOf(const char* text) {
        ExpenseListQuery q;
        q.conditions = conditionsOf(text);
        // Limits the list only; the counts and sums take the bare conditions and run over all
        // matches.
        q.limit = 30;
        return q;
    }
};

// Built on the first call and shared by both page benchmarks. That call pays for the whole fill,
// so it has to come before a timed loop.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Three shapes of search: one word at the start of titles, two words of which "meier" stands in
// the vendor and the number can stand in a title, and the tail of a longer word
// ("Schlüsselrohlinge").
const char* const kSearches[] = {"diesel", "meier 12", "rohlinge"};

// The page and its four figures, each a first emission of its live stream.
struct Page {
    QStringList ids;
    qint64 count = 0, unpaid = 0;
    double total = 0, purchases = 0;
};

// Each await finishes before the next query starts, so the time is the sum of five trips one after
// another.
Page listPage(const char* text) {
    ExpensesDao& dao = fixture().db->dao<ExpensesDao>();
    const ExpenseConditions c = Fixture::conditionsOf(text);
    Page p;
    for (const auto& r : await(firstList(dao.queryExpenses(Fixture::queryOf(text))))) p.ids << r.id;
    p.count = await(firstList(dao.watchCount(c))).at(0);
    p.unpaid = await(firstList(dao.watchUnpaidCount(c))).at(0);
    p.total = await(firstList(dao.watchAmountSum(c, false))).at(0);
    p.purchases = await(firstList(dao.watchAmountSum(c, true))).at(0);
    return p;
}

// The five statements the page runs, on the plain connection.
std::vector<SelectStatement> statementsOf(const char* text) {
    const ExpenseConditions c = Fixture::conditionsOf(text);
    SelectStatement list = ExpensesDao::listStatement(Fixture::queryOf(text));
    // Only the ids are needed to compare with the page, so the bare list reads no other column.
    list.columns = QStringLiteral("id");
    // `c` is copied into `k`, so that unpaidOnly set for one figure does not leak into the next.
    // An empty `excluded` adds no condition; false and true each add one on
    // `exclude_from_reports`.
    auto aggregate = [&c](const char* columns, bool unpaid, std::optional<bool> excluded) {
        SelectStatement s;
        s.table = QStringLiteral("expenses");
        s.columns = QString::fromLatin1(columns);
        ExpenseConditions k = c;
        if (unpaid) k.unpaidOnly = true;
        ExpensesDao::applyListFilter(s, k);
        if (excluded) s.addWhere(QStringLiteral("exclude_from_reports = ?"), {*excluded});
        return s;
    };
    // The order is relied on: the bare benchmark takes statement 0 as the list and statement 1 as
    // the count.
    return {list, aggregate("COUNT(*)", false, {}), aggregate("COUNT(*)", true, {}),
            aggregate("COALESCE(SUM(amount), 0)", false, false), aggregate("COALESCE(SUM(amount), 0)", false, true)};
}

void BM_ExpensesPageWithTotals(benchmark::State& state) {
    const char* text = kSearches[state.range(0)];
    // Builds the database before the timed loop, should this be the first use.
    fixture();
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS") && state.thread_index() == 0)
        for (const SelectStatement& s : statementsOf(text))
            qw::bench::printQueryPlan(fixture().raw, text, s.sql().toUtf8());
    Page p;
    for (auto _ : state) p = listPage(text);
    state.counters["rows"] = double(p.ids.size());
    state.counters["count"] = double(p.count);
    state.SetLabel(text);
}

void BM_ExpensesBareSqlite(benchmark::State& state) {
    const char* text = kSearches[state.range(0)];
    sqlite3* raw = fixture().raw;
    std::vector<std::pair<sqlite3_stmt*, SqlParams>> prepared;
    for (const SelectStatement& s : statementsOf(text)) {
        const QByteArray sql = s.sql().toUtf8();
        sqlite3_stmt* st = nullptr;
        // Prepared once outside the loop, so parsing and planning are not timed. SQLite keeps its
        // own copy of the text, so `sql` may go out of scope while `st` lives on.
        if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(raw));
        prepared.emplace_back(st, s.params());
    }
    // Both sides must give the same page and the same count.
    const Page page = listPage(text);
    // A count that returned no row reads as 0 here, through value(0) on the empty list.
    if (bareIds(raw, prepared[0].first, prepared[0].second) != page.ids ||
        bareIds(raw, prepared[1].first, prepared[1].second).value(0).toLongLong() != page.count) {
        state.SkipWithError("the bare statements gave another page");
    } else {
        for (auto _ : state)
            for (auto& [st, params] : prepared) benchmark::DoNotOptimize(bareIds(raw, st, params));
    }
    // Reached after a mismatch too, so the statements are released on both paths.
    for (auto& [st, params] : prepared) sqlite3_finalize(st);
    state.SetLabel(text);
}

void searches(benchmark::internal::Benchmark* b) {
    // Passes the index, not the text; a new entry in kSearches is thus run by both benchmarks.
    for (int i = 0; i < int(std::size(kSearches)); ++i) b->Arg(i);
}

BENCHMARK(BM_ExpensesPageWithTotals)->Apply(searches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpensesBareSqlite)->Apply(searches)->Unit(benchmark::kMillisecond);

// 1,000 monthly series with twelve payments each; a quarter of them are a month behind.
void BM_RecurringReminders(benchmark::State& state) {
    std::vector<Expense> recurring;
    QSet<QString> paid;
    // A fixed noon, so the number of reminders does not depend on the day of the run.
    const Instant now = Instant::local(2025, 6, 15, 12);
    for (int s = 0; s < 1000; ++s) {
        const QString root = QStringLiteral("root-%1").arg(s);
        const int last = s % 4 == 0 ? 4 : 5;  // the latest payment in April or in May
        // Month 1 + m: series 4 ends with month 5 after five expenses, series 5 with month 6 after
        // six. Together that makes 250 × 5 + 750 × 6 = 5,750 expenses.
        for (int m = 0; m <= last; ++m) {
            Expense e;
            // The first expense is the series itself and has no parent; the later ones, such as
            // root-7-1, point back to root-7.
            e.id = m == 0 ? root : root + QStringLiteral("-%1").arg(m);
            if (m > 0) e.parentRecurringId = root;
            e.isRecurring = true;
            e.recurringFrequency = QStringLiteral("monthly");
            // Days stay within 1 to 28, so the date exists in every month.
            e.date = Instant::local(2025, 1 + m, 1 + s % 28);
            recurring.push_back(e);
            // The key is series and ISO day, as in "root-7|2025-03-08". hasPayment must build it
            // in exactly the same form, or no payment is ever found.
            paid.insert(root + QLatin1Char('|') + e.date->date().toString(Qt::ISODate));
        }
    }
    const auto hasPayment = [&paid](const QString& series, const Instant& day) {
        return paid.contains(series + QLatin1Char('|') + day.toLocal().date().toString(Qt::ISODate));
    };
    qsizetype reminders = 0;
    for (auto _ : state) reminders = recurringReminders(recurring, now, hasPayment).size();
    state.counters["reminders"] = double(reminders);
    state.counters["expenses"] = double(recurring.size());
}

BENCHMARK(BM_RecurringReminders)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
