// The module lists' first page, search and counts over 100k jobs and 100k documents: through the
// family's paged controller (the fetch, the relevance ranking of every match, the cut to the
// page, the controller's state) against the bare repository stream of the same query, so
// the difference is what the family adds: time to the first rows and the ranking cost. A
// ranked jobs search is also measured against bare SQLite reading what it reads: the rank's
// columns of every match, then the page's 30 rows. QW_BENCH_PLANS=1 prints the first one's plan.
#include "bench_session.h"
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/list_stream.h"
#include "features/invoices/invoice_list_query.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/invoices_screen.h"
#include "features/jobs/job_list_query.h"
#include "features/jobs/job_repo.h"
#include "features/lists/module_lists.h"
#include "features/records/job_row.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

using namespace qw;
using qw::bench::await;

// Rows for each of the two tables: the fixture's loop adds one job and one invoice per step, so
// 200,000 rows in all. The six-digit ids and numbers still fit, the last being job-099999 and
// INV-100000.
constexpr int kRows = 100000;

// The fixture picks from this with rng() % 10 and from kTitles with % 8, so those divisors must
// follow the array sizes. The search "müller" stands in one client of ten, about 10,000 rows per
// table; "lock" stands in three titles of eight, about 37,500 jobs.
const char* const kClients[] = {"Ali Yılmaz",  "Çağrı Öztürk",  "Hans Müller",  "Zoë Martin",   "Ayşe Kaya",
                                "Jürgen Groß", "Élodie Dupont", "Mehmet Şahin", "Olga Petrova", "Nikos Papas"};
const char* const kTitles[] = {"Lockout",         "Key duplication", "Lock repair",    "Safe opening",
                               "Car programming", "Rekeying",        "Emergency door", "Lock installation"};

