// Rows per second through the client against the in-process stand-in:
// 1,000 sequential single-row inserts, and one 1,000-row upsert.
#include "backend/backend_client.h"
#include "bench_support.h"
#include "devbackend/dev_backend.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Members are destroyed in reverse order: the client first, then the server it talks to, and last
// the directory with the server's data. New members have to fit into that order.
struct Env {
    QTemporaryDir dir;
    std::unique_ptr<qw::dev::DevBackend> server;
    std::unique_ptr<qw::BackendClient> client;
    Env() {
        qw::dev::DevBackend::Options o;
        o.dataDir = dir.path();
        o.passwordIterations = 1000;
        o.textIdsAllowed = true;  // readable ids
        o.log = [](const QString&) {};
        server = std::make_unique<qw::dev::DevBackend>(o);
        server->start();
        client = std::make_unique<qw::BackendClient>(qw::BackendConfig{server->url(), server->anonKey()},
                                                     std::make_shared<qw::MemorySessionStore>());
        client->setAutoRefresh(false);
        QCoro::waitFor(client->signUp("bench@example.com", "secret-pass"));
    }
};

// The first call starts the server and signs the user up. Both benchmarks make this call before
// their timed loop, so that cost is not measured, and they share one server.
Env& env() {
    static Env e;
    return e;
}

// Counts passes across both benchmarks and is not reset, so the single inserts do not repeat an
// id: s1-0 to s1-999 in the first pass, s2-0 onwards in the next.
int g_batch = 0;

void BM_SequentialSingleInserts(benchmark::State& state) {
    auto& e = env();
    for (auto _ : state) {
        ++g_batch;
        for (int i = 0; i < 1000; ++i) {
            const qw::Json row{{"id", QString("s%1-%2").arg(g_batch).arg(i).toStdString()},
                               {"name", "Client"},
                               {"phone", "+49 151 000"}};
            QCoro::waitFor(e.client->from("clients").insert(row).execute());
        }
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequentialSingleInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BulkUpsert1000(benchmark::State& state) {
    auto& e = env();
    for (auto _ : state) {
        ++g_batch;
        qw::Json rows = qw::Json::array();
        // The remainder leaves two id sets, u0 and u1, used in turn. After three insert passes
        // g_batch runs from 4 to 8 here: passes 4 and 5 bring new ids, 6 to 8 repeat them with a
        // new batch value.
        for (int i = 0; i < 1000; ++i)
            rows.push_back(qw::Json{{"id", QString("u%1-%2").arg(g_batch % 2).arg(i).toStdString()},
                                    {"name", "Client"},
                                    {"batch", g_batch}});
        QCoro::waitFor(e.client->from("clients").upsert(rows).execute());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BulkUpsert1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
