// The revenue ledger over a large account: 50,000 jobs, 50,000 documents and
// 100,000 payments. Every report and dashboard load rebuilds it from the
// whole history, so this is the cost they live with.
#include "features/reports/ciro_defteri.h"

#include "bench_support.h"
#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qw;

struct Account {
    QList<LedgerJobRow> jobs;
    QList<LedgerDocumentRow> documents;
    QList<LedgerPaymentRow> payments;
};

QString dayText(int i) { return toUtcIso(Instant::utc(2020, 1, 1 + i % 2000, 9 + i % 8)); }

Account makeAccount(int jobs, int documents, int payments) {
    std::mt19937 rng(7);
    Account a;
    const QString statuses[] = {QStringLiteral("DONE"), QStringLiteral("PENDING"), QStringLiteral("ACTIVE")};
    for (int i = 0; i < jobs; ++i) {
        LedgerJobRow j;
        j.id = QStringLiteral("j%1").arg(i);
        j.status = statuses[i % 3];
        j.price = 50 + int(rng() % 400);
        j.taxAmount = j.price * 0.19;
        j.completedDate = dayText(i);
        j.paymentMethod = i % 2 ? QStringLiteral("cash") : QStringLiteral("card");
        j.clientId = QStringLiteral("c%1").arg(i % 5000);
        j.title = QStringLiteral("Lockout");
        a.jobs.append(std::move(j));
    }
    const QString types[] = {QStringLiteral("invoice"), QStringLiteral("receipt"), QStringLiteral("credit_note")};
    for (int i = 0; i < documents; ++i) {
        LedgerDocumentRow d;
        d.id = QStringLiteral("d%1").arg(i);
        d.documentType = types[i % 3];
        d.status = i % 4 ? QStringLiteral("paid") : QStringLiteral("sent");
        d.total = 20 + int(rng() % 500);
        d.taxAmount = d.total * 0.19;
        d.invoiceDate = dayText(i);
        if (d.documentType == u"invoice" && i % 2) d.jobId = QStringLiteral("j%1").arg(i % jobs);
        if (d.documentType == u"credit_note") {
            d.creditNoteOf = QStringLiteral("d%1").arg(i - 2);
            d.total = -d.total / 4;
            d.taxAmount = d.total * 0.19;
        }
        d.clientId = QStringLiteral("c%1").arg(i % 5000);
        a.documents.append(std::move(d));
    }
    for (int i = 0; i < payments; ++i) {
        LedgerPaymentRow p;
        if (i % 4)
            p.jobId = QStringLiteral("j%1").arg(rng() % jobs);
        else
            p.invoiceId = QStringLiteral("d%1").arg(rng() % documents);
        p.amount = 10 + int(rng() % 200);
        if (i % 7 == 0) p.tip = 5;
        p.method = i % 3 ? QStringLiteral("CARD") : QStringLiteral("cash");
        p.status = QStringLiteral("confirmed");
        p.createdAt = dayText(i);
        a.payments.append(std::move(p));
    }
    return a;
}

void BM_LedgerBuild(benchmark::State& state) {
    const Account a = makeAccount(50'000, 50'000, 100'000);
    const double rows = double(a.jobs.size() + a.documents.size() + a.payments.size());
    qsizetype entries = 0;
    for (auto _ : state) {
        CiroDefteri ledger = CiroDefteri::build(a.documents, a.jobs, a.payments, 2);
        entries = ledger.entries.size();
        benchmark::DoNotOptimize(ledger);
    }
    state.counters["rows_per_s"] = benchmark::Counter(rows * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["entries"] = double(entries);
    state.counters["peak_rss_mib"] = qw::bench::peakRssMiB();
}
BENCHMARK(BM_LedgerBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
