// Opening a 200-page PDF in the preview: the time until the first page is on screen, and the
// process's peak resident memory once the list has been scrolled from top to bottom. Pages
// are rendered when they are shown and only the last few are kept, so neither should grow
// with the length of the document.
#include "bench_support.h"
#include "support/sample_pdf.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/pdf_preview_screen.h"
#include "ui/zoomable_viewer.h"
#include "widget_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

namespace {

using namespace qw;

void BM_PdfPreviewFirstPage(benchmark::State& state) {
    const int pages = int(state.range(0));
    const QByteArray pdf = test::samplePdf(pages, 30);
    const double rssBefore = bench::peakRssMiB();
    int rendered = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PdfPreviewScreen screen(pdf, QStringLiteral("report.pdf"), PdfPreviewOptions{});
        screen.resize(900, 1000);
        screen.show();
        ZoomableViewer* first = screen.viewers().first();
        while (first->image().isNull()) QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Scroll through every page: the peak below covers the whole document being seen.
        state.PauseTiming();
        QScrollBar* bar = screen.pageList()->verticalScrollBar();
        for (int y = 0; y <= bar->maximum(); y += 600) {
            bar->setValue(y);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        rendered = screen.renderedPages();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["pages_kept_at_end"] = rendered;
    state.counters["peak_rss_before_mib"] = rssBefore;
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(BM_PdfPreviewFirstPage)->Arg(200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qw::bench::runWidgetBenchmarks(argc, argv);
    return 0;
}
