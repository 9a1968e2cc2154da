// The job model over 100k stored jobs with five used items each: the rows
// read from the database as bare records, against the same read followed by
// jobFromRow, the same read in the list form the jobs list takes
// (jobFromRowForList), and jobFromRow, jobFromRowForList, the list form's six stamps and
// Job::toMap alone on rows already in memory. The difference is what the job model adds on top of reading the row. The
// read runs on the database worker, so every case is timed on the wall clock.
#include "bench_job_seed.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/tables/jobs_table.h"
#include "features/records/feature_repo.h"
#include "features/records/job_row.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace qw;

constexpr int kRows = 100000;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::vector<JobsTableData> rows;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([](SqlConnection& c) {
            c.executeScript(QStringLiteral("BEGIN"));
            bench::seedJobs(c, QStringLiteral("user-1"), kRows);
            c.executeScript(QStringLiteral("COMMIT"));
        });
        rows = readAll();
    }

    std::vector<JobsTableData> readAll() {
        return db->runBlocking(
            [](SqlConnection& c) { return JobsTable::query(c, QStringLiteral("SELECT * FROM jobs"), {}); });
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReadRowsBare(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto rows = f.readAll();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadRowsAsJobs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto rows = f.readAll();
        std::vector<Job> jobs;
        jobs.reserve(rows.size());
        for (const JobsTableData& r : rows) jobs.push_back(jobFromRow(r));
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadRowsAsListJobs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto rows = f.readAll();
        std::vector<Job> jobs;
        jobs.reserve(rows.size());
        for (const JobsTableData& r : rows) jobs.push_back(jobFromRowForList(r));
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_JobFromRow(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const JobsTableData& r : f.rows) {
            Job job = jobFromRow(r);
            benchmark::DoNotOptimize(job);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_JobFromRowForList(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const JobsTableData& r : f.rows) {
            Job job = jobFromRowForList(r);
            benchmark::DoNotOptimize(job);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The six stamps the list form reads, parsed alone: its share of jobFromRowForList.
void BM_ListFormStamps(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const JobsTableData& r : f.rows) {
            std::optional<Instant> at[] = {storedTime(r.scheduledDate), storedTime(r.completedDate),
                                           storedTime(r.signedAt),      storedTime(r.refundedAt),
                                           storedTime(r.createdAt),     storedTime(r.updatedAt)};
            benchmark::DoNotOptimize(at);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_JobFromRowAndToMap(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const JobsTableData& r : f.rows) {
            Json map = jobFromRow(r).toMap();
            benchmark::DoNotOptimize(map);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ReadRowsBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRowsAsJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRowsAsListJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobFromRow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobFromRowForList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFormStamps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobFromRowAndToMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