// Members are destroyed in reverse order, so the database is closed before QTemporaryDir removes
// the directory its files are in. Keep dir declared first.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([](SqlConnection& c) {
            // The fixed seed gives the same rows on each run of one build, so timings from
            // separate runs are over the same data.
            std::mt19937 rng(7);
            char id[32];
            char stamp[40];
            // One transaction around the whole load; without it each of the 200,000 inserts would
            // commit on its own and the setup would take far longer.
            c.executeScript(QStringLiteral("BEGIN"));
            const QString job = QStringLiteral(
                "INSERT INTO jobs (id, user_id, record_no, title, client_name, price, status, scheduled_date, "
                "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)");
            const QString invoice = QStringLiteral(
                "INSERT INTO invoices (id, user_id, invoice_no, client_name, status, document_type, total, "
                "invoice_date, due_date, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
            const char* statuses[] = {"PENDING", "ACTIVE", "DONE", "CANCEL"};
            const char* documentStatuses[] = {"draft", "sent", "paid", "overdue"};
            for (int i = 0; i < kRows; ++i) {
                // Days stop at 28 so that the date exists in every month. The parts are
                // zero-padded, so the text sorts in time order, e.g. 2024-05-07T09:03:00.000Z.
                std::snprintf(stamp, sizeof stamp, "2024-%02u-%02uT%02u:%02u:00.000Z", unsigned(rng() % 12 + 1),
                              unsigned(rng() % 28 + 1), unsigned(rng() % 24), unsigned(rng() % 60));
                std::snprintf(id, sizeof id, "job-%06d", i);
                c.execute(job, {QString::fromLatin1(id), QStringLiteral("u1"), i + 1,
                                QString::fromUtf8(kTitles[rng() % 8]), QString::fromUtf8(kClients[rng() % 10]),
                                double(rng() % 500), QString::fromLatin1(statuses[rng() % 4]),
                                QString::fromLatin1(stamp), QString::fromLatin1(stamp), QString::fromLatin1(stamp)});
                // The id buffer can be reused here because fromLatin1 has already copied the job's
                // id into a QString. The stamp is kept as it is, so invoice i carries the same
                // time as job i in all four of its date columns.
                std::snprintf(id, sizeof id, "inv-%06d", i);
                c.execute(invoice,
                          {QString::fromLatin1(id), QStringLiteral("u1"),
                           QStringLiteral("INV-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                           QString::fromUtf8(kClients[rng() % 10]), QString::fromLatin1(documentStatuses[rng() % 4]),
                           QStringLiteral("invoice"), double(rng() % 900), QString::fromLatin1(stamp),
                           QString::fromLatin1(stamp), QString::fromLatin1(stamp), QString::fromLatin1(stamp)});
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
    }
};

// Built on the first call and then shared, so the load is paid once however often the benchmark
// library calls a function. The cases reach it before their timed loop, through repoDeps or
// directly.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The database pointer stays owned by the static fixture, which outlives the repositories the
// cases build on their stack. Translation gives each key back unchanged, so no language file plays
// a part in the results.
FeatureRepo::Deps repoDeps() {
    FeatureRepo::Deps d;
    d.database = fixture().db.get();
    d.client = &qw::bench::signedInClient();
    d.translate = [](const QString& key) { return key; };
    return d;
}

// Waits on this thread until the controller has its first rows.
template <class T> size_t firstRowsOf(PagedListController<T>& c) {
    // Tested before waiting: if the rows are already there, no further signal need come and the
    // loop would never quit. The slot tests again because a state change can arrive while the
    // controller is still loading.
    if (c.state().loading) {
        QEventLoop loop;
        // With the loop as context object, the connection ends when the loop is destroyed, so a
        // later signal can't reach the dead local.
        QObject::connect(&c, &PagedListControllerBase::stateChanged, &loop, [&] {
            if (!c.state().loading) loop.quit();
        });
        loop.exec();
    }
    return c.state().rows().size();
}

// The benchmarks' range argument is an index into this array: 0 is the plain first page, 1 and 2
// are searches. Cases that need a search are registered from 1.
const char* const kSearches[] = {"", "müller", "lock"};

void setLabel(benchmark::State& state, const char* what, const char* search) {
    // Tests the first character, so "" gives "jobs, ranking first page" and "lock" gives "jobs,
    // ranking search "lock"".
    state.SetLabel(std::string(what) + (*search ? std::string(" search \"") + search + "\"" : " first page"));
}

// One list case over the typed search of the case: `rowsOf` gives the rows of the first page.
template <class Repo, class RowsOf> void runListCase(benchmark::State& state, const char* what, RowsOf rowsOf) {
    const char* search = kSearches[state.range(0)];
    const Repo repo(repoDeps());
    const QString text = QString::fromUtf8(search);
    size_t rows = 0;
    // The repository and the text are made before the loop, so they aren't timed. Whatever rowsOf
    // builds, such as a controller, is made and destroyed in each round, so no round starts with
    // rows from the one before. The counter shows the last round's size.
    for (auto _ : state) rows = rowsOf(repo, text);
    state.counters["rows"] = double(rows);
    setLabel(state, what, search);
}

// ---- jobs ----

void BM_JobsBareStream(benchmark::State& state) {
    runListCase<JobRepo>(state, "jobs, bare stream", [](const JobRepo& repo, const QString& text) -> size_t {
        // The page the list would show without ranking: the query's own order, cut to 30.
        return await(firstList(repo.watchJobs(30, searchTextOf(text)))).size();
    });
}

void BM_JobsFamilyController(benchmark::State& state) {
    // The time runs from building the controller to its first loaded state, so it includes the
    // event loop's turns in firstRowsOf.
    runListCase<JobRepo>(state, "jobs, family controller", [](const JobRepo& repo, const QString& text) -> size_t {
        lists::JobListQuery q;
        q.searchText = text;
        auto controller = jobsListController(q, repo);
        return firstRowsOf(*controller);
    });
}

// The same page with every match read as a whole job and ranked (how searchableListStream
// does it), for comparison in the same run.
void BM_JobsEveryMatchRead(benchmark::State& state) {
    runListCase<JobRepo>(state, "jobs, every match read", [](const JobRepo& repo, const QString& text) -> size_t {
        // Two limits are at work: `limit` is what the controller asks for as its page, `l` is what
        // searchableListStream asks of the query to have matches to rank. The repository is
        // captured by reference, which holds because runListCase keeps it alive longer than this
        // local controller.
        PagedListController<Job> controller([&repo, text](qint64 limit) {
            return searchableListStream<Job>(text, &jobSearchFields, limit, [&repo, text](qint64 l) {
                JobListFilters f;
                f.refunded = false;
                return repo.watchJobs(l, searchTextOf(text), f);
            });
        });
        return firstRowsOf(controller);
    });
}

// The jobs screen's own queries: its first page and both counts, over the filters it offers.
struct JobsScreenCase {
    const char* label;
    const char* search;
    const char* status;  // null: all
    bool dated;          // the month of May 2024
};
// Indexed by the range argument of the two jobs screen benchmarks, registered as 0 to 5; a new
// case is run only once their upper bound is raised too.
const JobsScreenCase kJobsScreenCases[] = {
    {"no filter", "", nullptr, false},
    {"status ACTIVE", "", "ACTIVE", false},
    {"May 2024", "", nullptr, true},
    {"ACTIVE in May 2024", "", "ACTIVE", true},
    {"search \"müller\"", "müller", nullptr, false},
    {"search \"lock\", PENDING, May 2024", "lock", "PENDING", true},
};

JobListFilters jobsScreenFilters(const JobsScreenCase& c) {
    JobListFilters f;
    f.refunded = false;
    if (c.status) f.status = QString::fromLatin1(c.status);
    // About one row in twelve falls in May, some 8,300, and about a quarter of those are ACTIVE.
    // The end at 23:59:59 cuts nothing off, as the stamps are on whole minutes. A job's three
    // dates are equal, so the choice of date column doesn't change the count.
    if (c.dated) {
        f.dateFrom = Instant::utc(2024, 5, 1);
        f.dateTo = Instant::utc(2024, 5, 31, 23, 59, 59);
    }
    return f;
}

void BM_JobsScreenPage(benchmark::State& state) {
    const JobsScreenCase& c = kJobsScreenCases[state.range(0)];
    const JobRepo repo(repoDeps());
    size_t rows = 0;
    for (auto _ : state)
        rows = await(firstList(repo.watchJobs(30, searchTextOf(QString::fromUtf8(c.search)), jobsScreenFilters(c))))
                   .size();
    state.counters["rows"] = double(rows);
    state.SetLabel(std::string("jobs screen page, ") + c.label);
}

void BM_JobsScreenCounts(benchmark::State& state) {
    const JobsScreenCase& c = kJobsScreenCases[state.range(0)];
    const JobRepo repo(repoDeps());
    qint64 total = 0;
    qint64 open = 0;
    // One round is both counts, the second started after the first has answered, so the reported
    // time is their sum.
    for (auto _ : state) {
        const std::optional<QString> search = searchTextOf(QString::fromUtf8(c.search));
        total = await(firstList(repo.countJobs(search, jobsScreenFilters(c), false))).front();
        open = await(firstList(repo.countJobs(search, jobsScreenFilters(c), true))).front();
    }
    state.counters["total"] = double(total);
    state.counters["open"] = double(open);
    state.SetLabel(std::string("jobs screen total and open counts, ") + c.label);
}

// Bare SQLite doing a ranked page's reads: rowid, title, client name and stamps of every match
// in the list's order, then every column of 30 of them by rowid (no ranking, no records).
// Without the quick titles the statement is the search index's match alone: the floor of
// what the quick-title term adds.
void bareRankedRead(benchmark::State& state, bool quickTitles) {
    const char* search = kSearches[state.range(0)];
    JobListQuery q;
    q.userId = QStringLiteral("u1");
    // No cut at 30 here: a ranking has to see all the matches before it can tell which belong on
    // the page.
    q.limit = kAllRowsLimit;
    q.refunded = false;
    q.searchText = QString::fromUtf8(search);
    q.settings.translate = [](const QString& key) { return key; };
    if (quickTitles)
        q.quickTitleMatches = matchQuickJobTitles(q.searchText, {}, [](const QString& t) { return jobTitleLabel(t); });
    SelectStatement light = JobsDao::listStatement(q);
    // The order matters to the loop below, which takes column 0 as the rowid and adds up the sizes
    // of columns 1 to 4.
    light.columns = QStringLiteral("rowid, title, client_name, created_at, updated_at");
    // The index is brought up to date as the program's first search does.
    fixture().db->runBlocking([](SqlConnection& c) {
        refreshSearchIndex(c.handle(), JobsDao::searchIndex());
        return 0;
    });
    sqlite3* raw = qw::bench::openReadOnly(fixture().dir);
    auto prepare = [raw](const QString& sql) {
        // The bytes may go when the lambda returns: SQLite keeps its own copy of the statement's
        // text.
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(raw));
        return st;
    };
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS")) qw::bench::printQueryPlan(raw, search, light.sql().toUtf8());
    sqlite3_stmt* matches = prepare(light.sql());
    QStringList marks;
    // Thirty placeholders to match the page size. The user id is parameter 1, so the rowids take
    // parameters 2 to 31.
    for (int i = 0; i < 30; ++i) marks << QStringLiteral("?");
    sqlite3_stmt* page =
        prepare(QStringLiteral("SELECT rowid, * FROM jobs WHERE user_id = ? AND deleted_at IS NULL AND rowid IN (%1)")
                    .arg(marks.join(QLatin1Char(','))));
    const SqlParams params = light.params();
    size_t found = 0;
    for (auto _ : state) {
        // A statement that has been stepped must be reset before it can be bound again, or the
        // bind calls fail. Binding is repeated in each round so that its cost is part of the
        // measured read.
        sqlite3_reset(matches);
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            // SQLite numbers parameters from 1, hence i + 1. Values that are neither integer nor
            // null go in as UTF-16 text with the length in bytes, two per code unit: "lock" is 8.
            // SQLITE_TRANSIENT makes SQLite copy the text, so it needn't outlive the call.
            if (v.isInteger())
                sqlite3_bind_int64(matches, int(i) + 1, v.integer());
            else if (v.isNull())
                sqlite3_bind_null(matches, int(i) + 1);
            else
                sqlite3_bind_text16(matches, int(i) + 1, v.toText().utf16(), int(v.toText().size() * 2),
                                    SQLITE_TRANSIENT);
        }
        std::vector<qint64> rowids;
        size_t bytes = 0;
        while (sqlite3_step(matches) == SQLITE_ROW) {
            rowids.push_back(sqlite3_column_int64(matches, 0));
            // The sizes are summed and handed to DoNotOptimize at the end of the round, so the
            // column reads have a result that is used.
            for (int c = 1; c < 5; ++c) bytes += size_t(sqlite3_column_bytes(matches, c));
        }
        // Any 30 stand for the page: the reads cost the same.
        sqlite3_reset(page);
        sqlite3_bind_text(page, 1, "u1", -1, SQLITE_STATIC);
        // With fewer than 30 matches the remaining places get 0, which no row has, as SQLite
        // numbers these rows from 1. With 12 matches, parameters 2 to 13 hold rowids and 14 to 31
        // hold 0. Without this they would keep the previous round's values.
        for (int i = 0; i < 30; ++i) sqlite3_bind_int64(page, i + 2, i < int(rowids.size()) ? rowids[size_t(i)] : 0);
        while (sqlite3_step(page) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(page); ++c) bytes += size_t(sqlite3_column_bytes(page, c));
        found = rowids.size();
        benchmark::DoNotOptimize(bytes);
    }
    // Both statements go before the connection: sqlite3_close refuses to close while a prepared
    // statement is left.
    sqlite3_finalize(matches);
    sqlite3_finalize(page);
    sqlite3_close(raw);
    state.counters["matches"] = double(found);
    setLabel(state,
             quickTitles ? "jobs, bare SQLite reads of a ranked page"
                         : "jobs, bare SQLite reads of a ranked page, index match alone",
             search);
}

