// One global search of the command overlay over ten modules of 100k rows each: the ten list
// queries, the see-all counts, the ranking, the grouping and the merge, as the overlay runs
// them after the 180 ms pause, next to the same statements run again in bare SQLite (the
// ten lists as limited, the counts); then the ranking alone to show its share.
// QW_BENCH_STATEMENTS=1 prints each statement of a search with its bare time.
#include "bench_replay.h"
#include "bench_session.h"
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "features/spark/spark_global_search.h"
#include "features/spark/spark_module_search.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

namespace {

using namespace qw;
using qw::bench::await;

constexpr int kRowsPerModule = 100000;

const char* const kNames[] = {"Ali Yılmaz",  "Çağrı Öztürk",  "Hans Müller",  "Zoë Martin",   "Ayşe Kaya",
                              "Jürgen Groß", "Élodie Dupont", "Mehmet Şahin", "Olga Petrova", "Nikos Papas"};
// Two of the eight words contain "lock" (Lockout, Lock repair), so about a quarter of the rows
// that carry a word match that query.
const char* const kWords[] = {"Lockout", "Key copy", "Lock repair", "Safe", "Remote", "Rekey", "Door", "Cylinder"};

// dir is declared before db because the database opens inside it. Members are destroyed in reverse
// order, so the database closes before the folder is removed.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([](SqlConnection& c) {
            std::mt19937 rng(11);
            char stamp[40];
            c.executeScript(QStringLiteral("BEGIN"));
            const auto s = [](const char* t) { return QString::fromUtf8(t); };
            for (int i = 0; i < kRowsPerModule; ++i) {
                // Days stop at 28 so that the date exists in every month. All parts have a fixed
                // width, as in "2024-02-28T23:59:00.000Z", so text order is time order.
                std::snprintf(stamp, sizeof stamp, "2024-%02u-%02uT%02u:%02u:00.000Z", unsigned(rng() % 12 + 1),
                              unsigned(rng() % 28 + 1), unsigned(rng() % 24), unsigned(rng() % 60));
                const QString at = QString::fromLatin1(stamp);
                const QString n = QString::number(i);
                // Name and word are drawn once per i and shared by the ten inserts, so client c7,
                // job j7 and invoice i7 carry the same person.
                const QString name = s(kNames[rng() % 10]);
                const QString word = s(kWords[rng() % 8]);
                // Must equal the user id of the session in signedInClient().
                const SqlValue u = QStringLiteral("u1");
                // Phone numbers count up from 1000000, so i = 42 gives "0532 1000042", the phone
                // query below, which fits one client.
                c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, phone, company, created_at, "
                                         "updated_at) VALUES (?,?,?,?,?,?,?)"),
                          {"c" + n, u, name + " " + n, QStringLiteral("0532 %1").arg(1000000 + i), word, at, at});
                c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, record_no, title, client_name, "
                                         "scheduled_date, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)"),
                          {"j" + n, u, i + 1, word, name, at, at, at});
                // The number is padded to six digits: i = 41 gives INV-000042. Every fifth row is
                // a quote, so both document types share this table.
                c.execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_no, client_name, document_type, "
                                         "total, invoice_date, due_date, created_at, updated_at) "
                                         "VALUES (?,?,?,?,?,?,?,?,?,?)"),
                          {"i" + n, u, QStringLiteral("INV-%1").arg(i + 1, 6, 10, QLatin1Char('0')), name,
                           i % 5 == 0 ? QStringLiteral("quote") : QStringLiteral("invoice"), double(rng() % 900), at,
                           at, at, at});
                c.execute(QStringLiteral("INSERT INTO vehicles (id, user_id, make, model, license_plate, client_name, "
                                         "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)"),
                          {"v" + n, u, QStringLiteral("Ford"), word, QStringLiteral("AB-%1").arg(i), name, at, at});
                c.execute(QStringLiteral("INSERT INTO properties (id, user_id, name, address, client_name, created_at, "
                                         "updated_at) VALUES (?,?,?,?,?,?,?)"),
                          {"p" + n, u, word + " site", QStringLiteral("%1 Main Road").arg(i), name, at, at});
                c.execute(
                    QStringLiteral("INSERT INTO inventory (id, user_id, name, sku, price, created_at, updated_at) "
                                   "VALUES (?,?,?,?,?,?,?)"),
                    {"h" + n, u, word + " blank", QStringLiteral("SKU%1").arg(i), double(rng() % 90), at, at});
                c.execute(QStringLiteral("INSERT INTO expenses (id, user_id, title, vendor, amount, date, created_at, "
                                         "updated_at) VALUES (?,?,?,?,?,?,?,?)"),
                          {"e" + n, u, word + " parts", name, double(rng() % 300), at, at, at});
                c.execute(QStringLiteral("INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, "
                                         "total_cost, created_at, updated_at) VALUES (?,?,?,?,?,?,?)"),
                          {"o" + n, u, QStringLiteral("PO-%1").arg(i), name, double(rng() % 900), at, at});
                c.execute(QStringLiteral("INSERT INTO vault (id, user_id, title, category, created_at, updated_at) "
                                         "VALUES (?,?,?,?,?,?)"),
                          {"k" + n, u, word + " code", QStringLiteral("vault.cat_general_note"), at, at});
                c.execute(QStringLiteral("INSERT INTO todos (id, user_id, task, is_completed, due_date, linked_type, "
                                         "linked_id, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?)"),
                          {"t" + n, u, word + " call back", i % 3 == 0 ? 1 : 0, at, QStringLiteral("clients"),
                           "c" + QString::number(rng() % kRowsPerModule), at, at});
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
    }
};

