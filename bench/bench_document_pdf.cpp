// Rendering a receipt on the roll: one with three lines and one with 200
// (the roll grows, never breaks). The fonts are read once per process, so
// the first rendering pays for them and the measured ones read no font file
// (font_files_read stays at the first rendering's count); peak memory is the
// process's after the runs.
#include "bench_support.h"
#include "features/documents/invoice_pdf.h"
#include "features/documents/local_pdf_cache.h"
#include "features/documents/pdf_fonts.h"

#include "bench_gui_main.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace qw;

Json receiptWith(int lines) {
    Json d = Json::object();
    d["document_type"] = "receipt";
    d["invoice_no"] = "RCP-0042";
    d["status"] = "paid";
    d["invoice_date"] = "2026-03-05T14:07:00";
    d["payment_method"] = "card";
    Json items = Json::array();
    double total = 0;
    for (int i = 0; i < lines; ++i) {
        const double price = 4.5 + i % 7;
        items.push_back(Json{{"id", "item-" + std::to_string(i)},
                             {"description", "Key blank HU66 no. " + std::to_string(i)},
                             {"quantity", 1 + i % 3},
                             {"unit_price", price},
                             {"line_total", price * (1 + i % 3)},
                             {"tax_rate", i % 2 ? 20.0 : 7.0}});
        total += price * (1 + i % 3);
    }
    d["line_items"] = items;
    d["subtotal"] = total;
    d["total"] = total;
    return d;
}

void renderReceipt(benchmark::State& state) {
    static PdfFontService fonts;
    InvoicePdfContext context;
    context.fonts = &fonts;
    context.currentLanguage = "en";
    InvoiceSettings settings;
    settings.companyName = "Hartley Locks";
    const Json document = receiptWith(int(state.range(0)));
    bench::await(InvoicePdf::buildReceipt(document, settings, true, context));  // the fonts come in here
    const int readsBefore = fonts.filesRead();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = bench::await(InvoicePdf::buildReceipt(document, settings, true, context));
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_kib"] = double(bytes) / 1024.0;
    state.counters["font_files_read_while_measured"] = fonts.filesRead() - readsBefore;
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(renderReceipt)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT_GUI()
