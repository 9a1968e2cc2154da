// The job model over 100k stored jobs with five used items each: the rows
// read from the database as bare records, against the same read followed by
// jobFromRow, the same read in the list form the jobs list takes
// (jobFromRowForList), and jobFromRow and Job::toMap alone on rows already in
// memory. The difference is what the job model adds on top of reading the row. The
// read runs on the database worker, so every case is timed on the wall clock.
#include "bench_support.h"
#include "data/app_database.h"
#include "data/tables/jobs_table.h"
#include "features/records/job_row.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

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
            const QString sql = QStringLiteral(
                "INSERT INTO jobs (id, user_id, record_no, title, status, client_id, client_name, price, cost, "
                "used_items, deducted_amounts, images, scheduled_date, completed_date, created_at, updated_at) "
                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            char buf[64];
            for (int i = 0; i < kRows; ++i) {
                QString items = QStringLiteral("[");
                QString deducted = QStringLiteral("[");
                for (int k = 0; k < 5; ++k) {
                    if (k) {
                        items += QLatin1Char(',');
                        deducted += QLatin1Char(',');
                    }
                    std::snprintf(buf, sizeof buf, "inv-%05d", (i * 5 + k) % 20000);
                    items += QStringLiteral(R"({"id":"%1","name":"Transponder blank %2","quantity":%3,)"
                                            R"("cost_per_item":%4,"price":%5,"price_2":%6})")
                                 .arg(QLatin1String(buf))
                                 .arg(k)
                                 .arg(1 + k % 3)
                                 .arg(2.5 + k)
                                 .arg(9.99 + k)
                                 .arg(7.5 + k);
                    deducted += QStringLiteral(R"({"id":"%1","qty":%2})").arg(QLatin1String(buf)).arg(1 + k % 3);
                }
                items += QLatin1Char(']');
                deducted += QLatin1Char(']');
                std::snprintf(buf, sizeof buf, "job-%06d", i);
                SqlParams p;
                p.emplace_back(buf);
                p.emplace_back("user-1");
                p.emplace_back(qint64(i + 1));
                p.emplace_back(i % 3 ? "custom_Door lock repair" : "quick_title_lockout");
                p.emplace_back(i % 4 ? "ACTIVE" : "done");
                p.emplace_back("client-1");
                p.emplace_back("Ayşe Kaya");
                p.emplace_back(120.0 + i % 50);
                p.emplace_back(35.5);
                p.emplace_back(items);
                p.emplace_back(deducted);
                p.emplace_back(R"(["https://h/job-files/user-1/job_img_1_0__Door.jpg"])");
                p.emplace_back("2025-03-01T09:00:00.000Z");
                p.emplace_back(i % 4 ? SqlValue() : SqlValue(QStringLiteral("2025-03-02T10:30:00.000Z")));
                p.emplace_back("2025-02-27T08:00:00.000Z");
                p.emplace_back("2025-03-02T10:30:00.123456Z");
                c.execute(sql, p);
            }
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
BENCHMARK(BM_JobFromRowAndToMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
