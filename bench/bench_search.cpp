// Search over 100k jobs and 100k vehicles: the filter builder plus the query,
// against the same statement with its SQL and values made beforehand, so the
// builder's own share of the time can be read. Also the builder alone. The
// tables carry the search index (search/search_index.h) as the app's do.
#include "search/bind_sql_params.h"
#include "search/relevance.h"
#include "search/search_filter_builder.h"
#include "search/search_index.h"
#include "search/search_normalizer.h"
#include "search/search_predicates.h"
#include "search/search_sql_functions.h"

#include <QDateTime>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace {

using namespace qw;

// Both tables get this many rows. The ids are padded to six digits, so job-000000 to job-099999
// sort as text in the order they were inserted.
constexpr int kRows = 100000;

// Used both for the index in indexOf() and for the filter in jobsFilter(), so a column added here
// reaches both. The fill leaves property_info and description null, and images and pdfs at their
// default '[]'.
const QStringList kJobColumns = {QStringLiteral("title"),        QStringLiteral("client_name"),
                                 QStringLiteral("vehicle_info"), QStringLiteral("property_info"),
                                 QStringLiteral("id"),           QStringLiteral("description"),
                                 QStringLiteral("notes"),        QStringLiteral("payment_method"),
                                 QStringLiteral("images"),       QStringLiteral("pdfs")};
const QStringList kVehicleColumns = {QStringLiteral("make"), QStringLiteral("model"), QStringLiteral("license_plate"),
                                     QStringLiteral("vin"),  QStringLiteral("color"), QStringLiteral("notes")};
const QStringList kVehicleCompact = {QStringLiteral("license_plate"), QStringLiteral("vin"), QStringLiteral("make"),
                                     QStringLiteral("model")};

// The one place that describes an index. db() builds the indexes from it and the filters take the
// table name from it, so a query can't name an index other than the one that was built. For
// vehicles jsonColumns stays empty.
SearchIndexSpec indexOf(bool jobs) {
    SearchIndexSpec s;
    s.table = jobs ? QStringLiteral("jobs") : QStringLiteral("vehicles");
    s.columns = jobs ? kJobColumns : kVehicleColumns;
    if (jobs) s.jsonColumns = {QStringLiteral("used_items")};
    s.compactColumns = jobs ? QStringList{QStringLiteral("vehicle_info")} : kVehicleCompact;
    // Has to come after both lists are set, since it joins their values as they are at this point.
    s.watchedColumns = s.columns + s.jsonColumns;
    return s;
}