void BM_JobsBareRankedRead(benchmark::State& state) { bareRankedRead(state, true); }
void BM_JobsIndexMatchRead(benchmark::State& state) { bareRankedRead(state, false); }

// The ranking alone, over every match a search loads.
void BM_JobsRanking(benchmark::State& state) {
    const char* search = kSearches[state.range(0)];
    const JobRepo repo(repoDeps());
    // Loaded once, outside the timing, and const, so each round ranks the same list from the same
    // starting order. PagedListMetrics::searchLimit caps the load, and the matches counter gives
    // the number actually ranked.
    const std::vector<Job> all =
        await(firstList(repo.watchJobs(PagedListMetrics::searchLimit, searchTextOf(QString::fromUtf8(search)))));
    for (auto _ : state) {
        std::vector<Job> ranked = sortByRelevance(all, &jobSearchFields, QString::fromUtf8(search));
        benchmark::DoNotOptimize(ranked);
    }
    state.counters["matches"] = double(all.size());
    setLabel(state, "jobs, ranking", search);
}

// ---- documents ----

void BM_DocumentsBareStream(benchmark::State& state) {
    runListCase<InvoiceRepo>(state, "documents, bare stream",
                             [](const InvoiceRepo& repo, const QString& text) -> size_t {
                                 InvoiceListFilters f;
                                 f.searchText = searchTextOf(text);
                                 f.documentType = QStringLiteral("invoice");
                                 return await(firstList(repo.watchList(30, f))).size();
                             });
}

