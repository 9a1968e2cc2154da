// A 12-megapixel receipt photo (4000 x 3000, JPEG) made ready for the receipt scan: decoded
// upright, reduced to 2048 on its long side, its colours adjusted and encoded as JPEG 85.
#include "features/expenses/receipt_scan_flow.h"

#include "support/photo_bytes.h"

#include "bench_gui_main.h"
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace qw;

QByteArray twelveMegapixelPhoto() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(qRgb(236, 232, 222));
    QPainter p(&image);
    // Lines of "text" and a little noise so that the JPEG is not trivially small.
    for (int y = 100; y < 2900; y += 60)
        for (int x = 200; x < 3800; x += 37) p.fillRect(x, y, 24, 18, qRgb((x * 7) % 90, (y * 3) % 80, 60));
    p.end();
    return test::encodeImage(image, "JPEG", 92);
}

void BM_NormalizeScanImage(benchmark::State& state) {
    const QByteArray photo = twelveMegapixelPhoto();
    qint64 out = 0;
    for (auto _ : state) {
        const QByteArray ready = normalizeScanImage(photo);
        if (ready == photo) state.SkipWithError("the photo was not normalised");
        out = ready.size();
        benchmark::DoNotOptimize(ready);
    }
    state.counters["in_kb"] = double(photo.size()) / 1024;
    state.counters["out_kb"] = double(out) / 1024;
}
BENCHMARK(BM_NormalizeScanImage)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT_GUI()