// Filled on first use. Each benchmark reaches it through search() before its loop starts, so the
// fill is not in any timing.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Every module is enabled, so a global search covers all ten, and labels stay as translation keys.
// The object holds pointers to the static fixture and client, which remain valid after this
// returns.
SparkModuleSearch search() {
    SparkSearchDeps d;
    d.repo.database = fixture().db.get();
    d.repo.client = &qw::bench::signedInClient();
    d.repo.translate = [](const QString& key) { return key; };
    d.moduleEnabled = [](const QString&) { return true; };
    return SparkModuleSearch(d);
}

// The registrations below use DenseRange(0, 3), so a query added here also needs a higher upper
// end there.
const char* const kQueries[] = {"lock", "müller", "0532 1000042", "12*3"};

// Each statement alone in bare SQLite, slowest first, on stderr.
void printStatementTimes(const QString& q, const QList<QByteArray>& statements) {
    sqlite3* raw = qw::bench::openReadOnly(fixture().dir);
    std::vector<std::pair<double, QByteArray>> timed;
    for (const QByteArray& sql : statements) {
        double ms = 0;
        // Each run adds a third of its time, so ms ends as the mean of three.
        for (int i = 0; i < 3; ++i) ms += qw::bench::replayMs(raw, {sql}) / 3;
        timed.emplace_back(ms, sql);
    }
    // Equal times keep the order in which the search ran the statements.
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::fprintf(stderr, "statements of \"%s\"\n", q.toUtf8().constData());
    for (const auto& [ms, sql] : timed) std::fprintf(stderr, "  %8.3f ms  %.300s\n", ms, sql.constData());
    // This is reached only when QW_BENCH_STATEMENTS is set as well. The min() covers searches with
    // fewer than three statements.
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS"))
        for (size_t i = 0; i < std::min<size_t>(3, timed.size()); ++i)
            qw::bench::printQueryPlan(raw, "slowest " + std::to_string(i + 1), timed[i].second);
    sqlite3_close(raw);
}

