// The stuck-record listing over a queue of 100k waiting changes and 20k
// waiting uploads of one user (a few dozen of them stuck), read like the
// banner does after every queue change.
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/sync_dao.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace qw;

constexpr int kOps = 100000;
constexpr int kUploads = 20000;

using qw::bench::await;

// Seeds the database once, in its constructor: first the change queue, then the upload queue, all
// rows under the one user that the benchmark queries.
struct Fixture : bench::TempDatabase {
    Fixture() {
        fill([](SqlConnection& c) {
            char id[64];
            const QString op = QStringLiteral(
                "INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, retry_count, "
                "error_message, created_at) VALUES ('user-1', ?, ?, 'UPDATE', '{\"name\":\"x\"}', ?, ?, "
                "'2026-01-01T10:00:00.000000Z')");
            for (int i = 0; i < kOps; ++i) {
                std::snprintf(id, sizeof id, "rec-%06d", i);
                // Picks 40 of the 100,000 rows (0, 2500, 5000 and so on). These get retry count 10
                // and an error text, while the others stay at 0 to 4 without one: row 2501 gets 1.
                const bool stuck = i % 2500 == 0;
                c.execute(op, SqlParams{i % 3 ? QStringLiteral("clients") : QStringLiteral("invoices"),
                                        QString::fromLatin1(id), stuck ? 10 : i % 5,
                                        stuck ? SqlValue(QStringLiteral("code: 42501")) : SqlValue()});
            }
            const QString up = QStringLiteral(
                "INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
                "parent_table, parent_id, parent_column, status, retry_count, created_at) VALUES ('user-1', 'b', "
                "'/tmp/a.jpg', 'a.jpg', 'image/jpeg', 'jobs', ?, 'images', 'pending', ?, "
                "'2026-01-01T10:00:00.000000Z')");
            for (int i = 0; i < kUploads; ++i) {
                // Two consecutive uploads share a parent, so 0 and 1 both belong to job-000000,
                // yet only upload 0 has retry count 10. There are 20 such uploads.
                std::snprintf(id, sizeof id, "job-%06d", i / 2);
                c.execute(up, SqlParams{QString::fromLatin1(id), i % 1000 == 0 ? 10 : 0});
            }
        });
    }
};

Fixture& fixture() {
    // Built on the first call, which comes after main has created the Qt application, and kept for
    // later calls, so repeated runs don't insert the rows again.
    static Fixture f;
    return f;
}

void BM_StuckRecords(benchmark::State& state) {
    // Fetched ahead of the loop, which keeps the seeding out of the measured time.
    AppDatabase& db = *fixture().db;
    size_t n = 0;
    for (auto _ : state) {
        const std::vector<TakiliKayit> stuck = await(db.dao<SyncDao>().stuckRecords(QStringLiteral("user-1")));
        n = stuck.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["stuck"] = double(n);
}
BENCHMARK(BM_StuckRecords)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
