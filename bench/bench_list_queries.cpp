// The jobs and vehicles lists over 100k rows each, and the clients (100k, with
// 300k jobs for their figures), vault and inbound order lists over 100k rows
// each in a second database, through the access objects
// (search condition built, statement sent to the database worker, rows read
// into records, list delivered on this thread), against the same statement
// prepared once on a plain SQLite connection that only steps the ids.
// The difference is what the list layer adds on top of SQLite's own work.
// QW_BENCH_PLANS=1 prints each case's statement and SQLite's plan for it;
// QW_BENCH_ANALYZE runs the given SQL (for example "ANALYZE") after the rows
// are written, to compare plans made with and without table statistics.
#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "bench_session.h"
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/queries/clients_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/list_stream.h"
#include "data/queries/vault_dao.h"
#include "data/queries/vehicles_dao.h"
#include "features/clients/client_repo.h"
#include "search/relevance.h"
#include "search/search_sql_functions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// The built-in vault categories of a new account.
const QStringList kVaultCategories = {
    QStringLiteral("vault.cat_accounts"),       QStringLiteral("vault.cat_tip_trick"),
    QStringLiteral("vault.cat_video_resource"), QStringLiteral("vault.cat_article_book"),
    QStringLiteral("vault.cat_tool_info"),      QStringLiteral("vault.cat_general_note"),
};

using namespace qw;

constexpr int kRows = 100000;

using qw::bench::await;

// Shared by both databases as client names, vault titles and suppliers, with accents and three
// scripts for the search to deal with. The draws index it with a literal % 10, so a change in its
// length has to be made there too.
const char* const kNames[] = {"Ali Yılmaz",  "Çağrı Öztürk",  "Hans Müller",  "Zoë Martin",   "Ayşe Kaya",
                              "Jürgen Groß", "Élodie Dupont", "Mehmet Şahin", "Olga Петрова", "Nikos Παπάς"};

using qw::bench::bareIds;
using qw::bench::openReadOnly;
using qw::bench::randomIso;