// The search as the overlay runs it, against the statements it ran replayed through a bare
// read-only connection (the search functions registered): to_bare is the ratio.
void BM_GlobalSearch(benchmark::State& state) {
    const QString q = QString::fromUtf8(kQueries[state.range(0)]);
    const SparkModuleSearch s = search();
    // The first search folds the rows into the search indexes; that is not a search's cost.
    size_t rows = await(sparkGlobalSearch(s, q)).size();
    // This search has a recorder of its own, so the printout adds nothing to the list that is
    // replayed later.
    if (qEnvironmentVariableIsSet("QW_BENCH_STATEMENTS")) {
        qw::bench::StatementRecorder recorder(*fixture().db);
        await(sparkGlobalSearch(s, q));
        printStatementTimes(q, recorder.statements);
    }
    // The replay opens the file with the search functions, as the program's connection has them.
    QList<QByteArray> statements;
    {
        // The recorder lives only in this block and is gone before the timed loop, so recording
        // adds no cost there. The statements are copied out first.
        qw::bench::StatementRecorder recorder(*fixture().db);
        await(sparkGlobalSearch(s, q));
        statements = recorder.statements;
    }
    // The ratio needs the mean time inside this function, so the loop is also timed by hand: 40
    // passes in 2000 ms give an each_ms of 50.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) rows = await(sparkGlobalSearch(s, q)).size();
    const double eachMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                          double(state.iterations());
    // The replay has its own read-only connection and starts after the timed loop, so the two
    // don't compete.
    sqlite3* raw = qw::bench::openReadOnly(fixture().dir);
    double bareMs = 0;
    int skipped = 0;
    for (int i = 0; i < 3; ++i) bareMs += qw::bench::replayMs(raw, statements, &skipped) / 3;
    sqlite3_close(raw);
    state.counters["rows"] = double(rows);
    state.counters["each_ms"] = eachMs;
    state.counters["bare_ms"] = bareMs;
    // With 60 ms for a search and 40 ms for its statements alone this is 1.5, meaning half as much
    // again is spent around SQLite.
    state.counters["to_bare"] = eachMs / bareMs;
    // Statements the replay skipped are not in bare_ms, so they are left out of this count too.
    state.counters["bare_statements"] = double(statements.size() - skipped);
    state.SetLabel("global search \"" + q.toStdString() + "\"");
}

// The ranking and grouping of one search's record rows alone (what the overlay adds on top
// of the ten queries).
void BM_RankingShare(benchmark::State& state) {
    const QString q = QString::fromUtf8(kQueries[state.range(0)]);
    const SparkModuleSearch s = search();
    std::vector<SparkTarget> all;
    // The module lists are fetched and joined before the loop, so no query time enters the ranking
    // figure.
    for (const auto& list : await(s.searchRecords(q))) all.insert(all.end(), list.begin(), list.end());
    for (auto _ : state) {
        // Grouping works on the ranked list, so the order of these two calls matters.
        auto ranked = SparkModuleSearch::groupLinkedTodos(s.rankTargets(all, q));
        benchmark::DoNotOptimize(ranked);
    }
    state.counters["records"] = double(all.size());
    state.SetLabel("ranking \"" + q.toStdString() + "\"");
}

// Each module's list query and its see-all count alone, for the query "lock": where the time
// of one global search goes.
void BM_ModuleList(benchmark::State& state) {
    // The benchmark argument is cast straight to the enum, so 0 to 9 in the registration must be
    // its module values.
    const auto type = TodoLinkType(state.range(0));
    const SparkModuleSearch s = search();
    for (auto _ : state) benchmark::DoNotOptimize(await(s.searchScoped(QStringLiteral("lock"), {type})));
    state.SetLabel(SparkModuleSearch::module(type).table);
}

// Uses the same word as BM_ModuleList, so the two times for one table can be set side by side. The
// matches counter shows how many rows lie behind the time.
void BM_ModuleCount(benchmark::State& state) {
    const auto type = TodoLinkType(state.range(0));
    const SparkModuleSearch s = search();
    qint64 n = 0;
    for (auto _ : state) n = await(s.countMatches(type, QStringLiteral("lock")));
    state.counters["matches"] = double(n);
    state.SetLabel(SparkModuleSearch::module(type).table);
}

// Each repetition runs the whole function again, with its warm-up, recording and replay, so
// to_bare is worked out afresh each time. The filled database is shared.
BENCHMARK(BM_GlobalSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_RankingShare)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleList)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleCount)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
