// 100k rows written through the database worker in one transaction (batch
// upsert) and read back as records, against a bare sqlite3 loop doing the same
// statements on the same schema, so the engine's overhead can be read as a ratio
// (BM_WorkerToBareRatio prints it from alternating rounds in one run).
#include "bench_support.h"
#include "data/app_database.h"
#include "data/database_accessor.h"
#include "data/sync_tables.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qw;

// Measures what the database worker costs over plain SQLite by pushing the same rows through both.
// One shared set of row texts feeds a worker side, which upserts prepared companions and reads
// records back, and a bare side, which binds the texts to a prepared statement and copies the
// columns out. Each side owns a database in its own temporary directory and must be cleared before
// a run, so that the upsert inserts instead of updating. Two benchmarks time the sides separately;
// a third alternates them and reports the ratio of their best rounds.
constexpr int kRows = 100000;

using qw::bench::await;

// Plain UTF-8 strings, so the bare side can bind them directly; the worker side converts them to
// QString beforehand.
struct RowText {
    std::string tableName, recordId, operation, payload, opId, createdAt, userId;
};

std::vector<RowText> makeRows() {
    std::vector<RowText> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        // Record and operation ids carry the row number, so no two rows share one. Row 7 gets
        // "rec-7", "op-7" and the title "Replace key 7".
        rows.push_back({"jobs", "rec-" + n, "UPDATE",
                        R"({"title":"Replace key )" + n +
                            R"(","status":"open","price":12.5,"updated_at":"2026-01-01T00:00:00.000Z"})",
                        "op-" + n, "2026-01-01T00:00:00.000Z", "user-1"});
    }
    return rows;
}

// Built on the first call and unchanged until the process ends. The bare side relies on this,
// because SQLite reads the strings in place.
const std::vector<RowText>& rows() {
    static const std::vector<RowText> r = makeRows();
    return r;
}

class QueueReader : public TableDao<SyncQueueTable> {
public:
    using TableDao::TableDao;
    QCoro::Task<std::vector<SyncQueueTableData>> readAll() {
        return selectRecords<SyncQueueTable>(QStringLiteral("SELECT * FROM sync_queue ORDER BY id"));
    }
};

// The engine's side: the batch upsert through the worker, then the records read back.
class WorkerSide {
public:
    // The conversion to QString happens here, outside the measured runs. Ids count from 1 to
    // 100,000, the same ids the bare loop binds.
    WorkerSide() : db_(AppDatabaseOptions{dir_.path()}), dao_(db_.dao<QueueReader>()) {
        companions_.reserve(kRows);
        qint64 id = 1;
        for (const auto& r : rows()) {
            companions_.push_back(SyncQueueTableCompanion{.id = id++,
                                                          .userId = QString::fromStdString(r.userId),
                                                          .tableName_ = QString::fromStdString(r.tableName),
                                                          .recordId = QString::fromStdString(r.recordId),
                                                          .operation = QString::fromStdString(r.operation),
                                                          .payload = QString::fromStdString(r.payload),
                                                          .opId = QString::fromStdString(r.opId),
                                                          .priority = 5,
                                                          .createdAt = QString::fromStdString(r.createdAt)});
        }
    }
    void clear() { db_.executeBlocking(QStringLiteral("DELETE FROM sync_queue")); }
    // Returns a copy, because run() consumes its batch. Callers take it before the clock starts,
    // so the copying is not measured.
    std::vector<SyncQueueTableCompanion> batch() const { return companions_; }
    // Returns the number of rows read back.
    size_t run(std::vector<SyncQueueTableCompanion> batch) {
        // The upsert is awaited before the read starts, so the read finds the whole batch.
        await(dao_.upsertAll(std::move(batch)));
        auto back = await(dao_.readAll());
        benchmark::DoNotOptimize(back.data());
        return back.size();
    }

private:
    // The order of these members matters: db_ opens inside dir_, and dao_ comes from db_.
    // Destruction runs backwards, so the database closes before its directory is removed.
    QTemporaryDir dir_;
    AppDatabase db_;
    QueueReader& dao_;
    std::vector<SyncQueueTableCompanion> companions_;
};

