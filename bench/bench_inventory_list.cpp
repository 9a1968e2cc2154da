// The stock list over 100k items with 500k history rows: the first page (30
// rows) of each of the six orders and of searches, through the access object
// (condition built, search index brought up to date, statement sent to the
// database worker, rows read into records, list delivered on this thread),
// against the same statement prepared once on a plain SQLite connection that
// only steps the ids. The difference is what the list layer adds.
// The search's id set over all matches is timed against reading those rows whole.
// QW_BENCH_PLANS=1 prints each case's statement and SQLite's plan for it.
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/list_stream.h"
#include "search/search_sql_functions.h"

#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

using namespace qw;
using qw::bench::await;
using qw::bench::bareIds;
using qw::bench::openReadOnly;
using qw::bench::randomIso;

constexpr int kItems = 100000;
constexpr int kHistory = 500000;

const char* const kNames[] = {"Zylinder Profil", "Çelik kilit",   "Schlüsselrohling", "Vorhängeschloss",
                              "Transponder",     "Fernbedienung", "Einsteckschloss",  "Türöffner",
                              "Batterie CR2032", "Élément"};
const char* const kCategories[] = {"inventory.cat_keys", "inventory.cat_locks", "inventory.cat_tools",
                                   "inventory.cat_automotive", "Eigene"};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    sqlite3* raw = nullptr;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([](SqlConnection& c) {
            std::mt19937 rng(42);
            char buf[256];
            c.executeScript(QStringLiteral("BEGIN"));
            const QString itemSql =
                QStringLiteral("INSERT INTO inventory (id, user_id, name, sku, category, location, notes, quantity, "
                               "critical_quantity, cost_price, price, price_2, created_at, updated_at) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < kItems; ++i) {
                SqlParams p;
                std::snprintf(buf, sizeof buf, "itm-%06d", i);
                p.emplace_back(buf);
                p.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                std::snprintf(buf, sizeof buf, "%s %u", kNames[rng() % 10], unsigned(rng() % 5000));
                p.emplace_back(QString::fromUtf8(buf));
                std::snprintf(buf, sizeof buf, "SK-%05u/%c", unsigned(i), char('A' + rng() % 26));
                p.emplace_back(buf);
                p.emplace_back(QString::fromUtf8(kCategories[rng() % 5]));
                std::snprintf(buf, sizeof buf, "Regal %u", unsigned(rng() % 40));
                p.emplace_back(buf);
                p.emplace_back(rng() % 3 ? SqlValue() : SqlValue(QStringLiteral("Lieferant Meier")));
                p.emplace_back(qint64(rng() % 30));
                p.emplace_back(qint64(5));
                p.emplace_back(double(rng() % 5000) / 100.0);
                p.emplace_back(rng() % 10 ? SqlValue(double(rng() % 20000) / 100.0) : SqlValue());
                p.emplace_back(rng() % 4 ? SqlValue() : SqlValue(double(rng() % 20000) / 100.0));
                p.emplace_back(randomIso(rng));
                p.emplace_back(rng() % 4 ? SqlValue(randomIso(rng)) : SqlValue());
                c.execute(itemSql, p);
            }
            const QString historySql = QStringLiteral(
                "INSERT INTO inventory_history (id, item_id, user_id, type, change, linked_inbound_order_id, "
                "created_at) VALUES (?,?,?,?,?,?,?)");
            const char* types[] = {"remove", "remove", "add", "edit", "initial"};
            for (int i = 0; i < kHistory; ++i) {
                SqlParams p;
                std::snprintf(buf, sizeof buf, "hst-%07d", i);
                p.emplace_back(buf);
                std::snprintf(buf, sizeof buf, "itm-%06u", unsigned(rng() % kItems));
                p.emplace_back(buf);
                p.emplace_back("u1");
                p.emplace_back(types[rng() % 5]);
                p.emplace_back(qint64(1));
                p.emplace_back(rng() % 6 ? SqlValue() : SqlValue(QStringLiteral("order")));
                p.emplace_back(randomIso(rng));
                c.execute(historySql, p);
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
        // Fold every written row into the search index once, as the first search would.
        InventoryListQuery warm;
        warm.userId = QStringLiteral("u1");
        warm.searchText = QStringLiteral("warm");
        await(firstList(db->dao<InventoryDao>().listQuery(warm)));

        raw = openReadOnly(dir);
    }
    ~Fixture() { sqlite3_close(raw); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Case {
    InventorySort sort;
    const char* text;  // "" for no search
    bool lowStockOnly;
};

const Case kCases[] = {
    {InventorySort::recent, "", false},
    {InventorySort::nameAz, "", false},
    {InventorySort::nameZa, "", false},
    {InventorySort::mostUsed, "", false},
    {InventorySort::priceLowHigh, "", false},
    {InventorySort::priceHighLow, "", false},
    {InventorySort::recent, "", true},
    {InventorySort::recent, "zylinder", false},
    {InventorySort::nameAz, "schloss 12", false},
    {InventorySort::recent, "sk00123", false},
    {InventorySort::recent, "locks", false},
};

InventoryListQuery queryOf(const Case& c) {
    InventoryListQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = 30;
    q.sort = c.sort;
    q.lowStockOnly = c.lowStockOnly;
    if (*c.text) q.searchText = QString::fromUtf8(c.text);
    q.labelMatches =
        InventoryDao::categoryLabelFilter(q.searchText, {kCategories, kCategories + 5}, [](const QString& k) {
            return k == QLatin1String("inventory.cat_locks") ? QStringLiteral("Locks") : k;
        });
    q.settings.translate = [](const QString& k) { return k; };
    return q;
}

std::string labelOf(const Case& c) {
    return toString(c.sort).toStdString() + " '" + c.text + "'" + (c.lowStockOnly ? " low stock" : "");
}

QStringList listIds(const Case& c) {
    QStringList ids;
    for (const auto& r : await(firstList(fixture().db->dao<InventoryDao>().listQuery(queryOf(c))))) ids << r.id;
    return ids;
}

SelectStatement statementOf(const Case& c) {
    SelectStatement s = InventoryDao::listStatement(queryOf(c));
    s.columns = QStringLiteral("id");
    return s;
}

void printPlan(const Case& c) {
    static QSet<const Case*> printed;
    if (printed.contains(&c)) return;
    printed.insert(&c);
    qw::bench::printQueryPlan(fixture().raw, labelOf(c), statementOf(c).sql().toUtf8());
}

void BM_InventoryList(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    fixture();  // written once, before any timing
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS")) printPlan(c);
    QStringList ids;
    for (auto _ : state) ids = listIds(c);
    state.counters["rows"] = double(ids.size());
    state.SetLabel(labelOf(c));
}

void BM_InventoryBareSqlite(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    sqlite3* raw = fixture().raw;
    const SelectStatement s = statementOf(c);
    const QByteArray sql = s.sql().toUtf8();
    const SqlParams params = s.params();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw));
    // Both sides must return the same ids, in the same order.
    QStringList ids = bareIds(raw, st, params);
    if (ids != listIds(c)) {
        state.SkipWithError("the bare query returned other ids");
        sqlite3_finalize(st);
        return;
    }
    for (auto _ : state) ids = bareIds(raw, st, params);
    sqlite3_finalize(st);
    state.counters["rows"] = double(ids.size());
    state.SetLabel(labelOf(c));
}

// The stock picker's use counts: every "remove" entry of the user not booked by an inbound
// order, counted per item, read once when the picker opens.
void BM_StockUsageCounts(benchmark::State& state) {
    AppDatabase& db = *fixture().db;
    qsizetype items = 0;
    for (auto _ : state) items = await(db.dao<InventoryHistoryDao>().removalCountsByItem(QStringLiteral("u1"))).size();
    state.counters["items"] = double(items);
}

// The same counts as one bare statement on the plain connection, the item ids read as text.
void BM_StockUsageCountsBareSqlite(benchmark::State& state) {
    sqlite3* raw = fixture().raw;
    const char* sql = "SELECT item_id, COUNT(id) FROM inventory_history WHERE user_id = ? AND type = 'remove' "
                      "AND linked_inbound_order_id IS NULL GROUP BY item_id";
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS")) qw::bench::printQueryPlan(raw, "use counts", sql);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(raw));
    QStringList ids;
    for (auto _ : state) ids = bareIds(raw, st, {SqlValue(QStringLiteral("u1"))});
    sqlite3_finalize(st);
    state.counters["items"] = double(ids.size());
}

// A picker's or the counter's search: the ids of every match over the 100k items (no practical
// row limit), as the id set the search resolves, against reading the matching rows whole.
const char* const kSearchTexts[] = {"zylinder", "schloss", "e"};

InventoryListQuery searchQueryOf(const char* text) {
    InventoryListQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = qint64(1) << 30;
    q.searchText = QString::fromUtf8(text);
    q.settings.translate = [](const QString& k) { return k; };
    return q;
}

void BM_SearchIds(benchmark::State& state) {
    const char* text = kSearchTexts[state.range(0)];
    InventoryDao& dao = fixture().db->dao<InventoryDao>();
    qsizetype rows = 0;
    for (auto _ : state) rows = await(dao.listIds(searchQueryOf(text))).size();
    state.counters["rows"] = double(rows);
    state.SetLabel(text);
}

void BM_SearchRowsWhole(benchmark::State& state) {
    const char* text = kSearchTexts[state.range(0)];
    InventoryDao& dao = fixture().db->dao<InventoryDao>();
    size_t rows = 0;
    for (auto _ : state) rows = await(firstList(dao.listQuery(searchQueryOf(text)))).size();
    state.counters["rows"] = double(rows);
    state.SetLabel(text);
}

void allCases(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(std::size(kCases)); ++i) b->Arg(i);
}

BENCHMARK(BM_InventoryList)->Apply(allCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InventoryBareSqlite)->Apply(allCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockUsageCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StockUsageCountsBareSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchIds)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRowsWhole)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
