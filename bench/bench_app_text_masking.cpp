// 10,000 text updates of AppText under a hiding curtain against the same under a shown one.
// The amount pattern is compiled once when hiding starts, so the hidden run pays only for
// matching; the ratio of the two is printed at the end.
#include "core/invoice_settings.h"
#include "ui/display/amount_hiding_curtain.h"
#include "ui/display/app_text.h"
#include "widget_bench_support.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

using namespace qw;

constexpr int kUpdates = 10000;
std::map<bool, double> secondsPerRun;

void BM_AppTextUpdates(benchmark::State& state) {
    const bool hidden = state.range(0) != 0;
    auto settings = std::make_shared<InvoiceSettings>();
    settings->currencySymbol = QStringLiteral("€");
    setInvoiceSettingsProvider([settings] { return settings; });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* text = new AppText(QString(), AppTextStyles::bodyMedium(), 2, content);
    column->addWidget(text);
    AmountHidingCurtain curtain(content, hidden, [] {});
    QStringList texts;
    for (int i = 0; i < 64; ++i)
        texts << QStringLiteral("Invoice %1 · open %2,%3 € of 1.250,00 €")
                     .arg(i)
                     .arg(i * 37)
                     .arg(i % 100, 2, 10, QChar(u'0'));

    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kUpdates; ++i) text->setText(texts[i % texts.size()]);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        benchmark::DoNotOptimize(text->shownText());
    }
    secondsPerRun[hidden] = total / std::max(1, runs);
    state.SetLabel(hidden ? "hidden curtain" : "shown curtain");
    state.counters["updates"] = kUpdates;
    setInvoiceSettingsProvider({});
}
BENCHMARK(BM_AppTextUpdates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qw::bench::runWidgetBenchmarks(argc, argv);
    if (secondsPerRun.count(false) && secondsPerRun.count(true) && secondsPerRun[false] > 0)
        std::printf("hidden / shown time for %d AppText updates: %.2f\n", kUpdates,
                    secondsPerRun[true] / secondsPerRun[false]);
    return 0;
}
