// The pickers that list every job of the user or of a client (the quick collection, the
// invoice job pickers, the e-mail document chooser) over 100k stored jobs with five used
// items each: the same statement's rows read bare, against JobRepo::listJobs and
// jobsForClient in the list form they now give, the same rows parsed whole (jobFromRow, as
// the pickers read them before), the invoice pickers' job maps built from either, and the
// whole job read back at a pick. The reads run on the database worker, so every case is
// timed on the wall clock.
#include "bench_device.h"
#include "core/log.h"
#include "data/queries/jobs_dao.h"
#include "features/jobs/job_repo.h"
#include "features/records/job_row.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace qw;

constexpr int kJobs = 100000;

struct World : bench::SignedInDevice {
    std::unique_ptr<JobRepo> repo;

    World() {
        repo = std::make_unique<JobRepo>(deps());
        seed();
    }

    void seed() {
        const QString user = userId;
        db->runBlocking([user](SqlConnection& c) {
            c.executeScript(QStringLiteral("BEGIN"));
            const QString sql = QStringLiteral(
                "INSERT INTO jobs (id, user_id, record_no, title, status, client_id, client_name, price, cost, "
                "used_items, deducted_amounts, images, scheduled_date, created_at, updated_at, is_synced) "
                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)");
            char buf[64];
            for (int i = 0; i < kJobs; ++i) {
                QString items = QStringLiteral("[");
                QString deducted = QStringLiteral("[");
                for (int k = 0; k < 5; ++k) {
                    if (k) {
                        items += QLatin1Char(',');
                        deducted += QLatin1Char(',');
                    }
                    std::snprintf(buf, sizeof buf, "inv-%05d", (i * 5 + k) % 20000);
                    items += QStringLiteral(R"({"id":"%1","name":"Transponder blank %2","quantity":%3,)"
                                            R"("cost_per_item":%4,"price":%5})")
                                 .arg(QLatin1String(buf))
                                 .arg(k)
                                 .arg(1 + k % 3)
                                 .arg(2.5 + k)
                                 .arg(9.99 + k);
                    deducted += QStringLiteral(R"({"id":"%1","qty":%2})").arg(QLatin1String(buf)).arg(1 + k % 3);
                }
                items += QLatin1Char(']');
                deducted += QLatin1Char(']');
                std::snprintf(buf, sizeof buf, "job-%06d", i);
                SqlParams p;
                p.emplace_back(buf);
                p.emplace_back(user);
                p.emplace_back(qint64(i + 1));
                p.emplace_back(i % 3 ? "custom_Door lock repair" : "quick_title_lockout");
                p.emplace_back(i % 4 ? "ACTIVE" : "PENDING");
                p.emplace_back("client-1");
                p.emplace_back("Ayşe Kaya");
                p.emplace_back(120.0 + i % 50);
                p.emplace_back(35.5);
                p.emplace_back(items);
                p.emplace_back(deducted);
                p.emplace_back(R"(["https://h/job-files/u/job_img_1_0__Door.jpg"])");
                p.emplace_back("2026-03-01T09:00:00.000000Z");
                p.emplace_back("2026-02-27T08:00:00.000000Z");
                p.emplace_back("2026-03-02T10:30:00.123456Z");
                c.execute(sql, p);
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
    }

    // The statement listJobs runs, read as bare records on the same worker.
    std::vector<JobsTableData> readBare() {
        const QString user = userId;
        return db->runBlocking([user](SqlConnection& c) {
            return JobsTable::query(c, QStringLiteral("SELECT * FROM jobs WHERE user_id = ? AND deleted_at IS NULL"),
                                    {user});
        });
    }
};

World& world() {
    log::setPrinting(false);
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

void BM_BareRead(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<JobsTableData> rows = w.readBare();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_ListJobs(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->listJobs());
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_JobsForClient(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->jobsForClient(QStringLiteral("client-1")));
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The same rows parsed whole, as the pickers listed them before.
void BM_ListJobsWhole(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<JobsTableData> rows = bench::await(w.db->dao<JobsDao>().fetchForUser(w.userId));
        std::vector<Job> jobs;
        jobs.reserve(rows.size());
        for (const JobsTableData& r : rows) jobs.push_back(jobFromRow(r));
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The invoice pickers turn every listed job into its map.
void BM_InvoicePickerMaps(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->listJobs());
        std::vector<Json> maps;
        maps.reserve(jobs.size());
        for (const Job& j : jobs) maps.push_back(j.toMap());
        benchmark::DoNotOptimize(maps.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_InvoicePickerMapsWhole(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<JobsTableData> rows = bench::await(w.db->dao<JobsDao>().fetchForUser(w.userId));
        std::vector<Json> maps;
        maps.reserve(rows.size());
        for (const JobsTableData& r : rows) maps.push_back(jobFromRow(r).toMap());
        benchmark::DoNotOptimize(maps.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// What a pick adds: the picked job's parsed parts read back by id.
void BM_PickWholeJob(benchmark::State& state) {
    World& w = world();
    Json listed = bench::await(w.repo->listJobs()).at(kJobs / 2).toMap();
    for (auto _ : state) {
        const Json whole = bench::await(w.repo->wholeJobMap(listed));
        benchmark::DoNotOptimize(whole.size());
    }
}

}  // namespace

BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobsForClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListJobsWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoicePickerMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoicePickerMapsWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PickWholeJob)->Unit(benchmark::kMicrosecond)->UseRealTime();
QW_BENCHMARK_MAIN_WITH_QT()
