// Push drain throughput: 10,000 queued changes (inserts, updates, deletes of
// clients) drained against the stand-in backend, which runs as its own
// process so that the client's CPU time can be told apart, and in the same
// run bare sequential loops of the same requests (same methods, paths, headers and bodies,
// other record ids) against the same stand-in, once before and once after the drain: one
// through Qt's network manager, the plain HTTP loop of a Qt program ("bare"), and one over the
// HTTP connections of the backend client without the rest of the client ("own_connections").
// Reports the rates, the ratio of the drain's to each pair of loops' mean and the client's CPU
// time per operation, each the median of three such rounds: the drain should be limited by the
// wire, not the client. The CPU time is also split by thread (the main
// thread, the rest: the database worker), and
// given as a multiple of the bare loops': the machine's speed varies by a
// third from run to run, the multiple much less.
// QW_BENCH_SYNC_OPS overrides the number of operations, QW_BENCH_SYNC_ROUNDS
// the number of rounds; QW_DEVBACKEND the stand-in program (default: the build
// tree's tools/devbackend).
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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of this process's threads so far, in seconds: the main thread and the others.
struct ThreadCpu {
    double main = 0;
    double other = 0;
};

ThreadCpu threadCpu() {
    ThreadCpu t;
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    const QString self = QString::number(getpid());
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/") + tid + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        // "tid (name) state ...": the name may hold spaces, so the fields are counted after its ')'.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13) continue;
        const double seconds = double(fields[11].toLongLong() + fields[12].toLongLong()) * tick;
        (tid == self ? t.main : t.other) += seconds;
    }
    return t;
}

ThreadCpu operator-(const ThreadCpu& a, const ThreadCpu& b) { return {a.main - b.main, a.other - b.other}; }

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

// One round: the bare loops, the drain, the bare loops.
struct Round {
    double drainRate = 0;
    double bareRate = 0;
    double drainCpuMs = 0;
    double bareCpuMs = 0;
    double ownRate = 0;
    double ownCpuMs = 0;
    ThreadCpu drainThreadsMs;
    int bareFailed = 0;
};

struct LoopFigures {
    double seconds = 0;
    double cpuSeconds = 0;
    int failed = 0;
};

