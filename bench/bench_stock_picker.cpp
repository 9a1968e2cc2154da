// What the stock picker orders over 100k items, in memory as the item stream hands them over:
// each of its five orders (most used with 20k items that have use counts), as the page does on
// every change of the stock, against a bare loop doing the same work with the standard library:
// the items copied, their sort keys taken (names lower-cased by Qt, counts looked up), an index
// stable-sorted by those keys and the items gathered in that order.
#include "bench_support.h"
#include "features/inventory/select_stock_page.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qw;

constexpr int kItems = 100000;

const char* const kNames[] = {"Zylinder Profil", "Çelik kilit", "Schlüsselrohling", "Vorhängeschloss", "Transponder",
                              "Fernbedienung",   "Élément",     "batterie CR2032",  "Türöffner",       "Abus 65/40"};

const std::vector<InventoryItem>& items() {
    static const std::vector<InventoryItem> all = [] {
        std::vector<InventoryItem> out;
        out.reserve(kItems);
        for (int i = 0; i < kItems; ++i) {
            InventoryItem item;
            item.id = QStringLiteral("itm-%1").arg(i);
            item.name = QString::fromUtf8(kNames[i % 10]) + QLatin1Char(' ') + QString::number(i);
            item.quantity = (i * 37) % 200;
            out.push_back(std::move(item));
        }
        return out;
    }();
    return all;
}

const QMap<QString, qint64>& useCounts() {
    static const QMap<QString, qint64> counts = [] {
        QMap<QString, qint64> m;
        for (int i = 0; i < kItems; i += 5) m.insert(QStringLiteral("itm-%1").arg(i), (i * 13) % 40);
        return m;
    }();
    return counts;
}

const char* const kSorts[] = {"most_used", "az", "za", "stock_asc", "stock_desc"};

void BM_StockPickerOrder(benchmark::State& state) {
    const QString sort = QString::fromLatin1(kSorts[state.range(0)]);
    items();
    useCounts();
    for (auto _ : state) {
        std::vector<InventoryItem> shown = sortStockForPicking(items(), sort, useCounts());
        benchmark::DoNotOptimize(shown.data());
    }
    state.SetLabel(sort.toStdString());
}
BENCHMARK(BM_StockPickerOrder)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_StockPickerBareSort(benchmark::State& state) {
    const int order = int(state.range(0));
    const bool byName = order <= 2;
    items();
    useCounts();
    for (auto _ : state) {
        std::vector<InventoryItem> copy = items();
        std::vector<QString> names;
        std::vector<qint64> counts(copy.size());
        if (byName) names.resize(copy.size());
        for (size_t i = 0; i < copy.size(); ++i) {
            if (byName) names[i] = copy[i].name.toLower();
            counts[i] = order == 0 ? useCounts().value(copy[i].id, 0) : copy[i].quantity;
        }
        std::vector<size_t> index(copy.size());
        for (size_t i = 0; i < index.size(); ++i) index[i] = i;
        std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
            if (order == 0 && counts[a] != counts[b]) return counts[a] > counts[b];
            if (order == 3) return counts[a] < counts[b];
            if (order == 4) return counts[a] > counts[b];
            const int c = names[a].compare(names[b]);
            return order == 2 ? c > 0 : c < 0;
        });
        std::vector<InventoryItem> shown;
        shown.reserve(index.size());
        for (size_t i : index) shown.push_back(std::move(copy[i]));
        benchmark::DoNotOptimize(shown.data());
    }
    state.SetLabel(kSorts[order]);
}
BENCHMARK(BM_StockPickerBareSort)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
