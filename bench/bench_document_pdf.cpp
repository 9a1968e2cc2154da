// Rendering a receipt on the roll: one with three lines and one with 200
// (the roll grows, never breaks); an A4 invoice of one page (5 lines) and one
// of 200 lines (eight pages), with its payment rows read from a database. The fonts are read once per process, so
// the first rendering pays for them and the measured ones read no font file
// (font_files_read stays at the first rendering's count); peak memory is the
// process's after the runs.
#include "bench_support.h"
#include "data/app_database.h"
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

// The first rendering reads the fonts; the measured ones must not.
template <class Render> void measureRenders(benchmark::State& state, const PdfFontService& fonts, Render render) {
    bench::await(render());
    const int readsBefore = fonts.filesRead();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = bench::await(render());
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_kib"] = double(bytes) / 1024.0;
    state.counters["font_files_read_while_measured"] = fonts.filesRead() - readsBefore;
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}

void renderReceipt(benchmark::State& state) {
    static PdfFontService fonts;
    InvoicePdfContext context;
    context.fonts = &fonts;
    context.currentLanguage = "en";
    InvoiceSettings settings;
    settings.companyName = "Hartley Locks";
    const Json document = receiptWith(int(state.range(0)));
    measureRenders(state, fonts, [&] { return InvoicePdf::buildReceipt(document, settings, true, context); });
}
BENCHMARK(renderReceipt)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);

void renderA4Invoice(benchmark::State& state) {
    static PdfFontService fonts;
    QTemporaryDir dir;
    AppDatabase db(AppDatabaseOptions{dir.path() + "/local"});
    db.executeBlocking("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
                       "VALUES ('p1', 'u1', 'j1', 20, 'EUR', 'card', 'confirmed')");
    InvoicePdfContext context;
    context.fonts = &fonts;
    context.database = &db;
    context.currentLanguage = "en";
    context.dateFormat = "dd/MM/yyyy";
    InvoiceSettings settings;
    settings.companyName = "Hartley Locks";
    settings.bankAccountNumber = "DE02 1203 0000 0000 2020 51";
    settings.termsAndConditions = "Payment within 14 days of the invoice date.";
    Json document = receiptWith(int(state.range(0)));
    document["document_type"] = "invoice";
    document["status"] = "sent";
    document["user_id"] = "u1";
    document["job_id"] = "j1";
    document["client_name"] = "Ann Lee";
    measureRenders(state, fonts, [&] { return InvoicePdf::buildDocument(document, settings, true, context); });
}
BENCHMARK(renderA4Invoice)->Arg(5)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT_GUI()
