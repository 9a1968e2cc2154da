// Money text and amount parsing run for every row of long lists and reports.
#include "core/money.h"

#include <benchmark/benchmark.h>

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
