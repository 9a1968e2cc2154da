// Money text and amount parsing run for every row of long lists and reports.
#include "core/money.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const std::vector<double> kAmounts = {0.0, 12.5, -1234.5, 1234567.891, 2.675, 1e12};

void BM_FormatMoney(benchmark::State& state) {
    const double amount = kAmounts[size_t(state.range(0))];
    const qw::InvoiceSettings settings;
    for (auto _ : state) benchmark::DoNotOptimize(settings.formatMoney(amount));
    state.SetLabel(settings.formatMoney(amount).toStdString());
}
BENCHMARK(BM_FormatMoney)->DenseRange(0, int(kAmounts.size()) - 1);

// Beside the bare work in the same run: snprintf's "%.2f" made a QString, the least a money
// text costs; `money_to_bare` is formatMoney's time over it (best of the rounds of each).
void BM_FormatMoneyAgainstBare(benchmark::State& state) {
    const double amount = kAmounts[size_t(state.range(0))];
    const qw::InvoiceSettings settings;
    constexpr int kCalls = 2000;
    double bestMoney = 1e9;
    double bestBare = 1e9;
    const auto nsPerCall = [](auto work) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) work();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kCalls;
    };
    for (auto _ : state) {
        bestMoney = std::min(bestMoney, nsPerCall([&] { benchmark::DoNotOptimize(settings.formatMoney(amount)); }));
        bestBare = std::min(bestBare, nsPerCall([&] {
                                char text[64];
                                const int n = std::snprintf(text, sizeof text, "%.2f", amount);
                                benchmark::DoNotOptimize(QString::fromLatin1(text, n));
                            }));
    }
    state.counters["money_ns"] = bestMoney;
    state.counters["bare_ns"] = bestBare;
    state.counters["money_to_bare"] = bestMoney / bestBare;
    state.SetLabel(settings.formatMoney(amount).toStdString());
}
BENCHMARK(BM_FormatMoneyAgainstBare)->DenseRange(0, int(kAmounts.size()) - 1)->Iterations(200);

// The free function also asks the settings provider on every call.
void BM_FormatMoneyCurrentSettings(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qw::formatMoney(1234567.891));
}
BENCHMARK(BM_FormatMoneyCurrentSettings);

const char* const kTexts[] = {"12,50", "1.234,56", "1,234,567.89", "1 234 567,8", "-0,004", "€12,50", ""};

void BM_ParseAmount(benchmark::State& state) {
    const QString text = QString::fromUtf8(kTexts[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(qw::parseAmount(text));
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_ParseAmount)->DenseRange(0, int(std::size(kTexts)) - 1);

void BM_RoundTo(benchmark::State& state) {
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qw::roundTo(v, 2));
        v += 0.001;
    }
}
BENCHMARK(BM_RoundTo);

}  // namespace

BENCHMARK_MAIN();
