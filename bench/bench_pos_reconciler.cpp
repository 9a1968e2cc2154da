// The pending-sale reconciler at start-up over 100k confirmed document payments
// (100k paid documents) with 20 pending counter sales whose card payment was
// confirmed meanwhile: one run that closes the 20 (status, history, no stock
// lines) and one that finds nothing, against the bare statement that finds
// those 20 documents (as a plain join, and as the reconciler writes it).
#include "bench_device.h"
#include "bench_sqlite.h"
#include "data/queries/invoices_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/pos/pos_reconciler.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

using namespace qw;

constexpr int kPaidDocuments = 100000;
constexpr int kPending = 20;

struct World : bench::SignedInDevice {
    std::unique_ptr<InvoiceRepo> invoices;
    std::unique_ptr<InventoryRepo> inventory;

    World() {
        invoices = std::make_unique<InvoiceRepo>(deps());
        inventory = std::make_unique<InventoryRepo>(deps());
        db->executeBlocking(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, status, document_type, "
                "total, line_items) SELECT 'd' || i, ?, printf('RCP-%06d', i), "
                "'2030-01-01T00:00:00.000Z', '2030-01-01T00:00:00.000Z', 'paid', 'receipt', 10.0, '[]' FROM n"),
            {kPaidDocuments, userId});
        db->executeBlocking(
            QStringLiteral("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, "
                           "status) SELECT 'p' || substr(id, 2), user_id, '', id, 10.0, 'EUR', 'CARD', 'confirmed' "
                           "FROM invoices"));
        db->executeBlocking(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, status, document_type, "
                "total, line_items) SELECT 's' || i, ?, printf('POS-%04d', i), "
                "'2030-01-01T00:00:00.000Z', '2030-01-01T00:00:00.000Z', 'pending', 'receipt', 10.0, '[]' FROM n"),
            {kPending, userId});
        db->executeBlocking(
            QStringLiteral("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, "
                           "status) SELECT 'q' || id, user_id, '', id, 10.0, 'EUR', 'CARD', 'confirmed' FROM invoices "
                           "WHERE status = 'pending'"));
    }

    // The 20 sales pending again, their history and queued changes gone.
    void reopen() {
        db->executeBlocking(
            QStringLiteral("UPDATE invoices SET status = 'pending', paid_date = NULL WHERE id LIKE 's%'"));
        db->executeBlocking(QStringLiteral("DELETE FROM invoice_history"));
        db->executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
    }
};

World& world() {
    // Kept to the end of the process (the stand-in must outlive every run); its
    // database folder of ~90 MB is removed at exit all the same.
    static World* w = [] {
        auto* made = new World();
        static const QString folder = made->dir.path();
        std::atexit([] { QDir(folder).removeRecursively(); });
        return made;
    }();
    return *w;
}

void BM_ReconcilerClosesTwentyOf100kPayments(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reopen();
        state.ResumeTiming();
        const int closed = bench::await(PosReconciler::closeSettledSales(*w.inventory, *w.invoices, false));
        if (closed != kPending) state.SkipWithError("did not close the pending sales");
    }
    state.counters["payments"] = kPaidDocuments + kPending;
    state.counters["closed"] = kPending;
}
BENCHMARK(BM_ReconcilerClosesTwentyOf100kPayments)->Unit(benchmark::kMillisecond);

void BM_ReconcilerNothingPending(benchmark::State& state) {
    World& w = world();
    w.db->executeBlocking(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id LIKE 's%'"));
    for (auto _ : state) {
        const int closed = bench::await(PosReconciler::closeSettledSales(*w.inventory, *w.invoices, false));
        if (closed != 0) state.SkipWithError("closed a sale that was not pending");
    }
    state.counters["payments"] = kPaidDocuments + kPending;
}
BENCHMARK(BM_ReconcilerNothingPending)->Unit(benchmark::kMillisecond);

// A statement stepped bare on a plain connection, which must find the 20 sales.
void runBare(benchmark::State& state, const char* label, const QByteArray& sql) {
    World& w = world();
    w.reopen();
    sqlite3* raw = bench::openReadOnly(w.dir);
    bench::printQueryPlan(raw, label, sql);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(raw));
    for (auto _ : state) {
        if (!st) break;
        const QStringList ids = bench::bareIds(raw, st, {w.userId});
        if (ids.size() != kPending) state.SkipWithError("did not find the pending sales");
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    state.counters["payments"] = kPaidDocuments + kPending;
}

// The baseline: the plain statement that selects the pending documents with a confirmed payment.
void BM_BareSelectOfPendingDocumentsWithConfirmedPayments(benchmark::State& state) {
    runBare(state, "bare pending documents with confirmed payments",
            "SELECT DISTINCT i.id FROM invoices i JOIN job_payments p ON p.invoice_id = i.id "
            "WHERE i.user_id = ?1 AND i.status = 'pending' AND i.deleted_at IS NULL "
            "AND p.user_id = ?1 AND p.status = 'confirmed' AND p.deleted_at IS NULL");
}
BENCHMARK(BM_BareSelectOfPendingDocumentsWithConfirmedPayments)->Unit(benchmark::kMillisecond);

// The reconciler's own statement, bare: what its run costs beyond it is the closing.
void BM_BareSelectAsTheReconcilerReadsIt(benchmark::State& state) {
    runBare(state, "the reconciler's statement", InvoicesDao::pendingWithConfirmedPaymentsSql().toUtf8());
}
BENCHMARK(BM_BareSelectAsTheReconcilerReadsIt)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
