// Renaming a property with 5,000 jobs offline: the new name goes into every job's
// property_info and unit B becomes C in half of them, locally, with one queued job update per
// touched job and the property's own update. Reported: the whole update in ms and the queue
// rows written per second, next to two floors measured in the same rounds: the bare UPDATE
// of the same job rows in one transaction, and that plus a bare INSERT of the same queue rows.
#include "backend/backend_client.h"
#include "bench_support.h"
#include "core/timestamps.h"
#include "features/properties/property_repo.h"
#include "support/stand_in_backend.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace qw;

constexpr int kJobs = 5000;

struct World : test::StandInBackend {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString userId;
    std::unique_ptr<PropertyRepo> repo;

    World() {
        startStandIn();
        const AuthResponse r = bench::await(client->signUp("bench@example.test", "secret-pass-1"));
        userId = r.session->user.id;
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        SyncEngine::instance().setDatabase(db.get());
        SyncEngine::instance().setBackend(client.get());
        SyncEngine::instance().setConnectivityForTest([] { return ConnectivityState::offline; });
        OfflineQueue::instance().setDatabase(db.get());
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<PropertyRepo>(d);
        db->executeBlocking(
            QStringLiteral("INSERT INTO properties (id, user_id, name, address, units, updated_at, "
                           "is_synced) VALUES ('p1', ?, 'Harbour', '1 Quay', '[\"A\",\"B\"]', 's0', 1)"),
            {userId});
        bench::await(db->run([u = userId](SqlConnection& c) {
            c.inSavepoint([&] {
                for (int i = 0; i < kJobs; ++i)
                    c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, scheduled_date, property_id, "
                                             "property_info, unit, updated_at, is_synced) VALUES (?, ?, 'Door', "
                                             "'2026-01-01', 'p1', 'Harbour - 1 Quay', ?, 'j0', 1)"),
                              {QStringLiteral("j%1").arg(i), u, i % 2 ? QStringLiteral("B") : QStringLiteral("A")});
            });
        }));
    }
};

World& world() {
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

// The floor: the two job UPDATEs as bare SQL in one transaction on the worker, and with
// `queueRows` bare queue rows inserted as well (one per touched job and the property's).
double bareRename(World& w, const QString& name, const QString& fromUnit, const QString& toUnit, int queueRows) {
    QElapsedTimer t;
    t.start();
    bench::await(w.db->run([&, u = w.userId](SqlConnection& c) {
        c.inSavepoint([&] {
            const QString stamp = nowUtcIso();
            c.execute(QStringLiteral("UPDATE jobs SET property_info = ?, updated_at = ?, local_updated_at = ?, "
                                     "is_synced = 0 WHERE user_id = ? AND property_id = 'p1' AND deleted_at IS NULL"),
                      {name + QStringLiteral(" - 1 Quay"), stamp, stamp, u});
            c.execute(QStringLiteral("UPDATE jobs SET unit = ?, updated_at = ?, local_updated_at = ?, is_synced = 0 "
                                     "WHERE user_id = ? AND property_id = 'p1' AND unit = ? AND deleted_at IS NULL"),
                      {toUnit, stamp, stamp, u, fromUnit});
            for (int i = 0; i < queueRows; ++i)
                c.execute(QStringLiteral("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, "
                                         "op_id, priority, created_at) VALUES (?, 'jobs', ?, 'UPDATE', ?, ?, 5, ?)"),
                          {u, QStringLiteral("j%1").arg(i), QStringLiteral(R"({"property_info":"x","updated_at":"y"})"),
                           QStringLiteral("op%1").arg(i), stamp});
        });
    }));
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_RenamePropertyOffline(benchmark::State& state) {
    World& w = world();
    int n = 0;
    qint64 rows = 0;
    double updateMs = 0, bareMs = 0, bareQueueMs = 0;
    for (auto _ : state) {
        // Every round renames the property and moves the unit between B and C.
        const bool toC = n % 2 == 0;
        Json changes{{"name", QStringLiteral("Harbour %1").arg(++n).toStdString()},
                     {"units", Json::array({"A", toC ? "C" : "B"})}};
        QElapsedTimer t;
        t.start();
        bench::await(w.repo->updateProperty(QStringLiteral("p1"), changes));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        updateMs += ms;
        rows += w.db->selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).at(0, 0).toInteger();
        w.db->executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        // The bare floors move the unit back and forth the same way, so the rows stay as the
        // next round expects them.
        const QString name = QStringLiteral("Harbour %1").arg(n);
        const QString to = toC ? QStringLiteral("C") : QStringLiteral("B");
        const QString back = toC ? QStringLiteral("B") : QStringLiteral("C");
        bareMs += bareRename(w, name, to, back, 0);
        bareQueueMs += bareRename(w, name, back, to, kJobs + 1);
        w.db->executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
    }
    const double rounds = double(state.iterations());
    state.counters["jobs"] = kJobs;
    state.counters["queue_rows"] = benchmark::Counter(double(rows) / rounds);
    state.counters["update_ms"] = updateMs / rounds;
    state.counters["bare_update_ms"] = bareMs / rounds;
    state.counters["bare_with_queue_ms"] = bareQueueMs / rounds;
    state.counters["to_bare_update"] = updateMs / bareMs;
    state.counters["to_bare_with_queue"] = updateMs / bareQueueMs;
}

}  // namespace

BENCHMARK(BM_RenamePropertyOffline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

QW_BENCHMARK_MAIN_WITH_QT()
