// The stock rule on a device holding 100k stock items and 500k history rows,
// offline: a restock with its average cost and a counter-sale removal of one
// item each under its lock (row, history row and queued delta in one
// transaction), and a two-item change in the caller's transaction as jobs and
// document deletions make it, as changes per second.
#include "bench_device.h"
#include "core/log.h"
#include "features/inventory/inventory_repo.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace qw;

constexpr int kItems = 100000;
constexpr int kHistory = 500000;

QString itemId(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "itm-%06d", i % kItems);
    return QString::fromLatin1(buf);
}

struct World : bench::SignedInDevice {
    std::unique_ptr<InventoryRepo> repo;

    World() {
        repo = std::make_unique<InventoryRepo>(deps());
        seed();
    }

    void seed() {
        const QString user = userId;
        db->runBlocking([user](SqlConnection& c) {
            c.executeScript(QStringLiteral("BEGIN"));
            for (int i = 0; i < kItems; ++i)
                c.execute(QStringLiteral("INSERT INTO inventory (id, user_id, name, quantity, cost_price, "
                                         "critical_quantity, updated_at, is_synced) VALUES (?, ?, ?, 1000000, 2.5, "
                                         "3, '2026-01-01T00:00:00.000000Z', 1)"),
                          {itemId(i), user, QStringLiteral("Blank %1").arg(i)});
            const char* types[] = {"remove", "remove", "add", "edit", "initial"};
            char buf[32];
            for (int i = 0; i < kHistory; ++i) {
                std::snprintf(buf, sizeof buf, "hst-%07d", i);
                c.execute(QStringLiteral("INSERT INTO inventory_history (id, item_id, user_id, type, change, "
                                         "created_at, is_synced) VALUES (?, ?, ?, ?, 1, "
                                         "'2026-01-01T00:00:00.000000Z', 1)"),
                          {QString::fromLatin1(buf), itemId(i * 7), user, QString::fromLatin1(types[i % 5])});
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
    }

    void clearQueue() { db->executeBlocking(QStringLiteral("DELETE FROM sync_queue")); }
};

World& world() {
    log::setPrinting(false);
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

// Each iteration: one restock with a unit cost and one counter-sale removal.
void BM_RestockAndRemove(benchmark::State& state) {
    World& w = world();
    int n = 0;
    for (auto _ : state) {
        const QString id = itemId(n++ * 13);
        bench::await(w.repo->restock(id, 2, 3.0, std::nullopt, false));
        bench::await(w.repo->deductStock(1000000, id, 1, QStringLiteral("sale"), false));
        if (n % 256 == 0) {
            state.PauseTiming();
            w.clearQueue();
            state.ResumeTiming();
        }
    }
    state.counters["changes/s"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Each iteration: two items taken together in one transaction under both locks.
void BM_TwoItemsInOneTransaction(benchmark::State& state) {
    World& w = world();
    const InventoryRepo* repo = w.repo.get();
    AppDatabase* db = w.db.get();
    int n = 0;
    for (auto _ : state) {
        const QString a = itemId(n * 17);
        const QString b = itemId(n * 17 + 1);
        ++n;
        bench::await(withStockLocks({a, b}, [db, repo, a, b]() {
            return db->transaction([repo, a, b](Transaction& tx) -> QCoro::Task<void> {
                QCoro::Task<StockChange> first =
                    repo->applyStockChange(a, -1, QStringLiteral("remove"), std::nullopt, false, {}, {}, &tx);
                co_await std::move(first);
                QCoro::Task<StockChange> second =
                    repo->applyStockChange(b, -1, QStringLiteral("remove"), std::nullopt, false, {}, {}, &tx);
                co_await std::move(second);
            });
        }));
        if (n % 256 == 0) {
            state.PauseTiming();
            w.clearQueue();
            state.ResumeTiming();
        }
    }
    state.counters["changes/s"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RestockAndRemove)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoItemsInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

QW_BENCHMARK_MAIN_WITH_QT()
