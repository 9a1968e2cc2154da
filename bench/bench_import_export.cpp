// Spreadsheets in and out at scale: reading a client CSV and a workbook of 100,000 rows into
// row maps; importing 10,000 client rows offline into a database (duplicate look-up, insert,
// queued insert and history entry per row); importing a workbook of 100 clients with 5,000
// vehicles and 5,000 properties; and writing the stock export workbook of 100,000 items. Rows
// per second and peak memory after each.
#include "backend/backend_client.h"
#include "bench_support.h"
#include "features/import_export/client_import_export.h"
#include "features/import_export/header_aliases.h"
#include "features/import_export/inventory_import.h"
#include "features/import_export/text_workbook.h"
#include "support/stand_in_backend.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace qw;

// `offset` moves the numbers in names, mails and phones: 10,000 rows from offset 10,000 give
// Client 10000 to Client 19999, none shared with the first batch. The ZIP code wraps to stay at
// five digits, so row 95,000 gets 15000. The mobile field is quoted and holds two numbers.
QByteArray clientCsv(int rows, int offset = 0) {
    QByteArray out = "Full name;Email;Phone;Mobile;Company;Address;City;ZIP code;Notes\n";
    out.reserve(rows * 90);
    for (int i = offset; i < offset + rows; ++i)
        out +=
            QStringLiteral("Client %1;c%1@example.test;0171 %1;\"0172 %1, 0173 %1\";Firm %2;Street %1;Town;%3;note\n")
                .arg(i)
                .arg(i % 100)
                .arg(10000 + i % 90000)
                .toUtf8();
    return out;
}

void BM_ReadClientCsv(benchmark::State& state) {
    // Awaited before the loop, so that loading the aliases is not counted as reading.
    bench::await(ensureHeaderAliasesLoaded());
    const QByteArray csv = clientCsv(int(state.range(0)));
    qsizetype rows = 0;
    for (auto _ : state) rows = readClientCsv(csv).size();
    // The counter takes the rows of one iteration and scales them by the iterations itself:
    // 100,000 rows in half a second show as 200,000 per second.
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    // A peak of the whole process, so a benchmark that ran earlier in the same process can still
    // show in it.
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(BM_ReadClientCsv)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Values repeat in short cycles, so the items differ yet are the same on each run. Item 3 is on
// Shelf 3 with quantity 3, costs 4.5, sells at 7.25 and has a gross purchase price.
std::vector<InventoryItem> stock(int count) {
    std::vector<InventoryItem> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        InventoryItem it;
        it.id = QStringLiteral("i%1").arg(i);
        it.name = QStringLiteral("Blank key %1").arg(i);
        it.sku = QStringLiteral("SKU-%1").arg(i);
        // Half the items carry a category key and half a free text, so the export meets both
        // kinds.
        it.category = i % 2 ? QStringLiteral("inventory.cat_keys") : QStringLiteral("Own category");
        it.location = QStringLiteral("Shelf %1").arg(i % 40);
        it.quantity = i % 50;
        it.costPrice = 1.5 + i % 10;
        it.price = 4.25 + i % 10;
        it.taxRate = 20;
        it.purchaseBasis = i % 3 ? QStringLiteral("net") : QStringLiteral("gross");
        it.purchaseTaxRate = 19;
        it.notes = QStringLiteral("note %1").arg(i);
        items.push_back(it);
    }
    return items;
}