// The first call fills the database and later calls return the same handle. A ":memory:" database
// belongs to its connection, so a second sqlite3_open would see empty tables; every query here has
// to go through this handle, which stays open until the process ends.
sqlite3* db() {
    static sqlite3* handle = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        // SQL functions belong to a connection, so they are registered on this one before the
        // index is built or a filter's SQL is prepared.
        registerSearchSqlFunctions(d);
        sqlite3_exec(d, R"sql(
            CREATE TABLE jobs (id TEXT PRIMARY KEY, record_no INTEGER, title TEXT NOT NULL,
              client_name TEXT, vehicle_info TEXT, property_info TEXT, description TEXT, notes TEXT,
              payment_method TEXT, images TEXT NOT NULL DEFAULT '[]', pdfs TEXT NOT NULL DEFAULT '[]',
              used_items TEXT NOT NULL DEFAULT '[]', price REAL, manual_cost REAL NOT NULL DEFAULT 0,
              scheduled_date TEXT NOT NULL, completed_date TEXT);
            CREATE TABLE vehicles (id TEXT PRIMARY KEY, record_no INTEGER, make TEXT, model TEXT,
              license_plate TEXT, vin TEXT, color TEXT, notes TEXT, created_at TEXT);
        )sql",
                     nullptr, nullptr, nullptr);
        const char* names[] = {"Ali Yılmaz",  "Çağrı Öztürk",  "Hans Müller",  "Zoë Martin",   "Ayşe Kaya",
                               "Jürgen Groß", "Élodie Dupont", "Mehmet Şahin", "Olga Петрова", "Nikos Παπάς"};
        const char* titles[] = {"quick_title_lockout", "Key duplication", "Lock repair",    "Safe opening",
                                "Car programming",     "Rekeying",        "Emergency door", "Lock installation"};
        const char* makes[] = {"Mercedes-Benz", "Volkswagen", "Škoda", "Renault", "Fiat", "Ford", "Toyota"};
        const char* models[] = {"Sprinter", "Golf", "Octavia", "Clio", "Doblò", "Transit", "Corolla"};
        // The fixed seed gives the same rows on every run of a build. Both loops share the
        // generator, so one more draw for a job changes the jobs after it and all vehicles.
        std::mt19937 rng(42);
        // One transaction spans both fills; otherwise each INSERT would commit on its own.
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* j = nullptr;
        sqlite3_prepare_v2(d,
                           "INSERT INTO jobs (id, record_no, title, client_name, vehicle_info, notes, "
                           "used_items, price, manual_cost, scheduled_date, completed_date) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &j, nullptr);
        char buf[256];
        for (int i = 0; i < kRows; ++i) {
            std::snprintf(buf, sizeof buf, "job-%06d", i);
            // buf is written again for parameters 5, 6 and 7 before the step, so SQLite must take
            // its own copy (SQLITE_TRANSIENT). The string literals below outlive the statement and
            // can be bound as SQLITE_STATIC.
            sqlite3_bind_text(j, 1, buf, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(j, 2, i + 1);
            sqlite3_bind_text(j, 3, titles[rng() % 8], -1, SQLITE_STATIC);
            sqlite3_bind_text(j, 4, names[rng() % 10], -1, SQLITE_STATIC);
            // A plate is 01 to 81, two letters and a number from 100 to 9099. Draws leaving 33, 0,
            // 1 and 20 give "34 AB-120".
            std::snprintf(buf, sizeof buf, "%02u %c%c-%u", unsigned(rng() % 81 + 1), char('A' + rng() % 26),
                          char('A' + rng() % 26), unsigned(rng() % 9000 + 100));
            sqlite3_bind_text(j, 5, buf, -1, SQLITE_TRANSIENT);
            std::snprintf(buf, sizeof buf, "Visit %u, customer notes", unsigned(rng() % 1000));
            sqlite3_bind_text(j, 6, buf, -1, SQLITE_TRANSIENT);
            // Each job lists two items, one of 50 cylinders and the same "Key blank", so a word
            // from the latter matches the list of every job.
            std::snprintf(buf, sizeof buf, "[{\"name\":\"Cylinder %u\"},{\"name\":\"Key blank\"}]",
                          unsigned(rng() % 50));
            sqlite3_bind_text(j, 7, buf, -1, SQLITE_TRANSIENT);
            // Prices run from 0.00 to 499.99, so a draw of 12000 gives 120.0. The manual cost
            // below is a whole number up to 99, so only the price can equal the amount query
            // "120".
            sqlite3_bind_double(j, 8, double(rng() % 50000) / 100.0);
            sqlite3_bind_double(j, 9, double(rng() % 100));
            // The span is 1095 days, and 2024 is a leap year, so the last possible day is
            // 2024-12-30. kNow lies inside it, which leaves rows for "today" and "17.5" to find.
            const long long secs = 1640995200LL + (long long)(rng() % (3LL * 365 * 86400));
            const QString iso = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODateWithMs);
            // toUtf8() makes a temporary that is gone at the end of this statement, so the text
            // has to be copied here too.
            sqlite3_bind_text(j, 10, iso.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            // About half the jobs are completed, at the same time as they were scheduled. The null
            // has to be bound explicitly: sqlite3_reset keeps bindings, so the previous row's date
            // would otherwise be stored again.
            if (rng() % 2)
                sqlite3_bind_text(j, 11, iso.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(j, 11);
            sqlite3_step(j);
            // A statement that has been stepped must be reset before it takes new bindings.
            sqlite3_reset(j);
        }
        sqlite3_finalize(j);
        sqlite3_stmt* v = nullptr;
        // There is no column list, so the nine placeholders follow the column order of CREATE
        // TABLE vehicles. A column added there needs one here.
        sqlite3_prepare_v2(d, "INSERT INTO vehicles VALUES (?,?,?,?,?,?,?,?,?)", -1, &v, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::snprintf(buf, sizeof buf, "veh-%06d", i);
            sqlite3_bind_text(v, 1, buf, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(v, 2, i + 1);
            // One draw picks both make and model, which keeps the pairs sensible: 2 gives Škoda
            // Octavia. The two arrays must stay equally long and in step.
            const unsigned k = rng() % 7;
            sqlite3_bind_text(v, 3, makes[k], -1, SQLITE_STATIC);
            sqlite3_bind_text(v, 4, models[k], -1, SQLITE_STATIC);
            // Draws leaving 0, 1, 2, 3 and 900 give "AB-CD 1000", the shape the query "ab-cd"
            // looks for.
            std::snprintf(buf, sizeof buf, "%c%c-%c%c %u", char('A' + rng() % 26), char('A' + rng() % 26),
                          char('A' + rng() % 26), char('A' + rng() % 26), unsigned(rng() % 9000 + 100));
            sqlite3_bind_text(v, 5, buf, -1, SQLITE_TRANSIENT);
            // Numbers 123456 and 789 give "WDB-123456.00789". The query "wdb123456" has no hyphen,
            // so it is not a plain substring of a stored VIN and depends on vin being a compact
            // column.
            std::snprintf(buf, sizeof buf, "WDB-%06u.%05u", unsigned(rng() % 1000000), unsigned(rng() % 100000));
            sqlite3_bind_text(v, 6, buf, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(v, 7, "Silber", -1, SQLITE_STATIC);
            sqlite3_bind_null(v, 8);
            const long long secs = 1640995200LL + (long long)(rng() % (3LL * 365 * 86400));
            const QString iso = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODateWithMs);
            sqlite3_bind_text(v, 9, iso.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(v);
            sqlite3_reset(v);
        }
        sqlite3_finalize(v);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        // The indexes are made and refreshed once all rows are in, and before the handle is
        // returned, so no timed query pays for that.
        for (bool jobs : {true, false}) {
            ensureSearchIndex(d, indexOf(jobs));
            refreshSearchIndex(d, indexOf(jobs));
        }
        return d;
    }();
    return handle;
}

// A fixed clock makes "today" and "17.5" mean the same day on every run. It is given in UTC
// because it is constructed before main() sets the time zone; in Istanbul it is noon of the same
// day.
const QDateTime kNow(QDate(2024, 5, 17), QTime(9, 0), Qt::UTC);

std::optional<SearchFilter> jobsFilter(const QString& text) {
    SearchFilterOptions o;
    o.recordNumberColumn = QStringLiteral("record_no");
    o.recordPrefix = QStringLiteral("J-");
    o.compactColumns = {QStringLiteral("vehicle_info")};
    o.jsonListColumns = {{QStringLiteral("jobs.used_items"), {QStringLiteral("name")}}};
    // The title predicate depends on the search text, so the list is made anew for each filter.
    // The translation hands back the key itself, so quick titles are compared by key, such as
    // "quick_title_lockout".
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("scheduled_date"), QStringLiteral("completed_date")}, true),
        amountWordPredicate({QStringLiteral("price"), QStringLiteral("manual_cost")}),
        titleInPredicate(QStringLiteral("title"), matchQuickJobTitles(text, {}, [](const QString& t) { return t; })),
    };
    o.now = kNow;
    o.indexTable = indexOf(true).indexTable();
    // The id is TEXT, so the table has a separate integer rowid, and that is what ties a job to
    // its index row.
    o.indexedRowid = QStringLiteral("jobs.rowid");
    return buildSearchFilter(kJobColumns, text, o);
}

