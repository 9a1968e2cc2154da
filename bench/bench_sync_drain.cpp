// Push drain throughput: 10,000 queued changes (inserts, updates, deletes of
// clients) drained against the stand-in backend, which runs as its own
// process so that the client's CPU time can be told apart. Reports
// operations per second and the client's share of CPU time over the run.
// QW_BENCH_SYNC_OPS overrides the number of operations; QW_DEVBACKEND the
// stand-in program (default: the build tree's tools/devbackend).
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "standin_process.h"
#include "sync/sync_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_DrainQueuedOperations(benchmark::State& state) {
    const int total =
        qEnvironmentVariableIsSet("QW_BENCH_SYNC_OPS") ? qEnvironmentVariableIntValue("QW_BENCH_SYNC_OPS") : 10000;
    QTemporaryDir dir;
    qw::bench::StandIn standIn(dir);
    if (!standIn.error.isEmpty()) {
        state.SkipWithError(standIn.error.toUtf8().constData());
        return;
    }
    qw::BackendClient& client = *standIn.client;
    const QString user = standIn.userId;

    qw::AppDatabase db(qw::AppDatabaseOptions{dir.path() + "/local"});
    qw::SyncEngine& engine = qw::SyncEngine::instance();
    engine.setDatabase(&db);
    engine.setBackend(&client);
    engine.setConnectivity([] { return qw::ConnectivityState::online; });

    for (auto _ : state) {
        db.runBlocking([&](qw::SqlConnection& c) {
            c.inSavepoint([&] {
                const QString now = QStringLiteral("2026-01-01T00:00:00.000Z");
                for (int i = 0; i < total; ++i) {
                    const int kind = i % 10;  // 7 inserts, 2 updates, 1 delete
                    const QString id = QStringLiteral("c%1").arg(kind < 7 ? i : i - kind);
                    QString op = QStringLiteral("INSERT");
                    qw::Json payload{{"id", id.toStdString()}, {"user_id", user.toStdString()}, {"name", "Client"}};
                    if (kind == 7 || kind == 8) {
                        op = QStringLiteral("UPDATE");
                        payload = qw::Json{{"name", QString("Client %1").arg(i).toStdString()}};
                    } else if (kind == 9) {
                        op = QStringLiteral("DELETE");
                        payload = qw::Json::object();
                    } else {
                        c.execute("INSERT INTO clients (id, user_id, name, is_synced) VALUES (?, ?, 'Client', 0)",
                                  {id, user});
                    }
                    c.execute("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                              "priority, retry_count, created_at) VALUES (?, 'clients', ?, ?, ?, ?, 5, 0, ?)",
                              {user, id, op, QString::fromStdString(payload.dump()),
                               QUuid::createUuid().toString(QUuid::WithoutBraces), now});
                }
            });
        });
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds();
        QCoro::waitFor(engine.drainPendingOps());
        const double cpu = cpuSeconds() - cpu0;
        const double secs = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(secs);
        const qint64 left = db.selectBlocking("SELECT COUNT(*) AS c FROM sync_queue").value(0, u"c").toInteger();
        state.counters["ops"] = total;
        state.counters["ops_per_second"] = double(total) / secs;
        state.counters["client_cpu_share"] = cpu / secs;
        state.counters["client_cpu_ms_per_op"] = 1000.0 * cpu / double(total);
        state.counters["left_in_queue"] = double(left);
    }
    qw::SyncEngine::resetInstanceForTesting();
    qw::BackendClient::setInstance(nullptr);
    qw::ConnectivityMonitor::setInstance(nullptr);
    standIn.server.terminate();
    standIn.server.waitForFinished(5000);
}
BENCHMARK(BM_DrainQueuedOperations)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
