// The counter's product side with a catalogue of 5,000 (and 100,000) counter
// items: from a search text to the visible tiles (the matcher's ids applied,
// the category kept, sorted by folded name, ranked by relevance, handed to the
// grid), a category chosen, and the tiles repainted when one unit is added
// (the counter "tiles" must stay 1: a change of the cart repaints only the
// tile whose quantity changed, never the grid).
#include "features/pos/pos_cart.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "search/secici_arama.h"
#include "search/text_compare.h"

#include <QApplication>
#include <QSet>
#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qw;

const char* const kNames[] = {"Zylinder Profil", "Çelik kilit",   "Schlüsselrohling", "Vorhängeschloss",
                              "Transponder",     "Fernbedienung", "Einsteckschloss",  "Türöffner",
                              "Batterie CR2032", "Élément"};
const char* const kCategories[] = {
    "inventory.cat_keys", "inventory.cat_locks", "inventory.cat_tools", "inventory.cat_automotive", "Eigene", ""};

std::vector<InventoryItem> catalogue(int n) {
    std::mt19937 rng(7);
    std::vector<InventoryItem> items;
    items.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        InventoryItem it;
        it.id = QStringLiteral("itm-%1").arg(i, 6, 10, QLatin1Char('0'));
        it.name = QString::fromUtf8(kNames[rng() % 10]) + QLatin1Char(' ') + QString::number(rng() % 100000);
        it.sku = QStringLiteral("SKU%1").arg(i);
        it.category = QString::fromLatin1(kCategories[rng() % 6]);
        it.quantity = qint64(rng() % 20);
        it.price = double(rng() % 10000) / 100;
        it.posEnabled = true;
        items.push_back(it);
    }
    return items;
}

// The matcher as the stock search would answer: the ids whose folded name holds the word.
SeciciArama::SearchFunction matcherOver(const std::vector<InventoryItem>& items) {
    auto folded = std::make_shared<std::vector<std::pair<QString, QString>>>();
    for (const InventoryItem& i : items) folded->push_back({i.id, foldedCompareKey(i.name)});
    return [folded](const QString& text) -> QCoro::Task<QSet<QString>> {
        const QString word = foldedCompareKey(text);
        QSet<QString> ids;
        for (const auto& [id, name] : *folded)
            if (name.contains(word)) ids.insert(id);
        co_return ids;
    };
}

void searchToVisibleList(benchmark::State& state, int n, const char* text) {
    const std::vector<InventoryItem> items = catalogue(n);
    PosProductGrid grid({}, {});
    grid.resize(1000, 800);
    SeciciArama search(matcherOver(items), {});
    const PosCatalogueIndex index(items);  // made once when the products arrive
    size_t shown = 0;
    for (auto _ : state) {
        search.setQuery(QString());
        search.setQuery(QString::fromUtf8(text));  // the search answers at once here
        std::vector<InventoryItem> visible = index.visible(std::nullopt, &search);
        shown = visible.size();
        grid.setProducts(std::move(visible));
    }
    state.counters["shown"] = double(shown);
}

void BM_SearchToVisible5k(benchmark::State& state) { searchToVisibleList(state, 5000, "kilit"); }
void BM_SearchToVisible100k(benchmark::State& state) { searchToVisibleList(state, 100000, "kilit"); }
void BM_SearchToVisible100kRare(benchmark::State& state) { searchToVisibleList(state, 100000, "12345"); }

void BM_NoSearchCategory100k(benchmark::State& state) {
    const std::vector<InventoryItem> items = catalogue(100000);
    PosProductGrid grid({}, {});
    grid.resize(1000, 800);
    const PosCatalogueIndex index(items);
    size_t shown = 0;
    for (auto _ : state) {
        std::vector<InventoryItem> visible = index.visible(QStringLiteral("inventory.cat_keys"), nullptr);
        shown = visible.size();
        grid.setProducts(std::move(visible));
    }
    state.counters["shown"] = double(shown);
}

// What a new product list costs once: names folded and sorted, categories listed.
void BM_CatalogueIndex100k(benchmark::State& state) {
    const std::vector<InventoryItem> items = catalogue(100000);
    for (auto _ : state) benchmark::DoNotOptimize(PosCatalogueIndex(items));
}

void BM_OneUnitAddedRepaints(benchmark::State& state) {
    std::vector<InventoryItem> items = catalogue(5000);
    for (InventoryItem& i : items) i.quantity = 1'000'000;
    PosProductGrid grid({}, {});
    grid.resize(1000, 800);
    grid.show();
    grid.setProducts(items);
    PosCart cart;
    for (int i = 0; i < 8; ++i) cart.lines.append(PosCartLine{items[size_t(i)], 1, 0, std::nullopt});
    grid.setCart(cart);
    int repaints = 0;
    qint64 units = 1;
    for (auto _ : state) {
        cart.lines[2].quantity = ++units;
        grid.resetTileRepaints();
        grid.setCart(cart);
        repaints = grid.tileRepaints();
    }
    state.counters["tiles"] = repaints;
}

BENCHMARK(BM_SearchToVisible5k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchToVisible100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchToVisible100kRare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoSearchCategory100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueIndex100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneUnitAddedRepaints)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // the grid is a widget
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