// Vehicles have no JSON list and no date, amount or title predicates, so their build times cover
// less work than those of jobs.
std::optional<SearchFilter> vehiclesFilter(const QString& text) {
    SearchFilterOptions o;
    o.recordNumberColumn = QStringLiteral("record_no");
    o.recordPrefix = QStringLiteral("V-");
    o.compactColumns = kVehicleCompact;
    o.now = kNow;
    o.indexTable = indexOf(false).indexTable();
    o.indexedRowid = QStringLiteral("vehicles.rowid");
    return buildSearchFilter(kVehicleColumns, text, o);
}

// Every match, as the lists ask for all of them (no LIMIT clause).
QString selectFor(bool jobs, const SearchFilter& f) {
    // Adds no placeholders of its own, so f.params still fits the finished statement in number and
    // order. The id at the end of each ORDER BY settles ties.
    return jobs ? QStringLiteral("SELECT id FROM jobs WHERE ") + f.sql +
                      QStringLiteral(" ORDER BY scheduled_date DESC, id")
                : QStringLiteral("SELECT id FROM vehicles WHERE ") + f.sql + QStringLiteral(" ORDER BY ") +
                      foldedLowerColumn(QStringLiteral("COALESCE(make, '')")) + QStringLiteral(", id");
}

// Prepares the statement on each call, so parsing and planning count in every query benchmark,
// BM_BareQuery included.
int runIds(const QByteArray& sql, const std::vector<SqlParam>& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db(), sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db()));
    test::bindSqlParams(st, params);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

