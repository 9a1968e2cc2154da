// The duplicate job invoices look-up over 100k invoices of one user, read
// through the access object like the sync questions do after every wake-up:
// with a few hundred jobs that have two invoices (arg 1), and with none (arg 0),
// the usual case, which must stay well under 20 ms.
#include "bench_support.h"
#include "data/app_database.h"
#include "data/queries/invoices_dao.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

using namespace qw;

constexpr int kRows = 100000;

using qw::bench::await;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    explicit Fixture(bool withDuplicates) {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([withDuplicates](SqlConnection& c) {
            std::mt19937 rng(7);
            char id[64], no[64], job[64];
            c.executeScript(QStringLiteral("BEGIN"));
            const QString sql = QStringLiteral(
                "INSERT INTO invoices (id, user_id, invoice_no, job_id, invoice_date, due_date, status, document_type, "
                "internal_notes, created_at) VALUES (?, ?, ?, ?, '2026-01-01', '2026-01-15', ?, ?, ?, ?)");
            for (int i = 0; i < kRows; ++i) {
                std::snprintf(id, sizeof id, "inv-%06d", i);
                std::snprintf(no, sizeof no, "INV-%06d", i);
                // Every 200th job gets a second invoice; a tenth have no job; some are receipts or cancelled.
                const int jobNo = withDuplicates && i % 200 == 1 ? i - 1 : i;
                std::snprintf(job, sizeof job, "job-%06d", jobNo);
                const unsigned r = rng() % 20;
                SqlParams p{QString::fromLatin1(id),
                            QStringLiteral("user-1"),
                            QString::fromLatin1(no),
                            r == 0 ? SqlValue() : SqlValue(QString::fromLatin1(job)),
                            r == 1 ? QStringLiteral("cancelled") : QStringLiteral("sent"),
                            r == 2 ? QStringLiteral("receipt") : QStringLiteral("invoice"),
                            r == 3 ? SqlValue(QStringLiteral("__pos__")) : SqlValue(),
                            QStringLiteral("2026-01-01T10:%1:00.000Z").arg(i % 60, 2, 10, QLatin1Char('0'))};
                c.execute(sql, p);
            }
            c.executeScript(QStringLiteral("COMMIT"));
            return 0;
        });
    }
};

Fixture& fixture(bool withDuplicates) {
    if (withDuplicates) {
        static Fixture f(true);
        return f;
    }
    static Fixture f(false);
    return f;
}

// duplicates: a few hundred jobs with two invoices (1) or none (0).
// written: a row is written before every call (1), as after a sync, so the
// look-up reads the index again; or nothing changes between calls (0), as
// on a plain wake-up, and the previous answer stands.
void BM_DuplicateJobInvoices(benchmark::State& state) {
    AppDatabase& db = *fixture(state.range(0) != 0).db;
    InvoicesDao& dao = db.dao<InvoicesDao>();
    const bool written = state.range(1) != 0;
    size_t groups = 0;
    int touch = 0;
    for (auto _ : state) {
        if (written) {
            state.PauseTiming();
            db.executeBlocking(QStringLiteral("UPDATE invoices SET notes = ? WHERE id = 'inv-000007'"),
                               {QString::number(++touch)});
            state.ResumeTiming();
        }
        const auto result = await(dao.duplicateJobInvoices(QStringLiteral("user-1")));
        groups = result.size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = double(groups);
}
BENCHMARK(BM_DuplicateJobInvoices)
    ->ArgNames({"duplicates", "written"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
