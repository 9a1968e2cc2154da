// Renaming a client with 1,000 jobs, 200 vehicles and 200 properties: the
// whole update offline (local transaction plus the queued client and job
// operations) and online against the in-process stand-in (backend update, the
// stand-in's carry-over, the adopted stamps and the jobs rename); then the
// local transaction alone against a bare SQL update of the same rows.
#include "backend/backend_client.h"
#include "bench_support.h"
#include "data/queries/clients_dao.h"
#include "features/clients/client_repo.h"
#include "support/stand_in_backend.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace qw;

constexpr int kJobs = 1000;
constexpr int kVehicles = 200;
constexpr int kProperties = 200;

// One stand-in, one signed-in client, one database with the client's rows
// here and on the stand-in, and the engine deciding the road.
struct World : test::StandInBackend {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString userId;
    ConnectivityState state = ConnectivityState::offline;
    std::unique_ptr<ClientRepo> repo;

    World() {
        startStandIn();
        const AuthResponse r = bench::await(client->signUp("bench@example.test", "secret-pass-1"));
        userId = r.session->user.id;
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        SyncEngine::instance().setDatabase(db.get());
        SyncEngine::instance().setBackend(client.get());
        SyncEngine::instance().setConnectivityForTest([this] { return state; });
        OfflineQueue::instance().setDatabase(db.get());
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<ClientRepo>(d);
        seed();
    }

    void seed() {
        const std::string u = userId.toStdString();
        const dev::Caller caller{QStringLiteral("authenticated"), userId};
        auto both = [&](const char* table, Json row) {
            server->store().insert(QString::fromLatin1(table), caller, Json::array({row}));
            ColumnMap m;
            for (auto it = row.begin(); it != row.end(); ++it)
                m.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
            m.insert(QStringLiteral("is_synced"), true);
            db->insertBlocking(sqlgen::insertSql(QString::fromLatin1(table), m), sqlgen::valuesOf(m));
        };
        both("clients", Json{{"id", "c1"}, {"user_id", u}, {"name", "Ann"}});
        for (int i = 0; i < kJobs; ++i)
            both("jobs", Json{{"id", "j" + std::to_string(i)},
                              {"user_id", u},
                              {"title", "Door"},
                              {"scheduled_date", "2026-01-01"},
                              {"client_id", "c1"},
                              {"client_name", "Ann"}});
        for (int i = 0; i < kVehicles; ++i)
            both("vehicles", Json{{"id", "v" + std::to_string(i)},
                                  {"user_id", u},
                                  {"make", "VW"},
                                  {"model", "Golf"},
                                  {"client_id", "c1"},
                                  {"client_name", "Ann"}});
        for (int i = 0; i < kProperties; ++i)
            both("properties", Json{{"id", "p" + std::to_string(i)},
                                    {"user_id", u},
                                    {"name", "Home"},
                                    {"address", "Main St"},
                                    {"client_id", "c1"},
                                    {"client_name", "Ann"}});
        // The stamps the device holds are the stand-in's, as after a pull.
        for (const char* table : {"clients", "jobs", "vehicles", "properties"})
            for (const Json& r : server->store().select(QString::fromLatin1(table), caller))
                db->executeBlocking(
                    QStringLiteral("UPDATE %1 SET updated_at = ? WHERE id = ?").arg(QLatin1String(table)),
                    {QString::fromStdString(r["updated_at"].get<std::string>()),
                     QString::fromStdString(r["id"].get<std::string>())});
    }
};

World& world() {
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

QString nextName() {
    static int n = 0;
    return QStringLiteral("Client %1").arg(++n);
}

void renameThroughRepo(benchmark::State& state, ConnectivityState road) {
    World& w = world();
    w.state = road;
    for (auto _ : state) {
        Json changes{{"name", nextName().toStdString()}};
        bench::await(w.repo->updateClient(QStringLiteral("c1"), changes));
        state.PauseTiming();
        w.db->executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        state.ResumeTiming();
    }
    state.counters["jobs"] = kJobs;
    state.counters["vehicles"] = kVehicles;
    state.counters["properties"] = kProperties;
}

void BM_RenameOffline(benchmark::State& state) { renameThroughRepo(state, ConnectivityState::offline); }
void BM_RenameOnline(benchmark::State& state) { renameThroughRepo(state, ConnectivityState::online); }

// The update's local transaction alone: the full client row, the name into
// the jobs (with the stamp), the vehicles and the properties.
void BM_RenameLocalTransaction(benchmark::State& state) {
    World& w = world();
    const ClientsTableData row = *bench::await(w.db->dao<ClientsDao>().getById(w.userId, QStringLiteral("c1")));
    for (auto _ : state) {
        const QString name = nextName();
        const QString stamp = nowUtcIso();
        Json changes{{"name", name.toStdString()}, {"updated_at", stamp.toStdString()}};
        const ClientsTableCompanion companion = ClientsTableCompanion::fromRowWithChanges(row, changes, false);
        bench::await(ClientRepo::writeRowAndCarriedName(*w.db, companion, w.userId, QStringLiteral("c1"), name, stamp));
    }
}

// The floor: the same four updates as bare SQL in one transaction on the worker.
void BM_RenameBareSql(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const QString name = nextName();
        const QString stamp = nowUtcIso();
        const QString user = w.userId;
        bench::await(w.db->run([name, stamp, user](SqlConnection& c) {
            c.inSavepoint([&] {
                c.execute(QStringLiteral("UPDATE clients SET name = ?, updated_at = ? WHERE id = 'c1'"), {name, stamp});
                c.execute(QStringLiteral("UPDATE jobs SET client_name = ?, updated_at = ? WHERE user_id = ? AND "
                                         "client_id = 'c1' AND deleted_at IS NULL"),
                          {name, stamp, user});
                for (const char* table : {"vehicles", "properties"})
                    c.execute(QStringLiteral("UPDATE %1 SET client_name = ? WHERE user_id = ? AND client_id = 'c1' AND "
                                             "deleted_at IS NULL")
                                  .arg(QLatin1String(table)),
                              {name, user});
            });
        }));
    }
}

}  // namespace

BENCHMARK(BM_RenameOffline)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RenameOnline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RenameLocalTransaction)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_RenameBareSql)->Unit(benchmark::kMillisecond)->Iterations(50);

QW_BENCHMARK_MAIN_WITH_QT()