void BM_DocumentsFamilyController(benchmark::State& state) {
    runListCase<InvoiceRepo>(state, "documents, family controller",
                             [](const InvoiceRepo& repo, const QString& text) -> size_t {
                                 lists::InvoiceListQuery q;
                                 q.searchText = text;
                                 auto controller = invoicesListController(q, repo);
                                 return firstRowsOf(*controller);
                             });
}

// The same page with every match read as a whole document and ranked, as before.
void BM_DocumentsEveryMatchRead(benchmark::State& state) {
    // The search text is used twice: in the filter, where the query picks the matches, and in
    // searchableListStream, which ranks them by invoiceSearchFields.
    runListCase<InvoiceRepo>(
        state, "documents, every match read", [](const InvoiceRepo& repo, const QString& text) -> size_t {
            PagedListController<Invoice> controller([&repo, text](qint64 limit) {
                return searchableListStream<Invoice>(text, &invoiceSearchFields, limit, [&repo, text](qint64 l) {
                    InvoiceListFilters f;
                    f.searchText = searchTextOf(text);
                    f.documentType = QStringLiteral("invoice");
                    return repo.watchList(l, f);
                });
            });
            return firstRowsOf(controller);
        });
}

void BM_DocumentsRanking(benchmark::State& state) {
    const char* search = kSearches[state.range(0)];
    const InvoiceRepo repo(repoDeps());
    InvoiceListFilters f;
    f.searchText = searchTextOf(QString::fromUtf8(search));
    f.documentType = QStringLiteral("invoice");
    // The query and the building of the records stay outside the loop, so the difference from the
    // whole-page cases is the cost of loading.
    const std::vector<Invoice> all = await(firstList(repo.watchList(PagedListMetrics::searchLimit, f)));
    for (auto _ : state) {
        std::vector<Invoice> ranked = sortByRelevance(all, &invoiceSearchFields, QString::fromUtf8(search));
        benchmark::DoNotOptimize(ranked);
    }
    state.counters["matches"] = double(all.size());
    setLabel(state, "documents, ranking", search);
}

