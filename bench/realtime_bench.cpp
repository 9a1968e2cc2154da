// Row changes from writes reaching one realtime subscriber: events per second
// and the median time from a write to its event; next to it, as the floor in the
// same run, the median time from the same write to the writer's answer (the
// backend stores the rows, answers and tells the subscriber of each).
#include "backend/backend_client.h"
#include "backend/realtime_client.h"
#include "bench_support.h"
#include "devbackend/dev_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unordered_map>

namespace {

// Starts a DevBackend and signs in two clients as the same user, one to insert rows and one to
// listen for them. Each row's send time goes into sentAt under its id; the subscriber's callback
// looks it up to get the event latency, and the writing loop uses it to get the answer time. The
// callback and the loop share these containers without a lock, relying on events being delivered
// while this thread runs its event loop.
void BM_RowChangesToOneSubscriber(benchmark::State& state) {
    QTemporaryDir dir;
    qw::dev::DevBackend::Options o;
    o.dataDir = dir.path();
    o.passwordIterations = 1000;
    // Row ids such as "r1-0" are not UUIDs.
    o.textIdsAllowed = true;  // readable ids
    o.log = [](const QString&) {};
    qw::dev::DevBackend server(o);
    server.start();
    qw::BackendClient writer(qw::BackendConfig{server.url(), server.anonKey()},
                             std::make_shared<qw::MemorySessionStore>());
    writer.setAutoRefresh(false);
    QCoro::waitFor(writer.signUp("rt-bench@example.com", "secret-pass"));
    qw::BackendClient reader(qw::BackendConfig{server.url(), server.anonKey()},
                             std::make_shared<qw::MemorySessionStore>());
    reader.setAutoRefresh(false);
    // Needs the account that the writer's signUp has just created.
    QCoro::waitFor(reader.signInWithPassword("rt-bench@example.com", "secret-pass"));
    const QString uid = writer.currentSession()->user.id;

    QElapsedTimer clock;
    clock.start();
    std::unordered_map<std::string, qint64> sentAt;
    std::vector<qint64> latencies;
    std::vector<qint64> answers;  // per row: from its write to the insert's answer
    bool joined = false;
    qw::RealtimeChannel* ch = reader.realtime().channel("quillworth_sync_" + uid);
    // The inserted rows carry no user_id, so they match this filter only once the backend has
    // filled it in from the writer's session.
    ch->onPostgresChanges("*", "todos", "user_id=eq." + uid, [&](const qw::RealtimeRowChange& r) {
        // find, not operator[], so an event with an unknown id is ignored. As ids contain the
        // round, a late "r1-0" cannot be counted in round 2.
        auto it = sentAt.find(r.newRecord.value("id", std::string()));
        if (it != sentAt.end()) latencies.push_back(clock.nsecsElapsed() / 1000 - it->second);
    });
    // Joining is asynchronous; the loop below waits for it, since rows written earlier could go by
    // without an event.
    ch->subscribe([&](qw::RealtimeStatus s, const QString&) { joined = s == qw::RealtimeStatus::subscribed; });
    while (!joined) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const int n = 10000;
    int round = 0;
    for (auto _ : state) {
        latencies.clear();
        answers.clear();
        sentAt.clear();
        ++round;
        // 100 requests of 100 rows each; n has to be a multiple of 100 for the counts to agree.
        for (int i = 0; i < n; i += 100) {
            qw::Json rows = qw::Json::array();
            for (int k = i; k < i + 100; ++k) {
                const std::string id = "r" + std::to_string(round) + "-" + std::to_string(k);
                rows.push_back(qw::Json{{"id", id}, {"task", "x"}});
                // Stamped before the insert, because waitFor runs the event loop and a row's event
                // may arrive before the answer does.
                sentAt[id] = clock.nsecsElapsed() / 1000;
            }
            QCoro::waitFor(writer.from("todos").insert(rows).execute());
            const qint64 answeredAt = clock.nsecsElapsed() / 1000;
            for (const qw::Json& r : rows) answers.push_back(answeredAt - sentAt[r["id"].get<std::string>()]);
        }
        // Events still under way get up to 30 seconds. If some never come, the run ends anyway and
        // events_received stays below n.
        QElapsedTimer guard;
        guard.start();
        while (latencies.size() < size_t(n) && guard.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Sorted so that the middle element is the median: index 5000 of 10000. The vectors are
    // cleared each round, so they describe the last one.
    std::sort(latencies.begin(), latencies.end());
    std::sort(answers.begin(), answers.end());
    state.counters["events_per_second"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
    // -1 marks a run without a single event, which keeps it apart from a true latency of 0.
    state.counters["median_latency_us"] = latencies.empty() ? -1.0 : double(latencies[latencies.size() / 2]);
    state.counters["events_received"] = double(latencies.size());
    const double answer = answers.empty() ? -1.0 : double(answers[answers.size() / 2]);
    state.counters["median_answer_us"] = answer;
    if (!latencies.empty() && answer > 0)
        state.counters["latency_to_answer"] = double(latencies[latencies.size() / 2]) / answer;
}
// Wall time is used because much of the run is spent waiting in the event loop, which CPU time
// would leave out of the rate.
BENCHMARK(BM_RowChangesToOneSubscriber)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
