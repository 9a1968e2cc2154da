// The pickers that list every job of the user or of a client (the quick collection, the
// invoice job pickers, the e-mail document chooser) over 100k stored jobs with five used
// items each: the same statements' rows read bare, against JobRepo::listJobs and
// jobsForClient in the list form they now give, the same rows parsed whole (jobFromRow, as
// the pickers read them before), the invoice pickers' job maps built from either, the invoice
// job page's load (it keeps the listed records and builds a map only for a card or a pick),
// the quick invoice job step's and the e-mail chooser's lists, and the whole job read back at a
// pick. The reads run on the database worker, so every case is timed on the wall clock.
#include "bench_device.h"
#include "bench_job_seed.h"
#include "core/log.h"
#include "data/queries/jobs_dao.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/invoice_job_selection.h"
#include "features/invoices/quick_invoice_pages.h"
#include "features/jobs/job_repo.h"
#include "features/records/job_row.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace qw;

constexpr int kJobs = 100000;

struct World : bench::SignedInDevice {
    std::unique_ptr<JobRepo> repo;

    World() {
        repo = std::make_unique<JobRepo>(deps());
        writeRows([](SqlConnection& c, const QString& user) { bench::seedJobs(c, user, kJobs); });
    }

    // The statement listJobs runs (with the client's condition: jobsForClient's), read as bare
    // records on the same worker.
    std::vector<JobsTableData> readBare(bool ofClient = false) {
        QString sql = QStringLiteral("SELECT * FROM jobs WHERE user_id = ? AND deleted_at IS NULL");
        SqlParams p{SqlValue(userId)};
        if (ofClient) {
            sql += QStringLiteral(" AND client_id = ?");
            p.emplace_back("client-1");
        }
        return db->runBlocking([&sql, &p](SqlConnection& c) { return JobsTable::query(c, sql, p); });
    }
};

World& world() {
    log::setPrinting(false);
    static World* w = new World();  // kept to the end of the process: the stand-in serves every run
    return *w;
}

void BM_BareRead(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<JobsTableData> rows = w.readBare();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_BareReadOfClient(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<JobsTableData> rows = w.readBare(true);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_ListJobs(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->listJobs());
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_JobsForClient(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->jobsForClient(QStringLiteral("client-1")));
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The same rows parsed whole, as the pickers listed them before.
void BM_ListJobsWhole(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<JobsTableData> rows = bench::await(w.db->dao<JobsDao>().fetchForUser(w.userId));
        std::vector<Job> jobs;
        jobs.reserve(rows.size());
        for (const JobsTableData& r : rows) jobs.push_back(jobFromRow(r));
        benchmark::DoNotOptimize(jobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The invoice pickers turn every listed job into its map.
void BM_InvoicePickerMaps(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<Job> jobs = bench::await(w.repo->listJobs());
        std::vector<Json> maps;
        maps.reserve(jobs.size());
        for (const Job& j : jobs) maps.push_back(j.toMap());
        benchmark::DoNotOptimize(maps.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_InvoicePickerMapsWhole(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const std::vector<JobsTableData> rows = bench::await(w.db->dao<JobsDao>().fetchForUser(w.userId));
        std::vector<Json> maps;
        maps.reserve(rows.size());
        for (const JobsTableData& r : rows) maps.push_back(jobFromRow(r).toMap());
        benchmark::DoNotOptimize(maps.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The invoice job page's load: every listed job through the invoice gate, newest first.
void BM_InvoiceJobPage(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const auto offered = invoiceableJobs(bench::await(w.repo->listJobs()), {});
        benchmark::DoNotOptimize(offered.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The quick invoice's job step: every listed job through its open-job filter, newest first.
void BM_QuickInvoiceJobStep(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const auto offered = quickInvoiceJobs(bench::await(w.repo->listJobs()), {});
        benchmark::DoNotOptimize(offered.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The e-mail chooser in quote mode: the client's jobs through the invoice gate, as its entries.
void BM_EmailJobEntries(benchmark::State& state) {
    World& w = world();
    EmailDocSources sources;
    sources.jobs = *w.repo;
    sources.settings = [] { return InvoiceSettings{}; };
    Client client;
    client.id = QStringLiteral("client-1");
    for (auto _ : state) {
        const auto entries = bench::await(ClientEmailDocSelection::loadJobEntries(sources, client, {}));
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// What a pick adds: the picked job's parsed parts read back by id.
void BM_PickWholeJob(benchmark::State& state) {
    World& w = world();
    Json listed = bench::await(w.repo->listJobs()).at(kJobs / 2).toMap();
    for (auto _ : state) {
        const Json whole = bench::await(w.repo->wholeJobMap(listed));
        benchmark::DoNotOptimize(whole.size());
    }
}

}  // namespace

BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareReadOfClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobsForClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListJobsWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoicePickerMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoicePickerMapsWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoiceJobPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuickInvoiceJobStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmailJobEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PickWholeJob)->Unit(benchmark::kMicrosecond)->UseRealTime();
QW_BENCHMARK_MAIN_WITH_QT()
