// Renaming a property with 5,000 jobs offline: the new name goes into every job's
// property_info and unit B becomes C in half of them, locally, with one queued job update per
// touched job and the property's own update. Reported: the whole update in ms and the queue
// rows written per second.
#include "backend/backend_client.h"
#include "bench_support.h"
#include "features/properties/property_repo.h"
#include "support/stand_in_backend.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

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

void BM_RenamePropertyOffline(benchmark::State& state) {
    World& w = world();
    int n = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        // Every round renames the property and moves the unit between B and C.
        const bool toC = n % 2 == 0;
        Json changes{{"name", QStringLiteral("Harbour %1").arg(++n).toStdString()},
                     {"units", Json::array({"A", toC ? "C" : "B"})}};
        bench::await(w.repo->updateProperty(QStringLiteral("p1"), changes));
        state.PauseTiming();
        rows += w.db->selectBlocking(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).at(0, 0).toInteger();
        w.db->executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        state.ResumeTiming();
    }
    state.counters["jobs"] = kJobs;
    state.counters["queue_rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
    state.counters["queue_rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RenamePropertyOffline)->Unit(benchmark::kMillisecond)->Iterations(4);

QW_BENCHMARK_MAIN_WITH_QT()
