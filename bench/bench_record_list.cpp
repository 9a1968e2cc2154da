// The record list over a 100,000-row page: setting it up, one live update in
// which 3 rows vanish (they slide out), and the memory it takes. Rows beyond
// the viewport cost no widgets, so the built-row count stays at a screenful.
#include "bench_support.h"
#include "features/lists/record_list_view.h"
#include "features/sync/stuck_banner.h"
#include "widget_bench_support.h"

#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>
#include <memory>

namespace qw {
namespace {

struct Row {
    QString id;
    QString title;
    Instant createdAt;
};

constexpr int kRows = 100'000;

// Leaves out the rows from skipFrom up to skipFrom + skip; the defaults leave out none. Ids come
// from i and not from the position, so the remaining rows keep theirs: rows(100000, 5, 3) lacks
// r000005 to r000007 and holds 99,997 rows.
std::shared_ptr<const std::vector<Row>> rows(int n, int skipFrom = -1, int skip = 0) {
    auto out = std::make_shared<std::vector<Row>>();
    out->reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (i >= skipFrom && i < skipFrom + skip) continue;
        out->push_back({QString("r%1").arg(i, 6, 10, QLatin1Char('0')), QString("Record %1").arg(i),
                        Instant::utc(2024, 1, 1).addMicros(qint64(i) * 1'000'000)});
    }
    return out;
}

// The page shares the vector through its pointer, so building one copies no rows.
PagedListState<Row> pageOf(std::shared_ptr<const std::vector<Row>> items) {
    PagedListState<Row> s;
    return s.copyWith({.items = std::move(items), .limit = kRows, .hasMore = false, .loading = false});
}

// The static initialiser sets the empty snapshot once, on the first call, and every view then
// shares this provider.
StuckRecordsProvider& noStuckRecords() {
    static StuckRecordsProvider p;
    static bool once = [] {
        p.setSnapshotForTest({});
        return true;
    }();
    (void)once;
    return p;
}

std::unique_ptr<RecordListView<Row>> makeView() {
    auto view = std::make_unique<RecordListView<Row>>(
        "todos", [](const Row& r) { return r.id; }, [](const Row& r, int) { return new QLabel(r.title); });
    view->setStuckRecordsProvider(&noStuckRecords());
    view->setCreatedAtOf([](const Row& r) { return std::optional<Instant>(r.createdAt); });
    view->resize(480, 900);
    view->show();
    return view;
}

void BM_RecordListSetUp(benchmark::State& state) {
    // Built once outside the loop, so the timing covers making the view and giving it its page,
    // not generating the data.
    const auto items = rows(kRows);
    int built = 0;
    for (auto _ : state) {
        auto view = makeView();
        view->setPage(pageOf(items));
        built = view->builtRowCount();
        state.PauseTiming();
        view.reset();
        // Objects released with deleteLater wait for a DeferredDelete event, and no event loop
        // runs here to deliver it. Without this call they could pile up from pass to pass and
        // raise the peak memory.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["built_rows"] = built;
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_RecordListSetUp)->Unit(benchmark::kMillisecond);

void BM_RecordListThreeRemovals(benchmark::State& state) {
    const auto full = rows(kRows);
    const auto fewer = rows(kRows, 5, 3);  // three rows in view vanish
    int removing = 0;
    int builtByUpdate = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = makeView();
        view->setPage(pageOf(full));
        // The first layout settles (queued resizes, rows of the final viewport) before the update.
        QCoreApplication::processEvents();
        const int builtBefore = view->builtRowCount();
        // Prepared while the clock is stopped, so only the setPage call below is timed.
        const auto next = pageOf(fewer);
        state.ResumeTiming();
        view->setPage(next);
        state.PauseTiming();
        // Rows that are sliding out still count among the shown ids: 100,000 shown against 99,997
        // in the new page gives 3. A result of 0 would mean they went at once.
        removing = int(view->shownIds().size()) - int(fewer->size());
        // A net difference: rows built during the update less those dropped by it.
        builtByUpdate = view->builtRowCount() - builtBefore;
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["sliding_rows"] = removing;
    state.counters["rows_built_by_update"] = builtByUpdate;
    // The peak belongs to the whole process, so it also includes what the set-up benchmark reached
    // if that ran earlier.
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_RecordListThreeRemovals)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qw

int main(int argc, char** argv) {
    qw::bench::runWidgetBenchmarks(argc, argv);
    return 0;
}
