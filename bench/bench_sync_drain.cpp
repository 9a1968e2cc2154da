// Push drain throughput: 10,000 queued changes (inserts, updates, deletes of
// clients) drained against the stand-in backend, which runs as its own
// process so that the client's CPU time can be told apart, and in the same
// run a bare sequential loop of the same requests (plain QNetworkAccessManager,
// same methods, paths, headers and bodies, other record ids) against the same
// stand-in, once before and once after the drain. Reports the rates, the ratio of the drain's
// to the two bare loops' mean and the client's CPU time per operation: the drain should be
// limited by the wire, not the client.
// QW_BENCH_SYNC_OPS overrides the number of operations; QW_DEVBACKEND the
// stand-in program (default: the build tree's tools/devbackend).
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/postgrest_query.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "standin_process.h"
#include "sync/sync_engine.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The i-th change of the run: 7 inserts, 2 updates and 1 delete in every ten.
struct Change {
    QString op;
    QString id;
    qw::Json payload;
};

Change changeAt(int i, const QString& prefix, const QString& user) {
    const int kind = i % 10;
    const QString id = prefix + QString::number(kind < 7 ? i : i - kind);
    if (kind == 7 || kind == 8)
        return {QStringLiteral("UPDATE"), id, qw::Json{{"name", QString("Client %1").arg(i).toStdString()}}};
    if (kind == 9) return {QStringLiteral("DELETE"), id, qw::Json::object()};
    return {QStringLiteral("INSERT"), id,
            qw::Json{{"id", id.toStdString()}, {"user_id", user.toStdString()}, {"name", "Client"}}};
}

// The request the drain sends for a change (see sync/backend_calls.cpp).
qw::QueryBuilder requestFor(qw::BackendClient& client, const Change& c) {
    qw::QueryBuilder q = client.from(QStringLiteral("clients"));
    if (c.op == QLatin1String("INSERT"))
        q.upsert(c.payload, QStringLiteral("id")).select();
    else if (c.op == QLatin1String("UPDATE"))
        q.update(c.payload).eq(QStringLiteral("id"), c.id.toStdString()).select();
    else
        q.remove().eq(QStringLiteral("id"), c.id.toStdString());
    return q;
}

struct LoopFigures {
    double seconds = 0;
    double cpuSeconds = 0;
    int failed = 0;
};

// One request after the other on a plain network manager, each body read; `prefix` keeps the
// rows of each run apart.
LoopFigures bareLoop(qw::BackendClient& client, const QString& user, int total, const QString& prefix) {
    QNetworkAccessManager nam;
    std::vector<qw::bench::BareRequest> requests;
    for (int i = 0; i < total; ++i)
        requests.push_back(qw::bench::bareRequestFor(client, QStringLiteral("clients"),
                                                     requestFor(client, changeAt(i, prefix, user))));
    LoopFigures f;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    for (const qw::bench::BareRequest& r : requests) {
        const qw::bench::BareAnswer answer = qw::bench::sendBare(nam, r);
        benchmark::DoNotOptimize(answer.body.constData());
        if (answer.status >= 300) ++f.failed;
    }
    f.cpuSeconds = cpuSeconds() - cpu0;
    f.seconds = double(wall.nsecsElapsed()) / 1e9;
    return f;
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
        // The bare loop runs before and after the drain and their mean is the rate compared: the
        // machine's speed drifts over a run of seconds, and one loop before the drain would
        // charge that drift to the drain.
        const LoopFigures bareBefore = bareLoop(client, user, total, QStringLiteral("b"));
        db.runBlocking([&](qw::SqlConnection& c) {
            c.inSavepoint([&] {
                const QString now = QStringLiteral("2026-01-01T00:00:00.000Z");
                for (int i = 0; i < total; ++i) {
                    const Change change = changeAt(i, QStringLiteral("c"), user);
                    if (change.op == QLatin1String("INSERT"))
                        c.execute("INSERT INTO clients (id, user_id, name, is_synced) VALUES (?, ?, 'Client', 0)",
                                  {change.id, user});
                    c.execute("INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, "
                              "priority, retry_count, created_at) VALUES (?, 'clients', ?, ?, ?, ?, 5, 0, ?)",
                              {user, change.id, change.op, QString::fromStdString(change.payload.dump()),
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
        const LoopFigures bareAfter = bareLoop(client, user, total, QStringLiteral("a"));
        LoopFigures bare;
        bare.seconds = (bareBefore.seconds + bareAfter.seconds) / 2;
        bare.cpuSeconds = (bareBefore.cpuSeconds + bareAfter.cpuSeconds) / 2;
        bare.failed = bareBefore.failed + bareAfter.failed;
        state.SetIterationTime(secs);
        const qint64 left = db.selectBlocking("SELECT COUNT(*) AS c FROM sync_queue").value(0, u"c").toInteger();
        state.counters["ops"] = total;
        state.counters["ops_per_second"] = double(total) / secs;
        state.counters["client_cpu_share"] = cpu / secs;
        state.counters["client_cpu_ms_per_op"] = 1000.0 * cpu / double(total);
        state.counters["left_in_queue"] = double(left);
        state.counters["bare_ops_per_second"] = double(total) / bare.seconds;
        state.counters["bare_before_ops_per_second"] = double(total) / bareBefore.seconds;
        state.counters["bare_after_ops_per_second"] = double(total) / bareAfter.seconds;
        state.counters["bare_cpu_ms_per_op"] = 1000.0 * bare.cpuSeconds / double(total);
        state.counters["bare_failed"] = bare.failed;
        state.counters["drain_to_bare_ratio"] = (double(total) / secs) / (double(total) / bare.seconds);
    }
    qw::SyncEngine::resetInstance();
    qw::BackendClient::setInstance(nullptr);
    qw::ConnectivityMonitor::setInstance(nullptr);
    standIn.server.terminate();
    standIn.server.waitForFinished(5000);
}
BENCHMARK(BM_DrainQueuedOperations)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
