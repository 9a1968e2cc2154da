// The counter's sales history over 100k counter documents (receipts, counter invoices and
// credit notes, a confirmed payment for every other one): the first page of 30 in each order,
// the card filter (a payment's method or the document's own) and a walk-in search, and
// today's takings, whose query reads only the day's documents.
#include "bench_session.h"
#include "bench_sqlite.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "features/invoices/invoice_repo.h"
#include "features/pos/document_history_screen.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

using namespace qw;
using qw::bench::await;

constexpr int kRows = 100000;

// Owns the seeded database and a second SQLite connection to it. The destructor closes the raw
// connection first; the members then go in reverse order, the database before the temporary folder
// that holds its file.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString today;
    sqlite3* raw = nullptr;  // the same file, for the bare statements

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        // One value serves both as the date of today's documents and as the day that
        // BM_PosDayTotals asks for, so the two agree even if the run crosses midnight.
        today = posDayStartUtc(Clock::now());
        const QString todayIso = today;
        db->runBlocking([todayIso](SqlConnection& c) {
            // The fixed seed repeats the same draws in each run, which keeps timings comparable.
            std::mt19937 rng(11);
            char stamp[40];
            // One transaction holds all 150,000 inserts (100,000 documents and 50,000 payments);
            // without it each insert would commit on its own.
            c.executeScript(QStringLiteral("BEGIN"));
            const QString invoice = QStringLiteral(
                "INSERT INTO invoices (id, user_id, invoice_no, client_name, client_id, status, document_type, total, "
                "invoice_date, due_date, created_at, updated_at, payment_method, internal_notes, credit_note_of) "
                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            const QString payment = QStringLiteral(
                "INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, status) "
                "VALUES (?,?,'',?,?,'GBP',?,'confirmed')");
            const char* methods[] = {"cash", "card", "transfer"};
            for (int i = 0; i < kRows; ++i) {
                // The last 200 are today's; the rest spread over 2024.
                QString date;
                if (i >= kRows - 200) {
                    date = todayIso;
                } else {
                    // Days stop at 28 so that the date is valid in February too.
                    std::snprintf(stamp, sizeof stamp, "2024-%02u-%02uT%02u:%02u:00.000Z", unsigned(rng() % 12 + 1),
                                  unsigned(rng() % 28 + 1), unsigned(rng() % 24), unsigned(rng() % 60));
                    date = QString::fromLatin1(stamp);
                }
                const QString id = QStringLiteral("pos-%1").arg(i);
                // Of every 20 documents one is a credit note, one an invoice and 18 are receipts:
                // 5,000, 5,000 and 90,000 in all.
                const int kind = i % 20;
                const QString type = kind == 0   ? QStringLiteral("credit_note")
                                     : kind == 1 ? QStringLiteral("invoice")
                                                 : QStringLiteral("receipt");
                const double total = kind == 0 ? -double(rng() % 50) : double(rng() % 400);
                // Every third document has neither client name nor client id, which makes it a
                // walk-in sale, and every seventh is pending. A credit note points two documents
                // on, which is a receipt: pos-40 credits pos-42. The last one, pos-99980, credits
                // pos-99982, so the target exists each time.
                c.execute(invoice, {id, QStringLiteral("u1"), QStringLiteral("R-%1").arg(i),
                                    i % 3 ? QStringLiteral("Ann Lee") : QString(),
                                    i % 3 ? SqlValue(QStringLiteral("c1")) : SqlValue(),
                                    i % 7 ? QStringLiteral("paid") : QStringLiteral("pending"), type, total, date, date,
                                    date, date, QString::fromLatin1(methods[rng() % 3]),
                                    kind == 1 ? SqlValue(QStringLiteral("__pos__")) : SqlValue(),
                                    kind == 0 ? SqlValue(QStringLiteral("pos-%1").arg(i + 2)) : SqlValue()});
                // Odd documents get a payment, so the invoices (i % 20 == 1) all have one and the
                // credit notes none. Its method is drawn apart from the document's, so the two can
                // differ, and the card filter has both to look at.
                if (i % 2)
                    c.execute(payment, {QStringLiteral("pay-%1").arg(i), QStringLiteral("u1"), id, total,
                                        QString::fromLatin1(methods[rng() % 3])});
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
        // Opened after the COMMIT, so this connection finds the complete data.
        raw = qw::bench::openReadOnly(dir);
    }
    ~Fixture() { sqlite3_close(raw); }
};

// Seeded on the first call and shared by all benchmarks here. Each of them calls it before its
// timing loop, which keeps the seeding out of the results.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The database and client are passed as plain pointers; the fixture is static and so outlives the
// repositories made from this. Keys other than the walk-in one come back untranslated.
FeatureRepo::Deps repoDeps() {
    FeatureRepo::Deps d;
    d.database = fixture().db.get();
    d.client = &qw::bench::signedInClient();
    d.translate = [](const QString& key) {
        return key == QLatin1String("pos.walk_in") ? QStringLiteral("Walk-in") : key;
    };
    return d;
}

// Indexed by the same number as the switch in historyQuery and the DenseRange(0, 4) below, whose
// ends are both included; a new case has to be added in all three.
const char* const kCases[] = {"recent", "oldest", "amount", "card filter", "walk-in search"};

// Case 0 falls to the default and leaves the query as constructed, which is the "recent" order.
PosHistoryQuery historyQuery(int which) {
    PosHistoryQuery q;
    switch (which) {
    case 1: q.sort = PosSaleSort::oldest; break;
    case 2: q.sort = PosSaleSort::amountHigh; break;
    case 3: q.filter = PosSaleFilter::card; break;
    case 4: q.searchText = QStringLiteral("walk-in"); break;
    default: break;
    }
    return q;
}

void BM_PosHistoryFirstPage(benchmark::State& state) {
    const InvoiceRepo repo(repoDeps());
    const PosHistoryQuery q = historyQuery(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) rows = await(firstList(watchPosSales(q, repo, 30))).size();
    state.counters["rows"] = double(rows);
    state.SetLabel(kCases[state.range(0)]);
}

// The same statement stepped by SQLite alone for its ids: the floor of each page above.
void BM_PosHistoryBareSqlite(benchmark::State& state) {
    const InvoiceRepo repo(repoDeps());
    // User, page size and walk-in text repeat what the repository uses in the timed benchmark
    // above; a different value could select another page and fail the comparison below.
    const PosSalesQuery query = posSalesQueryOf(historyQuery(int(state.range(0))), QStringLiteral("u1"), 30,
                                                QStringLiteral("Walk-in"), repo.searchSettings());
    const SelectStatement s = InvoicesDao::posSalesStatement(query);
    sqlite3* raw = fixture().raw;
    const QByteArray sql = s.sql().toUtf8();
    if (qEnvironmentVariableIsSet("QW_BENCH_PLANS")) qw::bench::printQueryPlan(raw, kCases[state.range(0)], sql);
    sqlite3_stmt* st = nullptr;
    // SQLite leaves the statement null when preparing fails, so nothing needs finalizing before
    // the throw.
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw));
    QStringList programIds;
    for (const Invoice& i : await(firstList(watchPosSales(historyQuery(int(state.range(0))), repo, 30))))
        programIds << i.id;
    // Checked once before timing. The lists compare in order, so the same ids sorted differently
    // also count as another page.
    if (qw::bench::bareIds(raw, st, s.params()) != programIds) {
        state.SkipWithError("the bare statement gave another page");
    } else {
        // The statement was prepared beforehand, so the loop measures binding and stepping but no
        // SQL parsing.
        for (auto _ : state) benchmark::DoNotOptimize(qw::bench::bareIds(raw, st, s.params()));
    }
    sqlite3_finalize(st);
    state.SetLabel(kCases[state.range(0)]);
}

void BM_PosDayTotals(benchmark::State& state) {
    const InvoiceRepo repo(repoDeps());
    const QString user = repo.currentUserId().value_or(QString());
    PosDayTotals totals;
    for (auto _ : state) {
        const std::vector<PosDayRow> rows =
            await(firstList(fixture().db->dao<InvoicesDao>().watchPosDayRows(user, fixture().today)));
        totals = sumPosDayTotals(rows);
    }
    state.counters["count"] = double(totals.count);
}

BENCHMARK(BM_PosHistoryFirstPage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosHistoryBareSqlite)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosDayTotals)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
