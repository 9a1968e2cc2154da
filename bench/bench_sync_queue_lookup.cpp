// The queue's look-ups by record over 100k waiting changes (a large import): whether a record
// has a queued create (the drain asks it for each refused change), and the coalescing of a new
// change into the ones waiting for its record (every enqueue). Beside them, in the same run, the
// bare baseline: one queued row read by its primary key. Each look-up should cost a small
// multiple of that, not a walk of the queue.
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/sync_dao.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace qw;
using qw::bench::await;

constexpr int kOps = 100000;

struct Fixture : bench::TempDatabase {
    Fixture() {
        fill([](SqlConnection& c) {
            char id[64];
            const QString op = QStringLiteral(
                "INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, created_at) "
                "VALUES ('user-1', ?, ?, ?, '{\"name\":\"x\"}', 0, '2026-01-01T10:00:00.000000Z')");
            for (int i = 0; i < kOps; ++i) {
                std::snprintf(id, sizeof id, "rec-%06d", i);
                c.execute(op, SqlParams{i % 3 ? QStringLiteral("clients") : QStringLiteral("invoices"),
                                        QString::fromLatin1(id),
                                        i % 2 ? QStringLiteral("UPDATE") : QStringLiteral("INSERT")});
            }
        });
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

QString recordOf(int i) { return QStringLiteral("rec-%1").arg(i % kOps, 6, 10, QLatin1Char('0')); }

void BM_Bare_QueuedRowById(benchmark::State& state) {
    AppDatabase& db = *fixture().db;
    qint64 i = 0;
    for (auto _ : state) {
        const SqlResult r =
            await(db.select(QStringLiteral("SELECT 1 FROM sync_queue WHERE id = ?"), {(i++ * 7919) % kOps + 1}));
        benchmark::DoNotOptimize(r.rowCount());
    }
}
BENCHMARK(BM_Bare_QueuedRowById)->Unit(benchmark::kMicrosecond);

void BM_HasPendingInsert(benchmark::State& state) {
    SyncDao& store = fixture().db->dao<SyncDao>();
    int i = 0;
    for (auto _ : state) {
        const int n = (i++ * 7919) % kOps;
        const bool found =
            await(store.hasPendingInsert(n % 3 ? QStringLiteral("clients") : QStringLiteral("invoices"), recordOf(n)));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HasPendingInsert)->Unit(benchmark::kMicrosecond);

// A change to a record with no waiting change: the coalescing looks and finds nothing, and the
// row is added (then removed again, so the queue keeps its size).
void BM_EnqueueCoalesced(benchmark::State& state) {
    AppDatabase& db = *fixture().db;
    SyncDao& dao = db.dao<SyncDao>();
    int i = 0;
    for (auto _ : state) {
        SyncQueueTableCompanion e;
        e.userId = QStringLiteral("user-1");
        e.tableName_ = QStringLiteral("vehicles");
        e.recordId = QStringLiteral("new-%1").arg(i++);
        e.operation = QStringLiteral("UPDATE");
        e.payload = QStringLiteral("{\"name\":\"y\"}");
        e.createdAt = QStringLiteral("2026-01-01T10:00:00.000000Z");
        const qint64 id = await(dao.insertCoalesced(e));
        await(dao.deleteOperation(id));
    }
}
BENCHMARK(BM_EnqueueCoalesced)->Unit(benchmark::kMicrosecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
