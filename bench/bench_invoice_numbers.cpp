// The number of a new document over 100k stored documents of one user: the
// allocation reads every number under the series' prefix (live documents of
// the kind, and every other row the unique index still holds) and counts one
// above the highest. Compared with the read alone.
#include "bench_support.h"
#include "data/app_database.h"
#include "data/queries/invoices_dao.h"
#include "features/invoices/invoice_repo.h"
#include "support/stand_in_backend.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace qw;

constexpr int kDocuments = 100000;

struct World : test::StandInBackend {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString userId;
    std::unique_ptr<InvoiceRepo> repo;

    World() {
        startStandIn();
        const AuthResponse r = bench::await(client->signUp("bench@example.test", "secret-pass-1"));
        userId = r.session->user.id;
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<InvoiceRepo>(d);
        // 70 % live invoices, then receipts, quotes and deleted invoices, all
        // numbered in the invoice series' form.
        db->executeBlocking(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, status, document_type, "
                "deleted_at) SELECT 'd' || i, ?, printf('INV-%06d', i), '2026-01-01T00:00:00.000Z', "
                "'2026-01-15T00:00:00.000Z', 'sent', CASE i % 10 WHEN 7 THEN 'receipt' WHEN 8 THEN 'quote' "
                "ELSE 'invoice' END, CASE i % 10 WHEN 9 THEN '2026-02-01T00:00:00.000Z' END FROM n"),
            {kDocuments, userId});
    }
};

World& world() {
    static World* w = new World();  // kept to the end of the process
    return *w;
}

void BM_AllocateNumber(benchmark::State& state) {
    World& w = world();
    QString number;
    for (auto _ : state) number = bench::await(w.repo->allocateNumber(QStringLiteral("invoice")));
    if (number != QStringLiteral("INV-100001")) state.SkipWithError("unexpected number");
    state.counters["documents"] = kDocuments;
}
BENCHMARK(BM_AllocateNumber)->Unit(benchmark::kMillisecond);

// The floor: one pass over the numbers under the prefix, nothing counted.
void BM_ReadNumbersUnderPrefix(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        auto seen = std::make_shared<int>(0);
        bench::await(w.db->dao<InvoicesDao>().forEachNumberUnderPrefix(w.userId, QStringLiteral("INV-"),
                                                                       [seen](QByteArrayView) { ++*seen; }));
        benchmark::DoNotOptimize(*seen);
    }
}
BENCHMARK(BM_ReadNumbersUnderPrefix)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
