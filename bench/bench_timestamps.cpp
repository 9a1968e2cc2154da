// Stored times are written and read back for every row of long lists and
// every synced record; 100k rows must stay quick.
#include "core/json.h"
#include "core/json_values.h"
#include "core/timestamps.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

std::vector<QString> backendTexts(int n) {
    std::vector<QString> out;
    out.reserve(size_t(n));
    const qw::Instant start = qw::Instant::utc(2024, 1, 1);
    for (int i = 0; i < n; ++i) {
        out.push_back(qw::toUtcIso(start.addMicros(int64_t(i) * 3'600'123'457LL))
                          .replace(QLatin1Char('Z'), QStringLiteral("+00:00")));
    }
    return out;
}

void BM_ToUtcIso(benchmark::State& state) {
    const qw::Instant i = qw::Instant::utc(2024, 5, 1, 12, 34, 56, 789123);
    for (auto _ : state) benchmark::DoNotOptimize(qw::toUtcIso(i));
}
BENCHMARK(BM_ToUtcIso);

void BM_NowUtcIso(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qw::nowUtcIso());
}
BENCHMARK(BM_NowUtcIso);

// 100k backend timestamps (with an offset) read as UTC.
void BM_ParseUtc100k(benchmark::State& state) {
    const auto texts = backendTexts(100'000);
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(qw::parseUtcDateTime(t));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_ParseUtc100k)->Unit(benchmark::kMillisecond);

// 100k wall-clock texts (no zone) read as local time in a zone with
// daylight-saving changes: the slowest path.
void BM_ParseLocalWallClock100k(benchmark::State& state) {
    useZone("America/New_York");
    std::vector<QString> texts;
    for (const auto& t : backendTexts(100'000)) texts.push_back(t.left(t.size() - 6));
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(qw::parseLocalDateTime(t));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(BM_ParseLocalWallClock100k)->Unit(benchmark::kMillisecond);

void BM_DecodeJsonObjectList(benchmark::State& state) {
    QString text = QStringLiteral("[");
    for (int i = 0; i < 200; ++i) {
        if (i) text += QLatin1Char(',');
        text += QStringLiteral(R"({"code":"C%1","name":"Currency %1","symbol":"¤","decimals":2,"rate":1.0})").arg(i);
    }
    text += QLatin1Char(']');
    for (auto _ : state) benchmark::DoNotOptimize(qw::decodeJsonObjectList(text));
}
BENCHMARK(BM_DecodeJsonObjectList);

}  // namespace

BENCHMARK_MAIN();
