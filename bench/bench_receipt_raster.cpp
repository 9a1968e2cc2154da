// A three-page 80 mm receipt from PDF bytes to the raster bands a 576-dot printer takes:
// rasterising (render, stack, area-average resize, threshold) and the band encoding apart.
#include "platform/printing/esc_pos.h"
#include "platform/printing/receipt_raster.h"

#include "platform/printing/receipt_pdf.h"

#include "bench_gui_main.h"
#include <benchmark/benchmark.h>

namespace {

using namespace qw;

QByteArray threePageReceipt() { return testing::makeReceiptPdf({QSizeF(80, 200), QSizeF(80, 200), QSizeF(80, 200)}); }

void BM_ReceiptRaster(benchmark::State& state) {
    const QByteArray pdf = threePageReceipt();
    int rows = 0;
    for (auto _ : state) {
        const auto bitmap = ReceiptRaster::render(pdf, 576);
        if (!bitmap) state.SkipWithError("the receipt did not rasterise");
        rows = bitmap ? bitmap->rows : 0;
        benchmark::DoNotOptimize(bitmap);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReceiptRaster)->Unit(benchmark::kMillisecond);

void BM_RasterBands(benchmark::State& state) {
    const auto bitmap = ReceiptRaster::render(threePageReceipt(), 576);
    if (!bitmap) {
        state.SkipWithError("the receipt did not rasterise");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(escPosRasterBands(*bitmap, PrinterProfile::defaults()));
}
BENCHMARK(BM_RasterBands)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT_GUI()