// The first entry picks the table, and anything but "jobs" means vehicles. The benchmarks
// dereference the filter unchecked, so each text must be one the builder gives a filter for.
// BM_IndexedRowsOnly uses the first two rows, so these should stay single words, one per table.
const char* const kQueries[][2] = {
    {"jobs", "ali"},            // one word over ten columns, the JSON list and the extras
    {"vehicles", "gol"},        // three letters
    {"jobs", "müller lock"},    // two words
    {"jobs", "17.5"},           // partial date, local days
    {"jobs", "today"},          // date word
    {"jobs", "120"},            // amount
    {"vehicles", "ab-cd"},      // plate words
    {"vehicles", "wdb123456"},  // compact VIN
    {"vehicles", "skoda"},      // folded make
};

void BM_BuildFilterOnly(benchmark::State& state) {
    const bool jobs = QLatin1String(kQueries[state.range(0)][0]) == QLatin1String("jobs");
    const QString text = QString::fromUtf8(kQueries[state.range(0)][1]);
    for (auto _ : state) {
        auto f = jobs ? jobsFilter(text) : vehiclesFilter(text);
        benchmark::DoNotOptimize(f);
    }
    state.SetLabel(std::string(kQueries[state.range(0)][0]) + " '" + kQueries[state.range(0)][1] + "'");
}

// Subtracting BM_BareQuery's time for the same row leaves the cost of building the filter, joining
// the SELECT and converting it to UTF-8.
void BM_BuildAndQuery(benchmark::State& state) {
    const bool jobs = QLatin1String(kQueries[state.range(0)][0]) == QLatin1String("jobs");
    const QString text = QString::fromUtf8(kQueries[state.range(0)][1]);
    int rows = 0;
    for (auto _ : state) {
        const auto f = jobs ? jobsFilter(text) : vehiclesFilter(text);
        rows = runIds(selectFor(jobs, *f).toUtf8(), f->params);
    }
    state.counters["rows"] = rows;
    state.SetLabel(std::string(kQueries[state.range(0)][0]) + " '" + kQueries[state.range(0)][1] + "'");
}

