// The revenue ledger and the report figures over a large account: 50,000
// jobs, 50,000 documents and 100,000 payments, and the dashboard's load over
// twice that. A report and the dashboard's first load read the ledger of their
// period (its entries and every open item); a dashboard reload that no job,
// document or payment changed reuses the last ledger figures.
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/reports/ciro_defteri.h"
#include "features/reports/report_computation.h"

#include "bench_report_account.h"
#include "bench_support.h"
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>
#include <random>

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
    for (auto _ : state) d = qw::bench::await(DashboardRepo(deps).loadFor(QStringLiteral("u1"), 2, now));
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
    for (auto _ : state) {
        const CiroDefteri ledger = qw::bench::await(
            CiroDefteri::loadBetween(*account.db, QStringLiteral("u1"), 2, w.monthStart, w.monthEndMs));
        entries = ledger.entries.size();
        open = ledger.openItems.size();
    }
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

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
