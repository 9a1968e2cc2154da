// The e-mail document chooser's entries for one client in a database of 100k documents and
// 100k jobs spread over 2,000 clients (about 50 of each per client): the invoice entries
// (the documents list filtered by client, up to 200) and the job entries (the client's jobs,
// the document gate, newest first). Each case is the whole load the chooser awaits.
#include "bench_session.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "features/invoices/client_email_doc_selection.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace qw;
using qw::bench::await;

constexpr int kRows = 100000;
constexpr int kClients = 2000;

// The database is declared after its directory and is therefore closed before the directory is
// removed.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([](SqlConnection& c) {
            c.executeScript(QStringLiteral("BEGIN"));
            const char* statuses[] = {"draft", "sent", "paid", "overdue", "cancelled"};
            const char* jobStatuses[] = {"PENDING", "ACTIVE", "DONE", "CANCEL"};
            char id[32];
            char client[32];
            char date[32];
            for (int i = 0; i < kRows; ++i) {
                std::snprintf(id, sizeof id, "inv-%06d", i);
                // Client numbers repeat every 2,000 rows. Client c777 gets rows 777, 2777 and so
                // on up to 98777, which makes 50 invoices and 50 jobs.
                std::snprintf(client, sizeof client, "c%d", i % kClients);
                // Days stop at 28 so that each date exists in every month. Row 13 gets 2025-02-14.
                std::snprintf(date, sizeof date, "2025-%02d-%02dT10:00:00Z", 1 + i % 12, 1 + i % 28);
                // The status follows the row number, and 2,000 is a multiple of both 5 and 4, so
                // one client's rows all share a status. For c777, 777 % 5 is 2 and 777 % 4 is 1:
                // its invoices are all paid and its jobs all ACTIVE. Changing kClients or the
                // status lists changes what the filters see.
                c.execute(QStringLiteral("INSERT INTO invoices (id, user_id, client_id, invoice_no, invoice_date, "
                                         "due_date, document_type, status, total) VALUES (?, 'u1', ?, ?, ?, ?, "
                                         "'invoice', ?, ?)"),
                          {QString::fromLatin1(id), QString::fromLatin1(client), QStringLiteral("INV-%1").arg(i),
                           QString::fromLatin1(date), QString::fromLatin1(date), QString::fromLatin1(statuses[i % 5]),
                           double(i % 900) + 0.5});
                std::snprintf(id, sizeof id, "job-%06d", i);
                c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, scheduled_date, status, client_id, "
                                         "price, created_at) VALUES (?, 'u1', 'Door lock', ?, ?, ?, 80, ?)"),
                          {QString::fromLatin1(id), QString::fromLatin1(date), QString::fromLatin1(jobStatuses[i % 4]),
                           QString::fromLatin1(client), QString::fromLatin1(date)});
            }
            c.executeScript(QStringLiteral("COMMIT"));
            return 0;
        });
    }

    // The repositories get a plain pointer to the database, which the fixture keeps owning, so the
    // result must not be used after the fixture is gone. Settings are default values, made anew on
    // each call.
    EmailDocSources sources() {
        FeatureRepo::Deps d;
        d.client = &bench::signedInClient();
        d.database = db.get();
        EmailDocSources s{InvoiceRepo(d), JobRepo(d), PaymentRepo(d), {}};
        s.settings = [] { return InvoiceSettings{}; };
        return s;
    }
};

// Filled on the first call. Both benchmarks make that call before their timed loop, so the inserts
// are not measured and whichever runs second reuses the rows.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The id has to be one of the seeded c0 to c1999. The seeded rows carry no client name, so the id
// is what links them to this client.
Client someClient() {
    Client c;
    c.id = QStringLiteral("c777");
    c.name = QStringLiteral("Nora Quill");
    return c;
}

void BM_InvoiceEntries(benchmark::State& state) {
    const EmailDocSources sources = fixture().sources();
    size_t count = 0;
    for (auto _ : state) count = await(ClientEmailDocSelection::loadInvoiceEntries(sources, someClient())).size();
    state.counters["entries"] = double(count);
}
BENCHMARK(BM_InvoiceEntries)->Unit(benchmark::kMillisecond);

void BM_JobEntries(benchmark::State& state) {
    const EmailDocSources sources = fixture().sources();
    ClientEmailTools tools;
    // Returns the job unchanged, so the measured time holds no real work for building a quote.
    tools.buildQuote = [](Json job, InvoiceSettings, QuoteClientFields) -> QCoro::Task<Json> { co_return job; };
    size_t count = 0;
    for (auto _ : state) count = await(ClientEmailDocSelection::loadJobEntries(sources, someClient(), tools)).size();
    // The count of the last load is reported so that a run that found nothing can be told from a
    // fast one.
    state.counters["entries"] = double(count);
}
BENCHMARK(BM_JobEntries)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
