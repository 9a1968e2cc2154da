// Opening a version-26 file of 50k rows: the upgrade to the current schema,
// run through the database's own open path on a fresh copy each time.
#include "bench_support.h"
#include "data/app_database.h"
#include "data/sql_connection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace qw;

// Builds one old-format file and times AppDatabase bringing copies of it up to date. makeVersion26
// shapes the empty schema, fill then adds this many rows to each of five tables, and the benchmark
// copies the result for each iteration and opens the copy. Columns are dropped while the tables
// are still empty, so SQLite has no rows to rewrite at that point.
constexpr int kRowsPerTable = 10000;  // five tables: 50k rows

// What arrived after version 26, taken away from a new file.
void makeVersion26(SqlConnection& c, AppDatabase& tables) {
    // Starts from today's tables and subtracts. A table or column added by a later schema version
    // has to be taken away here too, or the file would claim version 26 and already hold it.
    AppDatabase::createAllTables(c, tables.allTables());
    c.executeScript(QStringLiteral("DROP TABLE job_payments"));
    c.executeScript(QStringLiteral("DROP TABLE payment_connections"));
    // Pairs of table and column: the first becomes ALTER TABLE inventory DROP COLUMN price_2.
    // SQLite refuses to drop a column that is a primary key, unique or indexed, so only plain
    // columns can be listed.
    const char* columns[][2] = {
        {"inventory", "price_2"},
        {"invoices", "document_snapshot"},
        {"todos", "linked_type"},
        {"todos", "linked_id"},
        {"todos", "linked_name"},
        {"expenses", "exclude_from_reports"},
        {"user_settings_cache", "purchase_basis"},
        {"inventory", "purchase_basis"},
        {"inventory", "purchase_tax_rate"},
        {"expenses", "linked_inbound_order_id"},
        {"clients", "record_no"},
        {"vehicles", "record_no"},
        {"properties", "record_no"},
        {"jobs", "record_no"},
        {"clients", "extra_phones"},
    };
    for (const auto& tc : columns) c.executeScript(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(tc[0], tc[1]));
    c.setUserVersion(26);
}

void fill(SqlConnection& c) {
    // One transaction around all the inserts; otherwise SQLite would commit each of the 50k rows
    // separately.
    c.executeScript(QStringLiteral("BEGIN"));
    for (int i = 0; i < kRowsPerTable; ++i) {
        const QString id = QString::number(i);
        c.insert(QStringLiteral("INSERT INTO clients (id, user_id, name, city) VALUES (?, 'u1', ?, 'Berlin')"),
                 {id, QStringLiteral("Client %1").arg(i)});
        // client_id repeats the row's own id, so job 42 belongs to client 42, which was inserted
        // just before it.
        c.insert(QStringLiteral("INSERT INTO jobs (id, user_id, title, scheduled_date, client_id, price) "
                                "VALUES (?, 'u1', ?, '2026-01-01T09:00:00.000Z', ?, 120.5)"),
                 {id, QStringLiteral("custom_Job %1").arg(i), id});
        c.insert(
            QStringLiteral("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, line_items, total) "
                           "VALUES (?, 'u1', ?, '2026-01-01', '2026-01-15', '[{\"id\":\"l1\"}]', 99.0)"),
            {id, QStringLiteral("INV-%1").arg(i)});
        c.insert(QStringLiteral("INSERT INTO inventory (id, user_id, name, sku, quantity) VALUES (?, 'u1', ?, ?, 3)"),
                 {id, QStringLiteral("Blank %1").arg(i), QStringLiteral("SKU-%1").arg(i)});
        c.insert(QStringLiteral("INSERT INTO expenses (id, user_id, title, date, amount) "
                                "VALUES (?, 'u1', 'Fuel', '2026-01-02T10:00:00.000Z', 50.0)"),
                 {id});
    }
    c.executeScript(QStringLiteral("COMMIT"));
}

void BM_UpgradeVersion26With50kRows(benchmark::State& state) {
    QTemporaryDir source;
    const QString original = QDir(source.path()).filePath(QStringLiteral("v26.sqlite"));
    {
        // Lends its table objects only; its own file is never opened.
        AppDatabase tables(AppDatabaseOptions{source.path()});
        // Destroyed at the end of this block, before the first copy is made: QFile::copy takes
        // only the main file, not changes still waiting in a journal beside it.
        SqlConnection c(original);
        makeVersion26(c, tables);
        fill(c);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before db, so the database object is destroyed first and its directory removed
        // after it.
        QTemporaryDir copyDir;
        QFile::copy(original, QDir(copyDir.path()).filePath(AppDatabase::fileName()));
        state.ResumeTiming();

        AppDatabase db(AppDatabaseOptions{copyDir.path()});
        // Constructing an AppDatabase opens no file, as the source block above relies on, so this
        // first query brings the opening and the upgrade into the timed part.
        const SqlResult r = db.selectBlocking(QStringLiteral("PRAGMA user_version"));
        // Without this check a file left at version 26 would pass for a very fast upgrade.
        if (r.at(0, 0).toInteger() != AppDatabase::schemaVersion)
            state.SkipWithError("the file did not reach the current version");
        benchmark::DoNotOptimize(r);
    }
    // The 5.0 is the number of tables fill writes to; the two must change together.
    state.counters["rows"] = 5.0 * kRowsPerTable;
}
BENCHMARK(BM_UpgradeVersion26With50kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