// The same statements in a plain sqlite3 loop on the same file layout and schema.
class BareSide {
public:
    BareSide() {
        {
            // No CREATE TABLE appears on the bare side; the tables come from opening an
            // AppDatabase once on the directory. The inner scope destroys it before sqlite3_open,
            // so the bare connection does not share the file with it.
            AppDatabase init(AppDatabaseOptions{dir_.path()});
            init.selectBlocking(QStringLiteral("SELECT 1"));
        }
        // The name must match the file AppDatabase creates. With another name, sqlite3_open would
        // make an empty database and preparing the insert would fail for want of the table.
        sqlite3_open((dir_.path() + QStringLiteral("/quillworth_v2.sqlite")).toUtf8().constData(), &db_);
    }
    ~BareSide() { sqlite3_close(db_); }
    void clear() { sqlite3_exec(db_, "DELETE FROM sync_queue", nullptr, nullptr, nullptr); }
    // Returns the number of rows read back, or none on a SQLite error.
    std::optional<size_t> run() {
        static const char* insertSql =
            "INSERT INTO \"sync_queue\" (\"id\", \"user_id\", \"table_name\", \"record_id\", \"operation\", "
            "\"payload\", \"op_id\", \"priority\", \"created_at\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT "
            "(\"id\") DO UPDATE SET \"id\" = excluded.\"id\", \"user_id\" = excluded.\"user_id\", \"table_name\" = "
            "excluded.\"table_name\", \"record_id\" = excluded.\"record_id\", \"operation\" = excluded.\"operation\", "
            "\"payload\" = excluded.\"payload\", \"op_id\" = excluded.\"op_id\", \"priority\" = excluded.\"priority\", "
            "\"created_at\" = excluded.\"created_at\"";
        // Owns its strings, because the pointers SQLite returns for a column become invalid at the
        // next step.
        struct Back {
            sqlite3_int64 id, priority, retryCount;
            std::string userId, tableName, recordId, operation, payload, customType, opId, errorMessage, createdAt,
                lastAttemptedAt;
        };
        // SQL NULL comes back as a null pointer and becomes an empty string. The byte count is
        // asked for after the text, so it is the length of the UTF-8 form.
        auto text = [](sqlite3_stmt* s, int i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            return p ? std::string(p, size_t(sqlite3_column_bytes(s, i))) : std::string();
        };
        bool ok = true;
        // One failure sets ok to false for the rest of the run; later successes do not restore it.
        // A finished insert returns SQLITE_DONE, not SQLITE_OK, so both must count as success.
        auto check = [&ok](int rc) {
            if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) ok = false;
        };
        // Without an open transaction, each of the 100,000 inserts would commit by itself, and the
        // commits would swamp the cost being measured.
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db_, insertSql, -1, &ins, nullptr));
        sqlite3_int64 id = 1;
        for (const auto& r : rows()) {
            sqlite3_bind_int64(ins, 1, id++);
            // SQLITE_STATIC tells SQLite not to copy the text, so the string must stay valid and
            // unchanged while bound. The static rows satisfy that.
            sqlite3_bind_text(ins, 2, r.userId.data(), int(r.userId.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, r.tableName.data(), int(r.tableName.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 4, r.recordId.data(), int(r.recordId.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 5, r.operation.data(), int(r.operation.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 6, r.payload.data(), int(r.payload.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 7, r.opId.data(), int(r.opId.size()), SQLITE_STATIC);
            sqlite3_bind_int64(ins, 8, 5);
            sqlite3_bind_text(ins, 9, r.createdAt.data(), int(r.createdAt.size()), SQLITE_STATIC);
            check(sqlite3_step(ins));
            // A stepped statement must be reset before it takes new bindings. Reset keeps the old
            // values, but the next pass overwrites all nine.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);

        std::vector<Back> back;
        back.reserve(kRows);
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db_, "SELECT * FROM sync_queue ORDER BY id", -1, &sel, nullptr);
        // A failed step ends this loop just as SQLITE_DONE does, so a read error shows up as a
        // smaller row count, which callers compare with kRows.
        while (sqlite3_step(sel) == SQLITE_ROW) {
            // Columns are picked by their position in the table, not in the insert: 6, 9, 10 and
            // 12 are not written above and hold whatever the schema defaults to. A change in the
            // table's column order must be followed here.
            back.push_back(Back{sqlite3_column_int64(sel, 0), sqlite3_column_int64(sel, 8),
                                sqlite3_column_int64(sel, 9), text(sel, 1), text(sel, 2), text(sel, 3), text(sel, 4),
                                text(sel, 5), text(sel, 6), text(sel, 7), text(sel, 10), text(sel, 11), text(sel, 12)});
        }
        sqlite3_finalize(sel);
        benchmark::DoNotOptimize(back.data());
        if (!ok) return std::nullopt;
        return back.size();
    }

private:
    // The destructor body closes db_ before the members are destroyed, so the connection is gone
    // when the directory is removed.
    QTemporaryDir dir_;
    sqlite3* db_ = nullptr;
};

void BM_WorkerUpsertAndRead(benchmark::State& state) {
    WorkerSide worker;
    for (auto _ : state) {
        // Emptying the table and copying the batch are kept out of the measured time; the move
        // into run() costs next to nothing.
        state.PauseTiming();
        worker.clear();
        auto batch = worker.batch();
        state.ResumeTiming();
        if (worker.run(std::move(batch)) != size_t(kRows)) state.SkipWithError("row count mismatch");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareSqliteUpsertAndRead(benchmark::State& state) {
    BareSide bare;
    for (auto _ : state) {
        state.PauseTiming();
        bare.clear();
        state.ResumeTiming();
        const auto n = bare.run();
        if (!n) state.SkipWithError("SQLite error");
        if (n && *n != size_t(kRows)) state.SkipWithError("row count mismatch");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds plus nanoseconds: 2 s and 500,000,000 ns give 2.5.
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Both sides in turn, many rounds in one run, so a change of the machine's load
// reaches both alike; the fastest round of each gives the ratio (process CPU,
// which counts the worker thread). Pin the process for a steady figure:
// taskset -c 3 bench/bench_db_insert --benchmark_filter=Ratio
void BM_WorkerToBareRatio(benchmark::State& state) {
    WorkerSide worker;
    BareSide bare;
    // Starting far above any real round lets the first measurement replace it through std::min.
    double bestWorker = 1e9, bestBare = 1e9;
    for (auto _ : state) {
        worker.clear();
        auto batch = worker.batch();
        // The clock is read after clearing and copying, so the difference covers run() alone, as
        // it does for the bare side below.
        double t0 = processCpuSeconds();
        if (worker.run(std::move(batch)) != size_t(kRows)) state.SkipWithError("row count mismatch");
        bestWorker = std::min(bestWorker, processCpuSeconds() - t0);
        bare.clear();
        t0 = processCpuSeconds();
        if (bare.run() != std::optional<size_t>(kRows)) state.SkipWithError("bare loop failed");
        bestBare = std::min(bestBare, processCpuSeconds() - t0);
    }
    state.counters["worker_cpu_ms"] = 1000.0 * bestWorker;
    state.counters["bare_cpu_ms"] = 1000.0 * bestBare;
    // Above 1 the worker needs more CPU than the bare loop: best rounds of 300 ms and 200 ms, for
    // example, give 1.5.
    state.counters["worker_to_bare"] = bestWorker / bestBare;
}

// Process CPU time counts the worker thread too; wall time shows the wait.
BENCHMARK(BM_WorkerUpsertAndRead)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_BareSqliteUpsertAndRead)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
// Each iteration is one round of both sides, clearing included, so the time printed for this
// benchmark is their sum; the counters hold the separate figures.
BENCHMARK(BM_WorkerToBareRatio)->Unit(benchmark::kSecond)->Iterations(15)->MeasureProcessCPUTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