// The stock export's workbook; read back as a stock file (the first sheet's rows).
void BM_StockWorkbook(benchmark::State& state) {
    bench::await(ensureHeaderAliasesLoaded());
    const std::vector<InventoryItem> items = stock(int(state.range(0)));
    // Built with empty Deps: writing the workbook works from the items passed in, with no
    // repository behind it.
    const InventoryImport io{InventoryImport::Deps{}};
    qint64 bytes = 0;
    for (auto _ : state) bytes = io.buildInventoryWorkbook(items, {}).size();
    state.counters["items_per_s"] =
        benchmark::Counter(double(items.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["xlsx_mib"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(BM_StockWorkbook)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadStockWorkbook(benchmark::State& state) {
    bench::await(ensureHeaderAliasesLoaded());
    // Written before the loop, so only the reading is timed.
    const QByteArray book =
        InventoryImport{InventoryImport::Deps{}}.buildInventoryWorkbook(stock(int(state.range(0))), {});
    qsizetype rows = 0;
    for (auto _ : state) {
        // A new importer for each iteration, so nothing held by the object carries over from an
        // earlier read.
        InventoryImport io{InventoryImport::Deps{}};
        rows = io.readXlsxRows(book).size();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(BM_ReadStockWorkbook)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A signed-in user offline: every write is local and queued.
struct World : test::StandInBackend {
    // Declared before `db`, so the folder is removed only after the database in it has been
    // destroyed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<ClientRepo> clients;
    // The steps have a fixed order: the sign-up needs the running server and comes before the
    // engine is told that it is offline, and the repositories need the open database.
    World() {
        startStandIn();
        bench::await(client->signUp("import@example.test", "secret-pass-1"));
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        // The engine and the queue are single instances for the process and get plain pointers.
        // Each import benchmark has a World of its own, and the one built last is the one they
        // point to.
        SyncEngine::instance().setDatabase(db.get());
        SyncEngine::instance().setBackend(client.get());
        SyncEngine::instance().setConnectivityForTest([] { return ConnectivityState::offline; });
        OfflineQueue::instance().setDatabase(db.get());
        // All three repositories share one client and one database, so an import's clients,
        // vehicles and properties land in the same file.
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        clients = std::make_unique<ClientRepo>(d);
        vehicles = std::make_unique<VehicleRepo>(d);
        properties = std::make_unique<PropertyRepo>(d);
    }
    // Declared below the constructor, yet initialized before its body runs. As they come after
    // `db`, they are destroyed before it.
    std::unique_ptr<VehicleRepo> vehicles;
    std::unique_ptr<PropertyRepo> properties;
};

void BM_ImportClientRows(benchmark::State& state) {
    static World w;
    // `w` is static, so its database keeps the rows of earlier iterations, and duplicate look-ups
    // run against a growing table.
    const int count = int(state.range(0));
    int run = 0;
    int imported = 0;
    for (auto _ : state) {
        // New names every run: each run imports, none skips.
        const QByteArray csv = clientCsv(count, run++ * count);
        // Only the client repository is set, as the CSV holds nothing but clients.
        ClientImportExport::Deps d;
        d.clients = *w.clients;
        const ImportResult r = bench::await(ClientImportExport(d).importFile(QStringLiteral("c.csv"), csv));
        imported = r.imported;
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(imported), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(BM_ImportClientRows)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// 100 clients (new names every run) and `rows` vehicles and as many properties spread over them.
QByteArray assetWorkbook(int rows, int run) {
    TextWorkbook book;
    const int clients = book.addSheet(QStringLiteral("Clients"));
    book.writeHeaderRow(clients, {QStringLiteral("Full name")});
    // Row 0 is the header, so data starts at row 1; the same shift applies to the other two
    // sheets.
    for (int c = 0; c < 100; ++c) book.writeDataRow(clients, c + 1, {QStringLiteral("Owner %1-%2").arg(run).arg(c)});
    const int vehicles = book.addSheet(QStringLiteral("Vehicles"));
    book.writeHeaderRow(vehicles, {QStringLiteral("Name"), QStringLiteral("Make"), QStringLiteral("Model"),
                                   QStringLiteral("Year"), QStringLiteral("License plate")});
    const int properties = book.addSheet(QStringLiteral("Properties"));
    book.writeHeaderRow(properties,
                        {QStringLiteral("Name"), QStringLiteral("Property name"), QStringLiteral("Address")});
    for (int i = 0; i < rows; ++i) {
        // Has to spell the owner exactly as the client sheet does, since this name is what ties a
        // row to its client. With run 0, rows 17, 117 and 217 all go to "Owner 0-17"; 5,000 rows
        // give each client 50 vehicles and 50 properties.
        const QString owner = QStringLiteral("Owner %1-%2").arg(run).arg(i % 100);
        book.writeDataRow(vehicles, i + 1,
                          {owner, QStringLiteral("VW"), QStringLiteral("Golf"), QString::number(2000 + i % 25),
                           QStringLiteral("P-%1").arg(i)});
        // The flat's name is unique within the workbook, while the street repeats every 500 rows.
        book.writeDataRow(properties, i + 1,
                          {owner, QStringLiteral("Flat %1").arg(i), QStringLiteral("Street %1").arg(i % 500)});
    }
    return book.encode();
}

void BM_ImportVehicleAndPropertyRows(benchmark::State& state) {
    static World w;
    const int count = int(state.range(0));
    int run = 0;
    int imported = 0;
    for (auto _ : state) {
        // Building the workbook is kept out of the time; only the import is measured.
        state.PauseTiming();
        const QByteArray book = assetWorkbook(count, run++);
        state.ResumeTiming();
        ClientImportExport::Deps d;
        d.clients = *w.clients;
        d.vehicles = *w.vehicles;
        d.properties = *w.properties;
        const ImportResult r = bench::await(ClientImportExport(d).importFile(QStringLiteral("c.xlsx"), book));
        // Takes off the 100 client rows: a full import of 10,100 rows counts as 10,000 vehicles
        // and properties. The time still includes the clients.
        imported = r.imported - 100;
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(imported), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
// The argument counts rows per kind, so 5,000 means 10,000 rows besides the clients.
BENCHMARK(BM_ImportVehicleAndPropertyRows)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
