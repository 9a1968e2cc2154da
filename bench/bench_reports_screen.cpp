// The reports screen's load over a large account (100,000 jobs, 100,000 documents, 200,000
// payments, 20,000 expenses): its first load (asked for again while the screen's own runs,
// and the screen's own alone), and the figures of one month computed, turned
// into the map and every block built, as a period change does. The report workbook of the
// same month too.
#include "features/reports/report_block_rules.h"
#include "features/reports/report_computation.h"
#include "features/reports/report_workbook.h"
#include "features/reports/reports_screen.h"

#include "bench_replay.h"
#include "bench_report_account.h"
#include "bench_support.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

namespace {

using namespace qw;
using qw::bench::StoredAccount;

StoredAccount& account() {
    static StoredAccount a(100'000, 100'000, 200'000);
    return a;
}

ReportContext context() {
    ReportContext c;
    c.userId = QStringLiteral("u1");
    c.translate = [](const QString& key) { return key; };
    return c;
}

ReportsScreen::Deps screenDeps(StoredAccount& a, std::shared_ptr<ReportInputsCache> cache) {
    ReportsScreen::Deps deps;
    // As the screen's own: the rows are read once and kept while it is open.
    deps.compute = [&a, cache](Instant start, Instant end) {
        return computeReportData(*a.db, start, end, context(), cache);
    };
    deps.watchDatabase = false;
    deps.now = [] { return Instant::local(2022, 3, 15, 14); };
    deps.isTourActive = [](const QString&) { return false; };
    return deps;
}

// The screen opened: nothing kept yet, every row read and the month's figures built.
void BM_ReportsScreenFirstLoad(benchmark::State& state) {
    StoredAccount& a = account();
    QCoreApplication::processEvents();
    const double peakBefore = qw::bench::peakRssMiB();
    double revenue = 0;
    qw::bench::timeAgainstBare(state, *a.db, a.dir, [&] {
        ReportsScreen screen(screenDeps(a, std::make_shared<ReportInputsCache>()));
        screen.resize(1200, 900);
        qw::bench::await(screen.load());
        revenue = reportReal(screen.figures(), "totalRevenue");
    });
    state.counters["revenue"] = revenue;
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
    state.counters["peak_rss_before_mib"] = peakBefore;
}
BENCHMARK(BM_ReportsScreenFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The screen opened as the app opens it: made, then shown once its own first load has drawn
// the figures (no second load asked for).
void BM_ReportsScreenOpened(benchmark::State& state) {
    StoredAccount& a = account();
    QCoreApplication::processEvents();
    double revenue = 0;
    qw::bench::timeAgainstBare(state, *a.db, a.dir, [&] {
        ReportsScreen screen(screenDeps(a, std::make_shared<ReportInputsCache>()));
        screen.resize(1200, 900);
        while (screen.loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        revenue = reportReal(screen.figures(), "totalRevenue");
    });
    state.counters["revenue"] = revenue;
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_ReportsScreenOpened)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportsScreenPeriodChange(benchmark::State& state) {
    StoredAccount& a = account();
    // The seed's change notices, delivered now so they do not count as writes during the first read.
    QCoreApplication::processEvents();
    const double peakBefore = qw::bench::peakRssMiB();
    ReportsScreen screen(screenDeps(a, std::make_shared<ReportInputsCache>()));
    screen.resize(1200, 900);
    qw::bench::await(screen.load());
    int i = 0;
    qw::bench::timeAgainstBare(state, *a.db, a.dir, [&] {
        // Alternate two months, so every load brings other figures and rebuilds every block.
        const int month = 2 + i++ % 2;
        screen.applyCustomRange({Instant::local(2022, month, 1), Instant::local(2022, month + 1, 0, 23, 59, 59)});
        qw::bench::await(screen.load());
    });
    state.counters["revenue"] = reportReal(screen.figures(), "totalRevenue");
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
    state.counters["peak_rss_before_mib"] = peakBefore;
}
BENCHMARK(BM_ReportsScreenPeriodChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportWorkbookOfOneMonth(benchmark::State& state) {
    StoredAccount& a = account();
    const Json map = qw::bench::await(computeReportData(*a.db, Instant::local(2022, 3, 1), Instant::local(2022, 3, 31),
                                                        context(), std::make_shared<ReportInputsCache>()))
                         .toMap();
    qsizetype bytes = 0;
    for (auto _ : state) bytes = buildReportWorkbook("$", map, "01/03/22 - 31/03/22", "March").size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ReportWorkbookOfOneMonth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