// Jobs and vehicles in one database, open twice: db is the app's own access, raw a plain read-only
// connection to the same files for the bare cases. dir is declared first and so destroyed last,
// after db has let go of the files in it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    sqlite3* raw = nullptr;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        // The rows go in as one block and one transaction. A commit per row would make 200,000 of
        // them, and raw, opened further down, sees the rows only once they are committed.
        db->runBlocking([](SqlConnection& c) {
            const char* const* names = kNames;
            const char* titles[] = {"quick_title_lockout", "Key duplication", "Lock repair",    "Safe opening",
                                    "Car programming",     "Rekeying",        "Emergency door", "Lock installation"};
            const char* makes[] = {"Mercedes-Benz", "Volkswagen", "Škoda", "Renault", "Fiat", "Ford", "Toyota"};
            const char* models[] = {"Sprinter", "Golf", "Octavia", "Clio", "Doblò", "Transit", "Corolla"};
            // A fixed seed gives the same rows on each run of one build, so timings and row counts
            // can be compared between runs.
            std::mt19937 rng(42);
            char buf[256];
            auto iso = [&rng]() { return randomIso(rng); };
            c.executeScript(QStringLiteral("BEGIN"));
            const QString jobSql = QStringLiteral(
                "INSERT INTO jobs (id, user_id, record_no, title, client_name, vehicle_info, notes, used_items, price, "
                "manual_cost, scheduled_date, completed_date, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < kRows; ++i) {
                SqlParams p;
                std::snprintf(buf, sizeof buf, "job-%06d", i);
                p.emplace_back(buf);
                // Rows 0, 50, 100 and so on belong to someone else: 2,000 of the 100,000, which
                // leaves 98,000 for u1 and gives the user condition something to leave out.
                p.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                p.emplace_back(i + 1);
                p.emplace_back(titles[rng() % 8]);
                p.emplace_back(names[rng() % 10]);
                // Builds a model with a plate, such as "Golf 12 AB-1234". The first number runs
                // from 1 to 81 and the last from 100 to 9099.
                std::snprintf(buf, sizeof buf, "%s %02u %c%c-%u", models[rng() % 7], unsigned(rng() % 81 + 1),
                              char('A' + rng() % 26), char('A' + rng() % 26), unsigned(rng() % 9000 + 100));
                p.emplace_back(buf);
                std::snprintf(buf, sizeof buf, "Visit %u, customer notes", unsigned(rng() % 1000));
                p.emplace_back(buf);
                std::snprintf(buf, sizeof buf, "[{\"name\":\"Cylinder %u\"},{\"name\":\"Key blank\"}]",
                              unsigned(rng() % 50));
                p.emplace_back(buf);
                p.emplace_back(double(rng() % 50000) / 100.0);
                p.emplace_back(double(rng() % 100));
                const QString when = iso();
                p.emplace_back(when);
                // About half the jobs are completed, at the very time they were scheduled; the
                // rest keep NULL.
                p.emplace_back(rng() % 2 ? SqlValue(when) : SqlValue());
                p.emplace_back(iso());
                c.execute(jobSql, p);
            }
            const QString vehicleSql = QStringLiteral(
                "INSERT INTO vehicles (id, user_id, record_no, make, model, license_plate, vin, color, year, "
                "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < kRows; ++i) {
                SqlParams p;
                std::snprintf(buf, sizeof buf, "veh-%06d", i);
                p.emplace_back(buf);
                p.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                p.emplace_back(i + 1);
                // One draw picks both the make and the model, so the pairs fit: 2 gives Škoda with
                // Octavia. Two separate draws would mix them.
                const unsigned k = rng() % 7;
                p.emplace_back(makes[k]);
                p.emplace_back(models[k]);
                std::snprintf(buf, sizeof buf, "%c%c-%c%c %u", char('A' + rng() % 26), char('A' + rng() % 26),
                              char('A' + rng() % 26), char('A' + rng() % 26), unsigned(rng() % 9000 + 100));
                p.emplace_back(buf);
                std::snprintf(buf, sizeof buf, "WDB-%06u.%05u", unsigned(rng() % 1000000), unsigned(rng() % 100000));
                p.emplace_back(buf);
                p.emplace_back("Silber");
                p.emplace_back(2000 + int(rng() % 25));
                p.emplace_back(iso());
                // About a quarter of the vehicles have no updated_at, so the cases sorted by that
                // column also meet NULLs.
                p.emplace_back(rng() % 4 ? SqlValue(iso()) : SqlValue());
                c.execute(vehicleSql, p);
            }
            c.executeScript(QStringLiteral("COMMIT"));
            // Runs after COMMIT, so the script is outside the transaction, and before raw is
            // opened, so statistics it writes are there when that connection first loads the
            // schema.
            if (qEnvironmentVariableIsSet("QW_BENCH_ANALYZE"))
                c.executeScript(qEnvironmentVariable("QW_BENCH_ANALYZE"));
        });
        raw = openReadOnly(dir);
    }
    // Runs before the members are destroyed, so the plain connection is closed while the directory
    // still exists.
    ~Fixture() { sqlite3_close(raw); }
};

// Built on the first call and shared by all later ones. main makes that first call, so no
// benchmark pays for the inserts.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Clients with their jobs, vault entries and inbound orders.
struct RecordsFixture {
    // Three jobs for each of the 100,000 clients make 300,000 inserts, each done right after the
    // client it may point to.
    static constexpr int kJobsPerClient = 3;
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    sqlite3* raw = nullptr;

    RecordsFixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([](SqlConnection& c) {
            const char* const* names = kNames;
            const char* cities[] = {"Berlin", "İstanbul", "Köln", "Lyon", "Athens"};
            const char* categories[] = {"vault.cat_accounts", "vault.cat_tip_trick", "vault.cat_tool_info", "Schlüssel",
                                        "Codes"};
            const char* statuses[] = {"pending", "ordered", "shipped", "delivered", "cancelled"};
            std::mt19937 rng(7);
            char buf[256];
            auto iso = [&rng]() { return randomIso(rng); };
            c.executeScript(QStringLiteral("BEGIN"));
            const QString clientSql = QStringLiteral(
                "INSERT INTO clients (id, user_id, record_no, name, email, phone, city, notes, created_at, updated_at) "
                "VALUES (?,?,?,?,?,?,?,?,?,?)");
            const QString jobSql =
                QStringLiteral("INSERT INTO jobs (id, user_id, title, client_id, status, scheduled_date, deleted_at) "
                               "VALUES (?,?,?,?,?,?,?)");
            for (int i = 0; i < kRows; ++i) {
                SqlParams p;
                std::snprintf(buf, sizeof buf, "cli-%06d", i);
                // Kept as a string of its own because buf is overwritten several times before the
                // jobs below store this id as their client_id.
                const QString id = QString::fromLatin1(buf);
                p.emplace_back(id);
                p.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                p.emplace_back(i + 1);
                std::snprintf(buf, sizeof buf, "%s %u", names[rng() % 10], unsigned(rng() % 1000));
                p.emplace_back(QString::fromUtf8(buf));
                std::snprintf(buf, sizeof buf, "c%u@example.test", unsigned(i));
                p.emplace_back(buf);
                // A 0 and ten drawn digits, grouped by spaces, as in "0123 456 7890". The phone
                // cases look for one exact number, so a match is about a one in ten billion chance
                // per client: they time the scan, not the reading of found rows.
                std::snprintf(buf, sizeof buf, "0%03u %03u %04u", unsigned(rng() % 1000), unsigned(rng() % 1000),
                              unsigned(rng() % 10000));
                p.emplace_back(buf);
                p.emplace_back(QString::fromUtf8(cities[rng() % 5]));
                p.emplace_back("Regular customer");
                p.emplace_back(iso());
                p.emplace_back(rng() % 4 ? SqlValue(iso()) : SqlValue());
                c.execute(clientSql, p);
                for (int j = 0; j < kJobsPerClient; ++j) {
                    SqlParams jp;
                    std::snprintf(buf, sizeof buf, "cj-%06d-%d", i, j);
                    jp.emplace_back(buf);
                    // The same test on i as for the client, so a job and the client it names
                    // belong to the same user.
                    jp.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                    jp.emplace_back("Door");
                    // Uneven counts per client, so the jobs sort has something to order.
                    jp.emplace_back(rng() % 3 ? SqlValue(id) : SqlValue());
                    // Of the three jobs of a client, j = 1 is done and j = 0 and j = 2 are
                    // pending.
                    jp.emplace_back(j % 2 ? "done" : "pending");
                    jp.emplace_back(iso());
                    // About one job in twenty is marked as deleted, so the figures per client have
                    // rows to leave out.
                    jp.emplace_back(rng() % 20 ? SqlValue() : SqlValue(iso()));
                    c.execute(jobSql, jp);
                }
            }
            const QString vaultSql = QStringLiteral(
                "INSERT INTO vault (id, user_id, title, category, username, notes, url, is_favorite, created_at, "
                "updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < kRows; ++i) {
                SqlParams p;
                std::snprintf(buf, sizeof buf, "vlt-%06d", i);
                p.emplace_back(buf);
                p.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                std::snprintf(buf, sizeof buf, "%s safe %u", names[rng() % 10], unsigned(rng() % 1000));
                p.emplace_back(QString::fromUtf8(buf));
                p.emplace_back(QString::fromUtf8(categories[rng() % 5]));
                p.emplace_back("admin");
                p.emplace_back("Code changed after service");
                p.emplace_back("https://example.test/manual");
                p.emplace_back(rng() % 5 == 0);
                p.emplace_back(iso());
                p.emplace_back(rng() % 4 ? SqlValue(iso()) : SqlValue());
                c.execute(vaultSql, p);
            }
            const QString inboundSql = QStringLiteral(
                "INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, status, total_cost, "
                "expected_date, items, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < kRows; ++i) {
                SqlParams p;
                std::snprintf(buf, sizeof buf, "inb-%06d", i);
                p.emplace_back(buf);
                p.emplace_back(i % 50 == 0 ? "other-user" : "u1");
                // The order number follows the row index, so row 250 is PO-000250. Every supplier
                // name ends in GmbH, the other word of the "gmbh 250" case.
                std::snprintf(buf, sizeof buf, "PO-%06d", i);
                p.emplace_back(buf);
                p.emplace_back(QString::fromUtf8(names[rng() % 10]) + QStringLiteral(" GmbH"));
                p.emplace_back(statuses[rng() % 5]);
                p.emplace_back(double(rng() % 100000) / 100.0);
                p.emplace_back(iso());
                std::snprintf(buf, sizeof buf, "[{\"name\":\"Cylinder %u\",\"sku\":\"CY-%u\"}]", unsigned(rng() % 50),
                              unsigned(rng() % 500));
                p.emplace_back(buf);
                p.emplace_back(iso());
                p.emplace_back(rng() % 4 ? SqlValue(iso()) : SqlValue());
                c.execute(inboundSql, p);
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
        raw = openReadOnly(dir);
    }
    ~RecordsFixture() { sqlite3_close(raw); }
};

RecordsFixture& records() {
    static RecordsFixture f;
    return f;
}

// One set of search settings for all the query builders. Nothing in it depends on the machine's
// clock or language files, so a case builds the same query each time.
SearchSettings settings() {
    SearchSettings s;
    s.dayFirst = true;
    s.translate = [](const QString& key) {
        // Only the two record prefixes are translated, which gives the "J-500" case its prefix.
        // Other keys come back unchanged.
        if (key == QLatin1String("common.record_prefix_job")) return QStringLiteral("J-");
        if (key == QLatin1String("common.record_prefix_vehicle")) return QStringLiteral("V-");
        return key;
    };
    // A fixed day stands for today, so a search that reads dates relative to now finds the same
    // rows whenever the benchmark runs.
    s.now = QDateTime(QDate(2024, 5, 17), QTime(9, 0), Qt::LocalTime);
    return s;
}

// One list request as plain data. sort is an int because each table has its own enum; the jobs,
// vehicles, clients and vault builders cast it back, so a value from another table's enum would
// compile and pick the wrong column.
struct Case {
    const char* table;
    const char* text;  // "" for no search
    int sort;          // jobs: JobSortColumn; vehicles: VehicleSortColumn
    bool descending;
    qint64 limit;
};

// The list screen (30 rows) and the pickers / ranked search (all matches).
const Case kCases[] = {
    {"jobs", "", int(JobSortColumn::scheduledDate), true, 30},
    {"jobs", "", int(JobSortColumn::title), false, 30},
    {"jobs", "ali", int(JobSortColumn::scheduledDate), true, kAllRowsLimit},
    {"jobs", "ali", int(JobSortColumn::scheduledDate), true, 30},
    {"jobs", "müller lock", int(JobSortColumn::title), false, kAllRowsLimit},
    {"jobs", "golf 12", int(JobSortColumn::scheduledDate), true, 30},
    {"jobs", "17.5", int(JobSortColumn::price), true, kAllRowsLimit},
    {"jobs", "120", int(JobSortColumn::scheduledDate), true, kAllRowsLimit},
    {"jobs", "J-500", int(JobSortColumn::scheduledDate), true, 30},
    {"vehicles", "", int(VehicleSortColumn::updatedAt), true, 30},
    {"vehicles", "", int(VehicleSortColumn::make), false, 30},
    {"vehicles", "skoda", int(VehicleSortColumn::updatedAt), true, kAllRowsLimit},
    {"vehicles", "wdb123456", int(VehicleSortColumn::make), false, kAllRowsLimit},
    {"vehicles", "ab-cd", int(VehicleSortColumn::updatedAt), true, 30},
    {"clients", "", int(ClientSortColumn::name), false, 30},
    {"clients", "", int(ClientSortColumn::name), true, 30},
    {"clients", "", int(ClientSortColumn::updatedAt), true, 30},
    {"clients", "müller", int(ClientSortColumn::updatedAt), true, kAllRowsLimit},
    {"clients", "0123 456", int(ClientSortColumn::name), false, kAllRowsLimit},
    {"vault", "", int(VaultSortColumn::updatedAt), true, 30},
    {"vault", "", int(VaultSortColumn::title), false, 30},
    {"vault", "safe 12", int(VaultSortColumn::updatedAt), true, kAllRowsLimit},
    {"inbound", "", int(InboundSortColumn::updatedAt), true, 30},
    {"inbound", "cy-12", int(InboundSortColumn::updatedAt), true, kAllRowsLimit},
    {"inbound", "gmbh 250", int(InboundSortColumn::updatedAt), true, 30},
    {"vehicles", "", int(VehicleSortColumn::make), true, 30},
};

// Compares the characters. A plain == on two const char pointers would compare addresses, which
// need not be equal for equal literals.
bool isTable(const Case& c, const char* table) { return QLatin1String(c.table) == QLatin1String(table); }
bool isJobs(const Case& c) { return isTable(c, "jobs"); }
// Tells which database a case runs on. Jobs cases are not in this set although the records
// database has a jobs table too: they use the 100,000 jobs of the first one, not the 300,000
// written for the clients.
bool inRecords(const Case& c) { return isTable(c, "clients") || isTable(c, "vault") || isTable(c, "inbound"); }

JobListQuery jobQuery(const Case& c) {
    JobListQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = c.limit;
    q.descending = c.descending;
    q.sortColumn = JobSortColumn(c.sort);
    // With an empty text searchText stays as the query was constructed, so the case runs without a
    // search. fromUtf8 is needed for texts such as "müller lock".
    if (*c.text) q.searchText = QString::fromUtf8(c.text);
    // Reads searchText, so it has to come after the line that sets it. The callback hands each
    // title key back as it is, so no translation is part of the cost.
    q.quickTitleMatches = matchQuickJobTitles(q.searchText, {}, [](const QString& t) { return t; });
    q.settings = settings();
    return q;
}

// The same steps as for jobs, without the title matches. Like the other builders it makes a fresh
// query on each call, so building it counts in each timed pass of the list cases.
VehicleListQuery vehicleQuery(const Case& c) {
    VehicleListQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = c.limit;
    q.descending = c.descending;
    q.sortColumn = VehicleSortColumn(c.sort);
    if (*c.text) q.searchText = QString::fromUtf8(c.text);
    q.settings = settings();
    return q;
}

ClientRowsQuery clientQuery(const Case& c) {
    ClientRowsQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = c.limit;
    q.descending = c.descending;
    q.sortColumn = ClientSortColumn(c.sort);
    if (*c.text) q.searchText = QString::fromUtf8(c.text);
    q.settings = settings();
    return q;
}

VaultRowsQuery vaultQuery(const Case& c) {
    VaultRowsQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = c.limit;
    q.descending = c.descending;
    q.sortColumn = VaultSortColumn(c.sort);
    if (*c.text) q.searchText = QString::fromUtf8(c.text);
    // Works on the searchText set just above. Of the built-in categories only vault.cat_tool_info
    // gets a readable label here; the others are matched under their own keys.
    q.categoryMatches = matchingVaultCategoryKeys(q.searchText, kVaultCategories, [](const QString& k) {
        return k == QLatin1String("vault.cat_tool_info") ? QStringLiteral("Tool info") : k;
    });
    q.settings = settings();
    return q;
}

InboundListQuery inboundQuery(const Case& c) {
    InboundListQuery q;
    q.userId = QStringLiteral("u1");
    q.limit = c.limit;
    q.descending = c.descending;
    // A constant, not the clock. BM_BareSqlite builds the query once for its own statement and
    // once more through listIds, and both have to describe the same moment for their ids to agree.
    q.now = QStringLiteral("2024-05-17T07:00:00.000000Z");
    if (*c.text) q.searchText = QString::fromUtf8(c.text);
    q.settings = settings();
    return q;
}

// Works for any record with an id that a QStringList takes, and keeps the order of the rows, which
// BM_BareSqlite compares.
template <class T> QStringList idsOfRows(const std::vector<T>& rows) {
    QStringList ids;
    for (const T& r : rows) ids << r.id;
    return ids;
}

// Everything a list screen pays: matches, condition, worker, records.
QStringList listIds(const Case& c) {
    Fixture& f = fixture();
    QStringList ids;
    // Each branch takes the first list of a watching stream and waits for it, so one call is one
    // full load of the list. Clients, vault and inbound orders come from the records database,
    // jobs and vehicles from the first.
    if (isTable(c, "clients"))
        return idsOfRows(await(firstList(records().db->dao<ClientsDao>().watchForList(clientQuery(c)))));
    if (isTable(c, "vault"))
        return idsOfRows(await(firstList(records().db->dao<VaultDao>().watchForList(vaultQuery(c)))));
    if (isTable(c, "inbound"))
        return idsOfRows(await(firstList(records().db->dao<InboundOrdersDao>().watchForList(inboundQuery(c)))));
    if (isJobs(c)) {
        for (const auto& r : await(firstList(f.db->dao<JobsDao>().watchForList(jobQuery(c))))) ids << r.id;
    } else {
        // Whatever is not one of the four names tested above lands here and runs as vehicles. A
        // new table name in kCases needs its own branch here and in listStatementOf, and a place
        // in inRecords if its rows are there.
        for (const auto& r : await(firstList(f.db->dao<VehiclesDao>().watchForList(vehicleQuery(c))))) ids << r.id;
    }
    return ids;
}

// The statement functions are static, so this needs no database. The query is built here too,
// which is why the title and category matches count in BM_BuildStatement.
SelectStatement listStatementOf(const Case& c) {
    if (isTable(c, "clients")) return ClientsDao::listStatement(clientQuery(c));
    if (isTable(c, "vault")) return VaultDao::listStatement(vaultQuery(c));
    if (isTable(c, "inbound")) return InboundOrdersDao::listStatement(inboundQuery(c));
    return isJobs(c) ? JobsDao::listStatement(jobQuery(c)) : VehiclesDao::listStatement(vehicleQuery(c));
}

// Swaps only the columns. Conditions, order and limit stay those of the list, so the bare side
// finds the same rows in the same order but reads nothing except their ids.
SelectStatement statementOf(const Case& c) {
    SelectStatement s = listStatementOf(c);
    s.columns = QStringLiteral("id");
    return s;
}

std::string labelOf(const Case& c) {
    // Gives labels such as "jobs 'ali' limit all". Any limit other than kAllRowsLimit is shown as
    // 30, so a case with another page size needs a change here.
    return std::string(c.table) + " '" + c.text + "' limit " + (c.limit == kAllRowsLimit ? "all" : "30");
}

void printPlan(const Case& c) {
    // The library may call a benchmark function several times while it settles the number of
    // iterations, and this set keeps the plan from being printed each time. It is keyed by
    // address, so callers have to pass the element of kCases itself and not a copy.
    static QSet<const Case*> printed;
    if (printed.contains(&c)) return;
    printed.insert(&c);
    qw::bench::printQueryPlan(fixture().raw, labelOf(c), statementOf(c).sql().toUtf8());
}

void BM_ListQuery(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS")) printPlan(c);
    QStringList ids;
    // The last pass leaves its ids behind, and the counters below are taken from them outside the
    // timed loop.
    for (auto _ : state) ids = listIds(c);
    state.counters["rows"] = double(ids.size());
    // The library multiplies this by the iterations and divides by the time. With 30 rows and 10
    // passes of 2 ms each that is 300 rows in 0.02 s, or 15,000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(ids.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(labelOf(c));
}

void BM_BareSqlite(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    sqlite3* raw = inRecords(c) ? records().raw : fixture().raw;
    const SelectStatement s = statementOf(c);
    const QByteArray sql = s.sql().toUtf8();
    // Taken from the same statement as the SQL text, so the values line up with its placeholders.
    // Text, values and the prepared statement are made once, before the loop, which leaves only
    // binding and stepping to be timed.
    const SqlParams params = s.params();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw));
    // Both sides must return the same ids, in the same order.
    const QStringList expected = listIds(c);
    QStringList ids = bareIds(raw, st, params);
    // Compares length, content and order. Without this check a bare query that did less work would
    // make the list layer look slower than it is.
    if (ids != expected) {
        state.SkipWithError("the bare query returned other ids");
        // Leaving early skips the finalize after the loop, so the statement has to be released
        // here as well.
        sqlite3_finalize(st);
        return;
    }
    for (auto _ : state) ids = bareIds(raw, st, params);
    sqlite3_finalize(st);
    state.counters["rows"] = double(ids.size());
    state.counters["rows/s"] = benchmark::Counter(double(ids.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(labelOf(c));
}

// The list layer's own share before any SQL runs: title matches and the statement.
void BM_BuildStatement(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    for (auto _ : state) {
        SelectStatement s = listStatementOf(c);
        // Keeps the compiler from dropping a statement that nothing else reads.
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel(labelOf(c));
}

using qw::bench::signedInClient;

ClientRepo recordsRepo() {
    FeatureRepo::Deps deps;
    // The repo gets a plain pointer. The database stays owned by the records fixture, which lives
    // until the process ends and so outlasts each repo made here.
    deps.database = records().db.get();
    deps.client = &signedInClient();
    return ClientRepo(deps);
}

// One recompute of a totals-sorted clients list after a job, document or
// payment write: the figure the sort orders by for all the user's clients,
// then the first page ranked out of the matching rows the stream holds.
void BM_ClientTotalsRecompute(benchmark::State& state) {
    // Argument 0 sorts by jobs and 1 by revenue, in step with DenseRange(0, 1) at the
    // registration.
    const ClientSort sort = state.range(0) ? ClientSort::revenueHigh : ClientSort::jobsHigh;
    const ClientRepo repo = recordsRepo();
    // Read and folded once, before the loop, so that only the figures and the ranking are timed.
    // BM_ClientTotalsFirstList covers the reading and folding as well.
    const FoldedClientRows rows = FoldedClientRows::from(await(
        firstList(records().db->dao<ClientsDao>().watchMatching(QStringLiteral("u1"), std::nullopt, settings()))));
    size_t shown = 0;
    for (auto _ : state) {
        const ClientStatsMap stats = await(repo.statsByClient(sort));
        // Ranks the held rows by the figures just fetched and keeps at most 30 of them, so the
        // "rows" counter shows the page and not the number of clients.
        shown = topClientsByTotals(rows, stats, sort, 30).size();
    }
    state.counters["rows"] = double(shown);
    state.SetLabel(sort == ClientSort::jobsHigh ? "clients by jobs" : "clients by revenue");
}

// The first page of a totals-sorted list from nothing: every matching client
// read and its name folded, the figures, the ranking.
void BM_ClientTotalsFirstList(benchmark::State& state) {
    const ClientSort sort = state.range(0) ? ClientSort::revenueHigh : ClientSort::jobsHigh;
    const ClientRepo repo = recordsRepo();
    size_t shown = 0;
    // Opens a new stream in each pass and takes its first list, where the recompute case goes on
    // using the rows it already holds.
    for (auto _ : state) shown = await(firstList(repo.watchClients(30, std::nullopt, sort))).size();
    state.counters["rows"] = double(shown);
    state.SetLabel(sort == ClientSort::jobsHigh ? "clients by jobs" : "clients by revenue");
}

// The phone branch of the picker search: every number of the user's 100k
// clients tested against a typed number.
void BM_ClientsByPhone(benchmark::State& state) {
    ClientsDao& dao = records().db->dao<ClientsDao>();
    size_t found = 0;
    // The typed number has eleven digits with its leading 0. The bare version below compares only
    // the last ten.
    for (auto _ : state) found = await(dao.findByPhone(QStringLiteral("u1"), QStringLiteral("01234567890"))).size();
    state.counters["rows"] = double(found);
    state.SetLabel("clients by phone 0123 456 7890");
}

// The same scan as one bare statement on a plain connection: the numbers stepped and each
// one's digits compared with the typed number's last digits by a bare loop.
void BM_ClientsByPhoneBareSqlite(benchmark::State& state) {
    sqlite3* raw = records().raw;
    const char* sql = "SELECT rowid, phone, extra_phones FROM clients WHERE user_id = ? AND deleted_at IS NULL AND "
                      "(phone IS NOT NULL OR extra_phones IS NOT NULL)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(raw));
    const std::string wanted = "1234567890";
    size_t found = 0;
    for (auto _ : state) {
        // A statement that has been stepped takes no new binding until it is reset, so the reset
        // comes first. On the first pass it has no effect.
        sqlite3_reset(st);
        // SQLITE_STATIC tells SQLite not to copy the text, which is right for a literal that stays
        // in place for the whole run.
        sqlite3_bind_text(st, 1, "u1", -1, SQLITE_STATIC);
        found = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = sqlite3_column_text(st, 1);
            // Asked for after the text, so it is the length of that UTF-8 text. A NULL phone gives
            // 0 bytes, and the loop below then never touches the null pointer.
            const int n = sqlite3_column_bytes(st, 1);
            char digits[64];
            int k = 0;
            // Keeps only the digits and stops at 64, the size of the array.
            for (int i = 0; i < n && k < 64; ++i)
                if (p[i] >= '0' && p[i] <= '9') digits[k++] = char(p[i]);
            // The length test has to come first: with fewer than ten digits the start of the
            // comparison would lie before the array. "0123 456 7890" gives k = 11, so the
            // comparison starts at index 1 and sees 1234567890.
            if (k >= int(wanted.size()) && !std::memcmp(digits + k - wanted.size(), wanted.data(), wanted.size()))
                ++found;
            // Reads a column of each row, found or not, and keeps the compiler from removing that
            // read.
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        }
    }
    sqlite3_finalize(st);
    state.counters["rows"] = double(found);
    state.SetLabel("clients by phone, bare");
}

// Follows the table, so a case added to kCases is run by the three benchmarks that take its index.
// There are 26 now, with arguments 0 to 25; a case put in the middle shifts the numbers of those
// after it in the results.
constexpr int kCaseCount = int(sizeof kCases / sizeof kCases[0]);
// Wall time: the list's work happens on the database worker, not on this thread.
// The vehicles list's count card over the same 100k rows: every vehicle, one make chip, a search.
VehicleListQuery vehicleCountQuery(int which) {
    VehicleListQuery q;
    q.userId = QStringLiteral("u1");
    q.settings = settings();
    // 0, or any other number, leaves the query without a filter. The numbers have to agree with
    // vehicleCountLabel below and with DenseRange(0, 2) at the registration.
    if (which == 1) q.make = QStringLiteral("ford");
    if (which == 2) q.searchText = QStringLiteral("skoda");
    return q;
}

const char* vehicleCountLabel(int which) { return which == 0 ? "all" : which == 1 ? "make chip" : "search"; }

void BM_VehicleCount(benchmark::State& state) {
    const VehicleListQuery q = vehicleCountQuery(int(state.range(0)));
    qint64 n = 0;
    for (auto _ : state) {
        const std::vector<qint64> counts = await(firstList(fixture().db->dao<VehiclesDao>().countVehicles(q)));
        // The count arrives as a list, like the rows of the other streams, and its first element
        // is the number. An empty list counts as 0.
        n = counts.empty() ? 0 : counts.front();
    }
    state.counters["count"] = double(n);
    state.SetLabel(vehicleCountLabel(int(state.range(0))));
}

// The same count as one bare statement: the list's conditions under COUNT(*).
void BM_VehicleCountBareSqlite(benchmark::State& state) {
    SelectStatement s = VehiclesDao::listStatement(vehicleCountQuery(int(state.range(0))));
    // All three changes come before sql() and params(), so text and values still belong together.
    // The count is a single row, so the list's order has nothing to sort and its page limit has no
    // use.
    s.columns = QStringLiteral("COUNT(*)");
    s.orderBy.clear();
    s.limit.reset();
    const QByteArray sql = s.sql().toUtf8();
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS"))
        qw::bench::printQueryPlan(fixture().raw, vehicleCountLabel(int(state.range(0))), sql);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(fixture().raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(fixture().raw));
    QStringList counted;
    for (auto _ : state) counted = bareIds(fixture().raw, st, s.params());
    sqlite3_finalize(st);
    // bareIds returns the first column as strings, so the count comes back as a list of one text
    // that is turned into a number here.
    state.counters["count"] = counted.isEmpty() ? 0.0 : counted.front().toDouble();
    state.SetLabel(vehicleCountLabel(int(state.range(0))));
}

BENCHMARK(BM_ListQuery)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSqlite)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Building a statement runs on this thread and takes no database work, so it is the one case left
// on CPU time, and it is reported in microseconds.
BENCHMARK(BM_BuildStatement)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMicrosecond);
// The arguments 0 and 1 are the two sort orders that both totals benchmarks read from range(0).
BENCHMARK(BM_ClientTotalsRecompute)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientTotalsFirstList)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VehicleCount)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VehicleCountBareSqlite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientsByPhone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientsByPhoneBareSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the databases are used, because lists come back from the worker through
    // this thread's event loop.
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv. Anything left over ends the run on the next line,
    // before time is spent on writing the rows.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Both databases are built and all cases run once even when a filter picks a single benchmark,
    // so start-up takes the same time for any choice.
    fixture();                                // 200k rows written once, outside any timing
    records();                                // 100k clients, 300k jobs, 100k vault entries and 100k orders, likewise
    for (const Case& c : kCases) listIds(c);  // rows folded into the search index once
    benchmark::RunSpecifiedBenchmarks();
    // Comes after the last benchmark, while the two databases are still open: they are function
    // statics and are destroyed only after main returns.
    benchmark::Shutdown();
    return 0;
}
