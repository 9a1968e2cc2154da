// The calendar's month view with 5,000 entries in one month: the time to take a new entry
// list and build the grid's cells again (the index of days, every cell with its dots, the
// selected day's list), as the screen does after each delivery of the feed.
#include "features/calendar/calendar_screen.h"
#include "features/calendar/calendar_texts.h"
#include "widget_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qw;

std::vector<CalendarEntry> monthOfEntries(int count) {
    const CalendarEventType kinds[] = {CalendarEventType::job,
                                       CalendarEventType::todo,
                                       CalendarEventType::invoiceDue,
                                       CalendarEventType::expense,
                                       CalendarEventType::inboundExpected,
                                       CalendarEventType::recurringExpenseFuture};
    std::vector<CalendarEntry> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        CalendarEntry e;
        e.type = kinds[i % 6];
        e.id = QStringLiteral("e%1").arg(i);
        e.sourceId = e.id;
        e.title = QStringLiteral("Entry %1").arg(i);
        e.date = Instant::local(2026, 3, 1 + (i % 31), 8 + (i % 10), (i * 7) % 60);
        e.color = calendarEventColor(e.type);
        out.push_back(std::move(e));
    }
    sortCalendarEntries(out);
    return out;
}

void BM_MonthCellsWith5000Entries(benchmark::State& state) {
    Clock::setNowForTesting(Instant::local(2026, 3, 15, 12));
    CalendarScreen::Deps deps;
    deps.feed = [] { return ListStream<CalendarEntry>::ended(); };
    deps.inboundEnabled = [] { return true; };
    deps.isTourActive = [](const QString&) { return false; };
    CalendarScreen screen(deps);
    screen.resize(1200, 900);
    screen.show();
    const std::vector<CalendarEntry> entries = monthOfEntries(5000);
    for (auto _ : state) {
        screen.setEntries(entries);
        benchmark::DoNotOptimize(screen.monthDots(QDate(2026, 3, 15)));
    }
    state.counters["entries"] = double(entries.size());
    Clock::setNowForTesting(std::nullopt);
}
BENCHMARK(BM_MonthCellsWith5000Entries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qw::bench::runWidgetBenchmarks(argc, argv);
    return 0;
}