void BM_BareQuery(benchmark::State& state) {
    const bool jobs = QLatin1String(kQueries[state.range(0)][0]) == QLatin1String("jobs");
    const QString text = QString::fromUtf8(kQueries[state.range(0)][1]);
    const auto f = jobs ? jobsFilter(text) : vehiclesFilter(text);
    const QByteArray sql = selectFor(jobs, *f).toUtf8();
    int rows = 0;
    for (auto _ : state) rows = runIds(sql, f->params);
    state.counters["rows"] = rows;
    state.SetLabel(std::string(kQueries[state.range(0)][0]) + " '" + kQueries[state.range(0)][1] + "'");
}

// The floor under a search: the rows the index alone gives for the word, in
// the list's order, without the exact matcher (not the same set: a lower bound).
void BM_IndexedRowsOnly(benchmark::State& state) {
    const bool jobs = QLatin1String(kQueries[state.range(0)][0]) == QLatin1String("jobs");
    const QString text = QString::fromUtf8(kQueries[state.range(0)][1]);
    // The whole text is taken as one word, unlike in the filter builder. Without a query the
    // benchmark must return after SkipWithError, which only marks the run and does not leave the
    // function.
    const auto query = searchIndexQuery(wordVariants(text), std::nullopt);
    if (!query) {
        state.SkipWithError("no index query for this word");
        return;
    }
    const QString index = indexOf(jobs).indexTable();
    // A handmade filter in place of the builder's, so selectFor() and runIds() do the same work as
    // in the other benchmarks. The index name is joined into the text because SQL can't bind a
    // table name; the word itself is the single parameter.
    const SearchFilter f{(jobs ? QStringLiteral("jobs") : QStringLiteral("vehicles")) +
                             QStringLiteral(".rowid IN (SELECT rowid FROM ") + index + QStringLiteral(" WHERE ") +
                             index + QStringLiteral(" MATCH ?)"),
                         {*query}};
    const QByteArray sql = selectFor(jobs, f).toUtf8();
    int rows = 0;
    for (auto _ : state) rows = runIds(sql, f.params);
    state.counters["rows"] = rows;
    state.SetLabel(std::string(kQueries[state.range(0)][0]) + " '" + kQueries[state.range(0)][1] + "'");
}

void BM_SortByRelevance10k(benchmark::State& state) {
    std::vector<QString> titles;
    // Every title contains "Ali", but 42 is rare: i = 42 gives it twice, and i = 139 gives
    // "Customer 139 Ali Veli 42", since 139 % 97 is 42.
    for (int i = 0; i < 10000; ++i) titles.push_back(QStringLiteral("Customer %1 Ali Veli %2").arg(i).arg(i % 97));
    const auto describe = [](const QString& t) { return RelevanceDescriptor{t, QString(), std::nullopt}; };
    for (auto _ : state) benchmark::DoNotOptimize(sortByRelevance(titles, describe, QStringLiteral("ali 42"), kNow));
}

// Counts the rows of kQueries. DenseRange includes its upper end, hence the "- 1" where this is
// used.
constexpr int kQueryCount = int(sizeof kQueries / sizeof kQueries[0]);

}  // namespace

BENCHMARK(BM_BuildFilterOnly)->DenseRange(0, kQueryCount - 1)->Unit(benchmark::kMicrosecond);
// On a shared machine run with --benchmark_repetitions=N and read the _min rows.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_BuildAndQuery)
    ->DenseRange(0, kQueryCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_BareQuery)
    ->DenseRange(0, kQueryCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_IndexedRowsOnly)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SortByRelevance10k)->Unit(benchmark::kMillisecond);

// The zone is set before anything converts to local time, because date words are matched by local
// days, and tzset() makes the C library read it.
int main(int argc, char** argv) {
    setenv("TZ", "Europe/Istanbul", 1);
    tzset();
    db();  // build the tables before timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
