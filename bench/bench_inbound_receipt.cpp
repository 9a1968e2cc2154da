// Receiving a delivered order of 500 lines on a device holding 100k stock
// items, offline: 450 lines found by SKU, 40 by name, 10 new items, every line
// booked through the stock rule in one transaction, as ms per receipt.
#include "bench_device.h"
#include "core/log.h"
#include "features/inbound/inbound_repo.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace qw;

constexpr int kItems = 100000;
constexpr int kLines = 500;

QString itemId(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "itm-%06d", i % kItems);
    return QString::fromLatin1(buf);
}

struct World : bench::SignedInDevice {
    std::unique_ptr<InboundRepo> repo;
    int orders = 0;

    World() {
        repo = std::make_unique<InboundRepo>(deps());
        const QString user = userId;
        db->runBlocking([user](SqlConnection& c) {
            c.executeScript(QStringLiteral("BEGIN"));
            for (int i = 0; i < kItems; ++i)
                c.execute(QStringLiteral("INSERT INTO inventory (id, user_id, name, sku, quantity, cost_price, "
                                         "critical_quantity, updated_at, is_synced) VALUES (?, ?, ?, ?, 10, 2.5, "
                                         "3, '2026-01-01T00:00:00.000000Z', 1)"),
                          {itemId(i), user, QStringLiteral("Blank %1").arg(i), QStringLiteral("SKU-%1").arg(i)});
            c.executeScript(QStringLiteral("COMMIT"));
        });
    }

    QString newOrder() {
        const int o = orders++;
        Json lines = Json::array();
        for (int l = 0; l < kLines; ++l) {
            const int n = (o * kLines + l) * 7 % kItems;
            InboundItemDraft d;
            d.quantity = 2;
            d.unitCost = 3.0;
            if (l < 450) {
                d.name = QStringLiteral("Blank %1").arg(n);
                d.sku = QStringLiteral("sku-%1").arg(n);
            } else if (l < 490) {
                d.name = QStringLiteral("BLANK %1").arg(n);
            } else {
                d.name = QStringLiteral("New %1-%2").arg(o).arg(l);
                d.sku = QStringLiteral("NEW-%1-%2").arg(o).arg(l);
            }
            lines.push_back(d.toMap());
        }
        return bench::await(repo->insertOrder(Json{{"order_number", "PO"}, {"items", lines}}));
    }
    void clearQueue() { db->executeBlocking(QStringLiteral("DELETE FROM sync_queue")); }
};

World& world() {
    log::setPrinting(false);
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

void BM_ReceiveOrderOf500Lines(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = w.newOrder();
        w.clearQueue();
        state.ResumeTiming();
        bench::await(w.repo->receiveOrder(id));
    }
}

}  // namespace

BENCHMARK(BM_ReceiveOrderOf500Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

QW_BENCHMARK_MAIN_WITH_QT()