// One request after the other, through a network manager or over connections of its own
// (Http), each body read; `prefix` keeps the rows of each run apart.
template <class Http>
LoopFigures bareLoop(qw::BackendClient& client, const QString& user, int total, const QString& prefix) {
    Http http;
    std::vector<qw::bench::BareRequest> requests;
    for (int i = 0; i < total; ++i)
        requests.push_back(qw::bench::bareRequestFor(client, QStringLiteral("clients"),
                                                     requestFor(client, changeAt(i, prefix, user))));
    LoopFigures f;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    for (const qw::bench::BareRequest& r : requests) {
        const qw::bench::BareAnswer answer = qw::bench::sendBare(http, r);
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
    engine.setConnectivityForTest([] { return qw::ConnectivityState::online; });

    const int rounds =
        qEnvironmentVariableIsSet("QW_BENCH_SYNC_ROUNDS") ? qEnvironmentVariableIntValue("QW_BENCH_SYNC_ROUNDS") : 3;
    for (auto _ : state) {
        std::vector<Round> done;
        double drainSeconds = 0;
        qint64 left = 0;
        for (int round = 0; round < rounds; ++round) {
            const QString tag = QString::number(round);
            // The bare loop runs before and after the drain and their mean is the rate compared: the
            // machine's speed drifts over a run of seconds, and one loop before the drain would
            // charge that drift to the drain.
            const LoopFigures bareBefore =
                bareLoop<QNetworkAccessManager>(client, user, total, QStringLiteral("b") + tag + QLatin1Char('-'));
            const LoopFigures ownBefore =
                bareLoop<qw::HttpTransport>(client, user, total, QStringLiteral("o") + tag + QLatin1Char('-'));
            db.runBlocking([&](qw::SqlConnection& c) {
                c.inSavepoint([&] {
                    const QString now = QStringLiteral("2026-01-01T00:00:00.000Z");
                    for (int i = 0; i < total; ++i) {
                        const Change change = changeAt(i, QStringLiteral("c") + tag + QLatin1Char('-'), user);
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
            const ThreadCpu threads0 = threadCpu();
            QCoro::waitFor(engine.drainPendingOps());
            const double cpu = cpuSeconds() - cpu0;
            const ThreadCpu threads = threadCpu() - threads0;
            const double secs = double(wall.nsecsElapsed()) / 1e9;
            const LoopFigures ownAfter =
                bareLoop<qw::HttpTransport>(client, user, total, QStringLiteral("p") + tag + QLatin1Char('-'));
            const LoopFigures bareAfter =
                bareLoop<QNetworkAccessManager>(client, user, total, QStringLiteral("a") + tag + QLatin1Char('-'));
            left += db.selectBlocking("SELECT COUNT(*) AS c FROM sync_queue").value(0, u"c").toInteger();
            drainSeconds += secs;
            done.push_back(Round{
                total / secs, 2.0 * total / (bareBefore.seconds + bareAfter.seconds), 1000.0 * cpu / double(total),
                1000.0 * (bareBefore.cpuSeconds + bareAfter.cpuSeconds) / 2 / double(total),
                2.0 * total / (ownBefore.seconds + ownAfter.seconds),
                1000.0 * (ownBefore.cpuSeconds + ownAfter.cpuSeconds) / 2 / double(total),
                ThreadCpu{1000.0 * threads.main / double(total), 1000.0 * threads.other / double(total)},
                bareBefore.failed + bareAfter.failed + ownBefore.failed + ownAfter.failed});
        }
        state.SetIterationTime(drainSeconds);
        // The median round: one round that met a slow spell of the machine does not decide.
        const auto medianOf = [&done](const auto& figure) {
            std::vector<double> v;
            for (const Round& r : done) v.push_back(figure(r));
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        const auto median = [&medianOf](double Round::*field) {
            return medianOf([field](const Round& r) { return r.*field; });
        };
        std::vector<double> ratios;
        for (const Round& r : done) ratios.push_back(r.drainRate / r.bareRate);
        std::sort(ratios.begin(), ratios.end());
        int failed = 0;
        for (const Round& r : done) failed += r.bareFailed;
        state.counters["ops"] = total;
        state.counters["rounds"] = rounds;
        state.counters["ops_per_second"] = median(&Round::drainRate);
        state.counters["bare_ops_per_second"] = median(&Round::bareRate);
        state.counters["client_cpu_ms_per_op"] = median(&Round::drainCpuMs);
        state.counters["bare_cpu_ms_per_op"] = median(&Round::bareCpuMs);
        state.counters["client_to_bare_cpu"] =
            medianOf([](const Round& r) { return r.bareCpuMs > 0 ? r.drainCpuMs / r.bareCpuMs : 0.0; });
        state.counters["main_thread_cpu_ms_per_op"] = medianOf([](const Round& r) { return r.drainThreadsMs.main; });
        state.counters["other_threads_cpu_ms_per_op"] = medianOf([](const Round& r) { return r.drainThreadsMs.other; });
        state.counters["own_connections_ops_per_second"] = median(&Round::ownRate);
        state.counters["own_connections_cpu_ms_per_op"] = median(&Round::ownCpuMs);
        state.counters["drain_to_own_connections_ratio"] =
            medianOf([](const Round& r) { return r.ownRate > 0 ? r.drainRate / r.ownRate : 0.0; });
        state.counters["left_in_queue"] = double(left);
        state.counters["bare_failed"] = failed;
        state.counters["drain_to_bare_ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
        state.counters["lowest_round_ratio"] = ratios.empty() ? 0.0 : ratios.front();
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
