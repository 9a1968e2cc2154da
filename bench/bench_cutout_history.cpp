// The cut-out editor's history over a long session: 200 smart steps on a 1600 x 1600
// photo. Each step is kept as compressed alpha, so the peak memory stays near a few full
// images instead of growing by 10 MB per step. An undo re-bakes from the nearest kept
// checkpoint (every 16 steps, also compressed alpha), not from the starting mask. Both the
// memory and the undo are measured here.
#include "support/await_task.h"
#include "ui/photos/cutout_mask_canvas.h"

#include "bench_support.h"
#include "widget_bench_support.h"

#include <random>

namespace {

using namespace qw;

constexpr int kSide = 1600;
constexpr int kSteps = 200;

// A segmentation answer: one disc somewhere on the photo.
QByteArray discMask(std::mt19937& random) {
    std::uniform_int_distribution<int> centre(100, kSide - 100);
    std::uniform_int_distribution<int> radius(40, 400);
    const int cx = centre(random);
    const int cy = centre(random);
    const int r = radius(random);
    QByteArray mask(kSide * kSide, '\0');
    for (int y = std::max(0, cy - r); y < std::min(kSide, cy + r); ++y)
        for (int x = std::max(0, cx - r); x < std::min(kSide, cx + r); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) mask[y * kSide + x] = static_cast<char>(255);
    return mask;
}

void BM_TwoHundredSmartStepsThenUndo(benchmark::State& state) {
    const double rssBefore = bench::peakRssMiB();
    auto canvas = test::await(
        CutoutMaskCanvas::create(CutoutResult{kSide, kSide, QByteArray(kSide * kSide * 4, '\x7f'), std::nullopt}));
    std::mt19937 random(5);
    for (int i = 0; i < kSteps; ++i)
        test::await(canvas->applySmartMask(i % 3 == 0 ? EraserBrush::erase : EraserBrush::restore, discMask(random),
                                           std::nullopt, 0));
    qint64 historyBytes = 0;
    for (const MaskStroke& step : canvas->strokes()) historyBytes += step.maskImage.size();
    state.counters["checkpoints"] = double(canvas->checkpointCountsForTest().size());
    const double rssAfterSteps = bench::peakRssMiB();
    for (auto _ : state) {
        canvas->undo();  // re-bakes the steps after the last checkpoint at 192
        state.PauseTiming();
        canvas->redo();
        state.ResumeTiming();
    }
    state.counters["steps"] = kSteps;
    state.counters["history_kib"] = double(historyBytes) / 1024.0;
    state.counters["peak_rss_before_mib"] = rssBefore;
    state.counters["peak_rss_after_steps_mib"] = rssAfterSteps;
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(BM_TwoHundredSmartStepsThenUndo)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qw::bench::runWidgetBenchmarks(argc, argv);
    return 0;
}
