// Receiving a delivered order of 500 lines on a device holding 100k stock
// items, offline: 450 lines found by SKU, 40 by name, 10 new items, every line
// booked through the stock rule in one transaction, as ms per receipt; next to
// it, in the same rounds, the floor as bare SQL in one transaction: the 450 SKU
// look-ups and one pass over the names, then per line the item's UPDATE, its
// movement and its queued change, and the order's UPDATE.
#include "bench_device.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "features/inbound/inbound_repo.h"

#include <QElapsedTimer>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace qw;

constexpr int kItems = 100000;
// newOrder splits these lines at the fixed marks 450 and 490, so changing this number changes the
// share of new items first.
constexpr int kLines = 500;

// Wraps at kItems, so 100,003 gives itm-000003. Six digits keep the ids equally long.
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
        // A local copy, so that the lambda carries the id itself and does not need `this`.
        const QString user = userId;
        // Stock is written with plain SQL in one transaction and marked as synced, so filling the
        // table leaves no queued changes behind.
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
                // Lower case against the stored "SKU-…", so the look-up has to ignore case to find
                // the item.
                d.sku = QStringLiteral("sku-%1").arg(n);
            } else if (l < 490) {
                // No SKU and the name in capitals, which leaves the name, compared without case,
                // as the only way to the item.
                d.name = QStringLiteral("BLANK %1").arg(n);
            } else {
                // Order and line number are both in the name and the SKU, so these lines match
                // neither the stock nor items created by earlier orders.
                d.name = QStringLiteral("New %1-%2").arg(o).arg(l);
                d.sku = QStringLiteral("NEW-%1-%2").arg(o).arg(l);
            }
            lines.push_back(d.toMap());
        }
        return bench::await(repo->insertOrder(Json{{"order_number", "PO"}, {"items", lines}}));
    }
    // Run between the measured parts, so that each one starts with an empty queue table.
    void clearQueue() { db->executeBlocking(QStringLiteral("DELETE FROM sync_queue")); }
};

World& world() {
    // Switched off before the World is built, so that its set-up prints nothing either.
    log::setPrinting(false);
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

// The bare floor over the lines of order `id` (already booked by the program: the same
// items are touched again, so the work is the same).
double bareReceipt(World& w, const QString& id) {
    QElapsedTimer t;
    t.start();
    bench::await(w.db->run([id, u = w.userId](SqlConnection& c) {
        // One savepoint around everything: the 1,500 writes for the lines and the order's update
        // are committed together, not one by one.
        c.inSavepoint([&] {
            const Json lines =
                Json::parse(c.select(QStringLiteral("SELECT items FROM inbound_orders WHERE id = ?"), {id})
                                .at(0, 0)
                                .toText()
                                .toStdString());
            // One pass over the names serves all lines without a known SKU: the first of them
            // triggers it and the rest skip it.
            bool namesRead = false;
            for (const Json& l : lines) {
                const QString sku = QString::fromStdString(l.value("sku", std::string()));
                if (!sku.isEmpty() && !sku.startsWith(QStringLiteral("NEW-")))
                    c.select(QStringLiteral("SELECT * FROM inventory WHERE user_id = ? AND lower(sku) = lower(?) AND "
                                            "deleted_at IS NULL ORDER BY created_at, id LIMIT 1"),
                             {u, sku});
                else if (!namesRead) {
                    namesRead = true;
                    // The callback is empty: the rows are stepped through and nothing is kept, so
                    // only the reading counts.
                    c.forEachRow(QStringLiteral("SELECT * FROM inventory WHERE user_id = ? AND deleted_at IS NULL"),
                                 {u}, [](const SqlCursor&) {});
                }
            }
            const QString now = nowUtcIso();
            for (const Json& l : lines) {
                // Relies on the receipt having stored each line's item id in the order. A line
                // without one would give an empty id, and its UPDATE would touch no row.
                const QString item = QString::fromStdString(l.value("inventory_id", std::string()));
                // Quantity and cost are set with fixed arithmetic and a constant; no average price
                // is worked out here, which keeps this the bare cost of the write.
                c.execute(
                    QStringLiteral("UPDATE inventory SET quantity = quantity + 2, cost_price = 2.7, updated_at = ?, "
                                   "local_updated_at = ?, is_synced = 0 WHERE id = ?"),
                    {now, now, item});
                // One id serves both as the movement's key and as the queued change's `op_id`,
                // which ties the two together.
                const QString entry = QUuid::createUuid().toString(QUuid::WithoutBraces);
                c.execute(
                    QStringLiteral("INSERT INTO inventory_history (id, item_id, user_id, type, change, new_quantity, "
                                   "unit_cost, note, created_at, is_synced) VALUES (?, ?, ?, 'add', 2, 12, 3.0, "
                                   "'inbound.received_from_order', ?, 0)"),
                    {entry, item, u, now});
                c.execute(
                    QStringLiteral("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, "
                                   "op_id, priority, created_at) VALUES (?, 'inventory', ?, 'STOCK_ADD_DELTA', ?, ?, "
                                   "5, ?)"),
                    {u, item, QStringLiteral(R"({"delta_qty":2,"history":{}})"), entry, now});
            }
            c.execute(QStringLiteral("UPDATE inbound_orders SET status = 'delivered', updated_at = ? WHERE id = ?"),
                      {now, id});
        });
    }));
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_ReceiveOrderOf500Lines(benchmark::State& state) {
    World& w = world();
    double receiptMs = 0, bareMs = 0;
    for (auto _ : state) {
        // Creating the order lies outside the stopwatch, and the changes it queues are cleared
        // before the receipt starts.
        const QString id = w.newOrder();
        w.clearQueue();
        QElapsedTimer t;
        t.start();
        bench::await(w.repo->receiveOrder(id));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The library expects seconds, while the counters are kept in milliseconds.
        state.SetIterationTime(ms / 1e3);
        receiptMs += ms;
        w.clearQueue();
        // Must follow the receipt: it needs the item ids written into the order's lines, including
        // those of the ten new items.
        bareMs += bareReceipt(w, id);
        w.clearQueue();
    }
    const double rounds = double(state.iterations());
    state.counters["receipt_ms"] = receiptMs / rounds;
    state.counters["bare_ms"] = bareMs / rounds;
    // Ratio of the two sums, so a slow round weighs by its length; 1.0 would mean that the receipt
    // costs no more than the bare SQL.
    state.counters["receipt_to_bare"] = receiptMs / bareMs;
}

}  // namespace

// The reported time is what SetIterationTime was given, so the order set-up and the bare part do
// not count. Five rounds book 2,500 lines on stock items that no earlier round has touched, and
// add 50 new ones.
BENCHMARK(BM_ReceiveOrderOf500Lines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

QW_BENCHMARK_MAIN_WITH_QT()
