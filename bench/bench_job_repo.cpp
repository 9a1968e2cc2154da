// The job repository over 100k stored jobs of one signed-in user (a fifth of
// them PENDING with three used items each) and 2,000 stock items: the
// quantities the pending jobs hold, the whole jobs list and the PENDING list;
// then status changes offline, each a local cascade (item locks, one
// transaction of stock rows, their history and deltas, the job row and the
// queued status change) plus its history entry, as changes per second.
#include "bench_device.h"
#include "core/log.h"
#include "features/jobs/job_repo.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace qw;

constexpr int kJobs = 100000;
constexpr int kItems = 2000;

struct World : bench::SignedInDevice {
    std::unique_ptr<JobRepo> repo;

    World() {
        repo = std::make_unique<JobRepo>(deps());
        writeRows([](SqlConnection& c, const QString& user) {
            char buf[64];
            for (int i = 0; i < kItems; ++i) {
                std::snprintf(buf, sizeof buf, "inv-%05d", i);
                c.execute(QStringLiteral("INSERT INTO inventory (id, user_id, name, quantity, cost_price, "
                                         "critical_quantity, updated_at, is_synced) VALUES (?, ?, ?, ?, 2.5, 3, "
                                         "'2026-01-01T00:00:00.000000Z', 1)"),
                          {QString::fromLatin1(buf), user, QStringLiteral("Blank %1").arg(i), qint64(1000000)});
            }
            const QString sql = QStringLiteral(
                "INSERT INTO jobs (id, user_id, title, status, client_name, price, used_items, deducted_amounts, "
                "scheduled_date, created_at, updated_at, is_synced) VALUES (?,?,?,?,?,?,?,?,?,?,?,1)");
            for (int i = 0; i < kJobs; ++i) {
                const bool pending = i % 5 == 0;
                QString items = QStringLiteral("[");
                QString deducted = QStringLiteral("[");
                for (int k = 0; k < 3; ++k) {
                    if (k) {
                        items += QLatin1Char(',');
                        deducted += QLatin1Char(',');
                    }
                    std::snprintf(buf, sizeof buf, "inv-%05d", (i * 3 + k) % kItems);
                    items += QStringLiteral(R"({"id":"%1","name":"Blank","quantity":%2,"cost_per_item":2.5,)"
                                            R"("price":9.99})")
                                 .arg(QLatin1String(buf))
                                 .arg(1 + k);
                    deducted += QStringLiteral(R"({"id":"%1","qty":%2})").arg(QLatin1String(buf)).arg(1 + k);
                }
                items += QLatin1Char(']');
                deducted += QLatin1Char(']');
                std::snprintf(buf, sizeof buf, "job-%06d", i);
                SqlParams p;
                p.emplace_back(buf);
                p.emplace_back(user);
                p.emplace_back("custom_Door lock repair");
                p.emplace_back(pending ? "PENDING" : (i % 2 ? "ACTIVE" : "DONE"));
                p.emplace_back("Ayşe Kaya");
                p.emplace_back(120.0 + i % 50);
                p.emplace_back(items);
                p.emplace_back(pending ? SqlValue() : SqlValue(deducted));
                p.emplace_back("2026-03-01T09:00:00.000000Z");
                p.emplace_back("2026-02-27T08:00:00.000000Z");
                p.emplace_back("2026-03-02T10:30:00.123456Z");
                c.execute(sql, p);
            }
        });
    }
};

World& world() {
    log::setPrinting(false);
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

void BM_ReservedQuantities(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const QMap<QString, qint64> held = bench::await(w.repo->reservedQuantities());
        benchmark::DoNotOptimize(held.size());
    }
    state.counters["jobs"] = kJobs;
    state.counters["pending"] = kJobs / 5;
}

void BM_ListJobs(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->listJobs());
        benchmark::DoNotOptimize(jobs.size());
    }
    state.counters["jobs"] = kJobs;
}

void BM_ListPendingJobs(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->listJobs(QStringLiteral("pending")));
        benchmark::DoNotOptimize(jobs.size());
    }
    state.counters["pending"] = kJobs / 5;
}

// Each iteration starts a pending job (its three items taken) and sends it
// back (given back again): two status changes.
void BM_OfflineStatusChanges(benchmark::State& state) {
    World& w = world();
    int n = 0;
    for (auto _ : state) {
        char id[32];
        std::snprintf(id, sizeof id, "job-%06d", (n++ * 5) % kJobs);
        bench::await(w.repo->changeStatus(QString::fromLatin1(id), QStringLiteral("ACTIVE")));
        bench::await(w.repo->changeStatus(QString::fromLatin1(id), QStringLiteral("PENDING")));
        state.PauseTiming();
        w.db->executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
        state.ResumeTiming();
    }
    state.counters["changes/s"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ReservedQuantities)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListPendingJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OfflineStatusChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

QW_BENCHMARK_MAIN_WITH_QT()
