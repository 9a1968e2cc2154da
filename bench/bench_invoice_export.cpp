// The invoices' ZIP export of 200 and 1,000 documents with their real PDFs, written entry by
// entry to a temporary file that is removed after each run; peak memory is read after each
// size and must stay about flat while the archive grows.
#include "bench_gui_main.h"
#include "bench_support.h"
#include "features/documents/invoice_pdf.h"
#include "features/documents/local_pdf_cache.h"
#include "features/invoices/invoice_bulk_export.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace qw;

// The documents, cache and callbacks are built before the timing loop, so the measured time covers
// the export, the size reading and the file's removal.
void exportInvoicesZip(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<Invoice> documents;
    for (int i = 0; i < count; ++i) {
        Invoice d;
        d.id = QStringLiteral("inv-%1").arg(i);
        d.invoiceNo = QStringLiteral("INV-%1").arg(i, 5, 10, QLatin1Char('0'));
        d.clientName = QStringLiteral("Client %1").arg(i % 60);
        d.documentType = i % 10 == 0 ? QStringLiteral("credit_note") : QStringLiteral("invoice");
        d.status = QStringLiteral("sent");
        // The three lines come to 20, 40 and 60, which add up to the fixed total of 120 set below;
        // changing the count or price means changing that too.
        for (int l = 0; l < 3; ++l) {
            InvoiceLineItem line;
            line.description = QStringLiteral("Cylinder lock %1").arg(l);
            line.quantity = 1 + l;
            line.unitPrice = 20;
            line.amount = line.lineTotal = 20.0 * (1 + l);
            d.lineItems << line;
        }
        d.subtotal = d.total = 120;
        // Days stop at 28 so that each month has the date: i = 27 gives 28 April 2025.
        d.invoiceDate = Instant::local(2025, 1 + i % 12, 1 + i % 28, 10);
        d.createdAt = *d.invoiceDate;
        documents.push_back(d);
    }
    // Each call gets its own directory, so the 1,000 run finds no PDFs left by the 200 run. It is
    // declared before the cache and the callbacks that refer to it, and so outlives both.
    QTemporaryDir dir;
    LocalPdfCache cache(dir.path() + QStringLiteral("/pdfs"), [] { return std::optional<QString>("bench"); });
    InvoiceZipDeps deps;
    deps.settings = [] { return InvoiceSettings{}; };
    // Finishes at once and leaves the map as it is, so no card lookup is timed.
    deps.cardDetails = [](Json&, QString) -> QCoro::Task<void> { co_return; };
    deps.pdf = [&cache](Json map, InvoiceSettings settings) {
        InvoicePdfContext context;
        context.cache = &cache;
        context.currentLanguage = QStringLiteral("en");
        return InvoicePdf::buildDocument(std::move(map), std::move(settings), true, context);
    };
    qint64 zipBytes = 0;
    int failed = 0;
    for (auto _ : state) {
        const QString path = dir.path() + QStringLiteral("/export.zip");
        failed = bench::await(writeInvoiceZip(path, documents, {}, deps));
        // The size has to be read before the removal; a missing file would give 0.
        zipBytes = QFileInfo(path).size();
        QFile::remove(path);
    }
    state.counters["failed"] = failed;
    state.counters["zip_mib"] = double(zipBytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
// The smaller size is registered first because a process's peak never falls: after the 1,000 run,
// a reading for 200 would show the larger peak.
BENCHMARK(exportInvoicesZip)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT_GUI()
