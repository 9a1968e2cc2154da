// The revenue ledger and the report figures over a large account: 50,000
// jobs, 50,000 documents and 100,000 payments, and the dashboard's load over
// twice that. A report and the dashboard's first load read the ledger of their
// period (its entries and every open item); a dashboard reload that no job,
// document or payment changed reuses the last ledger figures. The clients'
// revenue after one written payment, next to a bare SQLite per-client sum.
#include "core/money.h"
#include "core/timer.h"
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/reports/ciro_defteri.h"
#include "features/reports/report_computation.h"

#include "bench_replay.h"
#include "bench_report_account.h"
#include "bench_support.h"
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

using namespace qw;
using qw::bench::Account;
using qw::bench::makeAccount;
using qw::bench::StoredAccount;

void BM_LedgerBuild(benchmark::State& state) {
    const Account a = makeAccount(50'000, 50'000, 100'000);
    const double rows = double(a.jobs.size() + a.documents.size() + a.payments.size());
    qsizetype entries = 0;
    for (auto _ : state) {
        CiroDefteri ledger = CiroDefteri::build(a.documents, a.jobs, a.payments, 2);
        entries = ledger.entries.size();
        benchmark::DoNotOptimize(ledger);
    }
    state.counters["rows_per_s"] = benchmark::Counter(rows * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["entries"] = double(entries);
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_LedgerBuild)->Unit(benchmark::kMillisecond);

void BM_ReportOfOneMonth(benchmark::State& state) {
    static StoredAccount account(50'000, 50'000, 100'000);
    // Filling the account has its own peak; the report's shows only when it goes above it.
    const double peakBefore = qw::bench::peakRssMiB();
    ReportContext context;
    context.userId = QStringLiteral("u1");
    context.translate = [](const QString& key) { return key; };
    double revenue = 0;
    for (auto _ : state) {
        const ReportData r =
            qw::bench::await(computeReportData(*account.db, Instant::local(2022, 3, 1), Instant::local(2022, 3, 31),
                                               context, std::make_shared<ReportInputsCache>()));
        revenue = r.totalRevenue;
    }
    state.counters["revenue"] = revenue;
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
    state.counters["peak_rss_before_mib"] = peakBefore;
}
BENCHMARK(BM_ReportOfOneMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 jobs, 100,000 documents and 200,000 payments, made once for the dashboard's runs.
StoredAccount& dashboardAccount() {
    static StoredAccount account(100'000, 100'000, 200'000);
    return account;
}

// The dashboard's whole load (eleven reads, the ledger, every figure) over that account.
void BM_DashboardLoad(benchmark::State& state) {
    StoredAccount& account = dashboardAccount();
    const double peakBefore = qw::bench::peakRssMiB();
    FeatureRepo::Deps deps;
    deps.database = account.db.get();
    const Instant now = Instant::local(2022, 3, 15, 14);
    DashboardData d;
    // A repository of its own each time: the first load of a session builds the ledger.
    qw::bench::timeAgainstBare(state, *account.db, account.dir, [&] {
        d = qw::bench::await(DashboardRepo(deps).loadFor(QStringLiteral("u1"), 2, now));
    });
    state.counters["month_revenue"] = d.monthRevenue;
    state.counters["month_jobs"] = d.monthJobCount;
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
    state.counters["peak_rss_before_mib"] = peakBefore;
}
BENCHMARK(BM_DashboardLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reload while no job, document or payment changed (after a task or stock write, or the
// refresh button): the other reads run, the ledger's figures are the last build's.
void BM_DashboardReload(benchmark::State& state) {
    StoredAccount& account = dashboardAccount();
    FeatureRepo::Deps deps;
    deps.database = account.db.get();
    const DashboardRepo repo(deps);
    const Instant now = Instant::local(2022, 3, 15, 14);
    DashboardData d = qw::bench::await(repo.loadFor(QStringLiteral("u1"), 2, now));
    for (auto _ : state) d = qw::bench::await(repo.loadFor(QStringLiteral("u1"), 2, now));
    state.counters["month_revenue"] = d.monthRevenue;
    state.counters["ledger_builds"] = repo.ledgerBuildsForTest();
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_DashboardReload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ledger's part of that load: the month's entries and every open item of the user, read
// off the rows that can change them.
void BM_DashboardLedgerRead(benchmark::State& state) {
    StoredAccount& account = dashboardAccount();
    const DashboardWindows w = DashboardWindows::at(Instant::local(2022, 3, 15, 14));
    qsizetype entries = 0, open = 0;
    qw::bench::timeAgainstBare(state, *account.db, account.dir, [&] {
        const CiroDefteri ledger = qw::bench::await(
            CiroDefteri::loadBetween(*account.db, QStringLiteral("u1"), 2, w.monthStart, w.monthEndMs));
        entries = ledger.entries.size();
        open = ledger.openItems.size();
    });
    state.counters["entries"] = double(entries);
    state.counters["open_items"] = double(open);
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_DashboardLedgerRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole history read and folded (the clients' revenue figures need every entry).
void BM_WholeHistoryLedgerRead(benchmark::State& state) {
    StoredAccount& account = dashboardAccount();
    qsizetype entries = 0;
    for (auto _ : state)
        entries = qw::bench::await(CiroDefteri::load(*account.db, QStringLiteral("u1"), 2)).entries.size();
    state.counters["entries"] = double(entries);
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_WholeHistoryLedgerRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the clients list sorted by revenue waits for after a payment is written: the payment's
// amount changed, then every client's revenue. The baseline in the same run: the same write
// through a bare SQLite connection, then one bare statement summing every client's job prices
// over the whole history (the least a per-client figure from the rows can cost).
void BM_ClientRevenueAfterWrite(benchmark::State& state) {
    StoredAccount& account = dashboardAccount();
    AppDatabase& db = *account.db;
    const QString user = QStringLiteral("u1");
    const auto paymentAt = [](int i) { return QStringLiteral("p%1").arg(qint64(i) * 7919 % 200'000); };

    sqlite3* raw = nullptr;
    const QByteArray file = (account.dir.path() + QLatin1Char('/') + AppDatabase::fileName()).toUtf8();
    if (sqlite3_open(file.constData(), &raw) != SQLITE_OK) throw std::runtime_error("cannot open the database");
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* sum = nullptr;
    sqlite3_prepare_v2(raw, "UPDATE job_payments SET amount = ? WHERE id = ?", -1, &write, nullptr);
    sqlite3_prepare_v2(raw,
                       "SELECT client_id, TOTAL(price) FROM jobs WHERE user_id = 'u1' AND deleted_at IS NULL "
                       "GROUP BY client_id",
                       -1, &sum, nullptr);
    constexpr int kBareRuns = 5;
    size_t bareClients = 0;
    const auto bareStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kBareRuns; ++i) {
        const QByteArray id = paymentAt(i).toUtf8();
        sqlite3_reset(write);
        sqlite3_bind_double(write, 1, double(10 + i % 50));
        sqlite3_bind_text(write, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(write) != SQLITE_DONE || sqlite3_changes(raw) != 1) {
            state.SkipWithError(sqlite3_errmsg(raw));
            return;
        }
        QHash<QString, double> bare;
        sqlite3_reset(sum);
        while (sqlite3_step(sum) == SQLITE_ROW)
            bare.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(sum, 0))),
                        sqlite3_column_double(sum, 1));
        bareClients = size_t(bare.size());
    }
    const double bareMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bareStart).count() / kBareRuns;
    sqlite3_finalize(write);
    sqlite3_finalize(sum);
    sqlite3_close(raw);

    // The idle time is driven here: after the loop the kept rows are let go, so each run's
    // first read finds nothing kept.
    static ManualTimerSource timers;
    db.setTimerSource(&timers);
    const double rssBefore = qw::bench::currentRssMiB();
    // The first read after the list opens builds from every row; later runs find it kept.
    const auto firstStart = std::chrono::steady_clock::now();
    QHash<QString, double> revenue = qw::bench::await(ledgerRevenueByClient(db, user, 2));
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstStart).count();
    int i = kBareRuns;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        db.executeBlocking(QStringLiteral("UPDATE job_payments SET amount = ? WHERE id = ?"),
                           {double(10 + i % 50), paymentAt(i)});
        revenue = qw::bench::await(ledgerRevenueByClient(db, user, 2));
        ++i;
    }
    const double eachMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                          double(state.iterations());
    // The kept figures must be the whole ledger's.
    {
        const CiroDefteri ledger = qw::bench::await(CiroDefteri::load(db, user, 2));
        QHash<QString, double> fresh;
        for (const RevenueEntry& e : ledger.entries)
            if (e.clientId && !e.clientId->isEmpty()) fresh[*e.clientId] += e.amount;
        for (double& v : fresh) v = roundTo(v, 2);
        if (fresh != revenue) state.SkipWithError("the kept revenue differs from the whole ledger's");
    }
    const double rssKept = qw::bench::currentRssMiB();
    timers.advance(std::chrono::minutes(10));
    // Queued behind the release on the worker.
    qw::bench::await(db.run([](SqlConnection&) { return 0; }));
    const double rssIdle = qw::bench::currentRssMiB();
    state.counters["clients"] = double(revenue.size());
    state.counters["bare_clients"] = double(bareClients);
    state.counters["bare_ms"] = bareMs;
    state.counters["to_bare"] = eachMs / bareMs;
    state.counters["cold_read_ms"] = firstMs;
    state.counters["rss_before_mib"] = rssBefore;
    state.counters["rss_kept_mib"] = rssKept;
    state.counters["rss_idle_mib"] = rssIdle;
    db.setTimerSource(nullptr);
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_ClientRevenueAfterWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