// The invoices list's two counts (all and open) for a filter: none, a search, a status with a
// month's range.
void BM_DocumentsCounts(benchmark::State& state) {
    const InvoiceRepo repo(repoDeps());
    lists::InvoiceListQuery q;
    if (state.range(0) == 1) q.searchText = QStringLiteral("müller");
    // These bounds are local days, unlike the UTC month of the jobs cases, so the counts can vary
    // with the machine's time zone. At a fixed UTC-5 the range runs from 05:00Z on 1 March to just
    // before 05:00Z on 1 April.
    if (state.range(0) == 2) {
        q.status = QStringLiteral("sent");
        q.from = Instant::local(2024, 3, 1);
        q.to = endOfLocalDay(Instant::local(2024, 3, 31));
    }
    qint64 total = 0;
    qint64 open = 0;
    for (auto _ : state) {
        total = await(firstList(invoiceCountByFilter(q, repo))).at(0);
        open = await(firstList(openInvoiceCountByFilter(q, repo))).at(0);
    }
    state.counters["total"] = double(total);
    state.counters["open"] = double(open);
    // In the order of the range values tested above: 0 leaves the query as built, 1 searches, 2
    // sets status and month.
    const char* labels[] = {"documents counts, no filter", "documents counts, search",
                            "documents counts, status+month"};
    state.SetLabel(labels[state.range(0)]);
}

BENCHMARK(BM_JobsBareStream)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobsFamilyController)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Starts at 1 because an empty search has nothing to rank; the same holds for the other cases
// registered from 1 to 2.
BENCHMARK(BM_JobsEveryMatchRead)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobsBareRankedRead)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobsIndexMatchRead)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobsRanking)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobsScreenPage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobsScreenCounts)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsBareStream)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsFamilyController)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsEveryMatchRead)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsRanking)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
// Here 0 to 2 choose the branches inside BM_DocumentsCounts, not entries of kSearches.
BENCHMARK(BM_DocumentsCounts)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace, as the program's main must be at global scope.
QW_BENCHMARK_MAIN_WITH_QT()
