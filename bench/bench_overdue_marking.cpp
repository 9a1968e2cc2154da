// The overdue run over 100k sent invoices of one user: the common run that
// finds nothing due, and a run that marks 1,000 invoices due yesterday and
// queues their updates (offline). Notifications are not shown here.
#include "bench_device.h"
#include "features/invoices/invoice_repo.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace qw;

constexpr int kInvoices = 100000;
constexpr int kDue = 1000;

struct World : bench::SignedInDevice {
    std::unique_ptr<InvoiceRepo> repo;

    World() {
        repo = std::make_unique<InvoiceRepo>(deps());
        repo->setOverdueNotifier({[]() -> QCoro::Task<void> { co_return; },
                                  [](NotificationType, QString, NotificationArgs) -> QCoro::Task<void> { co_return; }});
        db->executeBlocking(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, status, "
                           "document_type) SELECT 'd' || i, ?, printf('INV-%06d', i), '2030-01-01T00:00:00.000Z', "
                           "'2030-02-01T00:00:00.000Z', 'sent', 'invoice' FROM n"),
            {kInvoices, userId});
    }

    // The first kDue invoices due yesterday again, sent, nothing queued.
    void makeDue(bool due) {
        const QString when =
            due ? toUtcIso(Clock::now().addSeconds(-86400)) : QStringLiteral("2030-02-01T00:00:00.000Z");
        db->executeBlocking(QStringLiteral("UPDATE invoices SET status = 'sent', due_date = ? WHERE rowid <= ?"),
                            {when, kDue});
        db->executeBlocking(QStringLiteral("DELETE FROM sync_queue"));
    }
};

World& world() {
    static World* w = new World();  // kept to the end of the process
    return *w;
}

void BM_OverdueNothingDue(benchmark::State& state) {
    World& w = world();
    w.makeDue(false);
    for (auto _ : state) {
        const int marked = bench::await(w.repo->markOverdueInvoices());
        if (marked != 0) state.SkipWithError("marked invoices that are not due");
    }
    state.counters["invoices"] = kInvoices;
}
BENCHMARK(BM_OverdueNothingDue)->Unit(benchmark::kMillisecond);

void BM_OverdueMarksAThousandOffline(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.makeDue(true);
        state.ResumeTiming();
        const int marked = bench::await(w.repo->markOverdueInvoices());
        if (marked != kDue) state.SkipWithError("did not mark the due invoices");
    }
    state.counters["invoices"] = kInvoices;
    state.counters["marked"] = kDue;
}
BENCHMARK(BM_OverdueMarksAThousandOffline)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
