// The photo cut-out on one 1600 x 1200 photo: each pre- and post-processing step beside a
// plain loop over the same data (the floor that memory traffic sets), and one whole cut
// through ONNX Runtime with the tiny stand-in subject model the test build makes.
#include "platform/cutout/masaustu_kesim.h"

#include "bench_support.h"

#include <QBuffer>
#include <QFile>

#include <random>

namespace {

using namespace qw;

// Times the pixel work around the subject model, each step paired with a bare loop over the same
// input, then a complete cut from PNG bytes to mask. The inputs are random but come from fixed
// seeds and are built once per process, so paired benchmarks read identical data. The mask
// benchmarks take the sigmoid step's result as input and prepare it before timing starts. The
// complete cut runs only if the ONNX Runtime library and the tiny model file exist.
constexpr int kW = 1600;
constexpr int kH = 1200;
constexpr int kSide = 1024;

const QByteArray& photoRgba() {
    static const QByteArray rgba = [] {
        // 1600 x 1200 x 4 = 7,680,000 bytes, left uninitialised because the loop below writes each
        // one.
        QByteArray bytes(kW * kH * 4, Qt::Uninitialized);
        std::mt19937 random(7);
        for (char& b : bytes) b = static_cast<char>(random() & 0xff);
        return bytes;
    }();
    return rgba;
}

const std::vector<float>& modelOutput() {
    static const std::vector<float> values = [] {
        std::vector<float> v(static_cast<std::size_t>(kSide) * kSide);
        std::mt19937 random(11);
        // A spread of 4 around 0 gives both clear and doubtful pixels: a plain sigmoid turns -4
        // into about 0.018, 0 into 0.5 and 4 into about 0.982.
        std::normal_distribution<float> logits(0.0f, 4.0f);
        for (float& x : v) x = logits(random);
        return v;
    }();
    return values;
}

const uchar* rgbaBits() { return reinterpret_cast<const uchar*>(photoRgba().constData()); }

void BM_ResizeAndNormalise(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(subjectModelInput(rgbaBits(), kW, kH));
}
BENCHMARK(BM_ResizeAndNormalise)->Unit(benchmark::kMillisecond);

// Nearest pixel and one division per value: the same reads and writes, no interpolation.
void BM_ResizeAndNormalisePlainLoop(benchmark::State& state) {
    const uchar* src = rgbaBits();
    for (auto _ : state) {
        std::vector<float> out(static_cast<std::size_t>(kSide) * kSide * 3);
        const std::size_t plane = static_cast<std::size_t>(kSide) * kSide;
        for (int y = 0; y < kSide; ++y) {
            // Multiplying before dividing keeps the scale in integers: y = 512 reads row 600, and
            // the last, y = 1023, reads row 1198, inside the photo's 0 to 1199.
            const uchar* row = src + static_cast<std::size_t>(y * kH / kSide) * kW * 4;
            for (int x = 0; x < kSide; ++x) {
                const uchar* p = row + static_cast<std::size_t>(x * kW / kSide) * 4;
                const std::size_t i = static_cast<std::size_t>(y) * kSide + x;
                out[i] = p[0] / 255.0f;
                // The output is planar, with all red values first, then green, then blue, while
                // the photo interleaves its channels. Alpha is not read.
                out[plane + i] = p[1] / 255.0f;
                out[2 * plane + i] = p[2] / 255.0f;
            }
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ResizeAndNormalisePlainLoop)->Unit(benchmark::kMillisecond);

void BM_Sigmoid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(normalisedSigmoid(modelOutput().data(), kSide, kSide));
}
BENCHMARK(BM_Sigmoid)->Unit(benchmark::kMillisecond);

void BM_SigmoidPlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<float> out(modelOutput().size());
        // One multiplication replaces the exponential, so what remains is mostly reading and
        // writing the floats.
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = modelOutput()[i] * 0.5f;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SigmoidPlainLoop)->Unit(benchmark::kMillisecond);

void BM_MaskResample(benchmark::State& state) {
    const std::vector<float> mask = normalisedSigmoid(modelOutput().data(), kSide, kSide);
    for (auto _ : state) benchmark::DoNotOptimize(resizeMaskToAlpha(mask.data(), kSide, kSide, kW, kH));
}
BENCHMARK(BM_MaskResample)->Unit(benchmark::kMillisecond);

void BM_MaskResamplePlainLoop(benchmark::State& state) {
    const std::vector<float> mask = normalisedSigmoid(modelOutput().data(), kSide, kSide);
    for (auto _ : state) {
        QByteArray out(kW * kH, Qt::Uninitialized);
        // The last row, y = 1199, maps to mask row 1023 and x = 1599 to column 1023, so the reads
        // stay inside the mask.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                out[y * kW + x] = static_cast<char>(
                    mask[static_cast<std::size_t>(y * kSide / kH) * kSide + static_cast<std::size_t>(x * kSide / kW)] *
                    255.0f);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MaskResamplePlainLoop)->Unit(benchmark::kMillisecond);

void BM_WholeCutTinyModel(benchmark::State& state) {
    const CutoutPaths paths{onnxRuntimeLibraryPath(), QStringLiteral(QW_TINY_CUTOUT_ASSETS)};
    if (!QFile::exists(paths.library) ||
        !QFile::exists(modelAssetPath(paths.assetsRoot, MasaustuKesim::kSubjectModel))) {
        state.SkipWithError("ONNX Runtime or the tiny models are missing (tools/install-deps.sh, build the tests)");
        return;
    }
    // QImage wraps these bytes without copying them, so they must outlive photo; the static array
    // does.
    QImage photo(reinterpret_cast<const uchar*>(photoRgba().constData()), kW, kH, QImage::Format_RGBA8888);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // Encoded once, outside the timed loop. Noise hardly compresses, so the PNG stays close to the
    // size of the raw pixels.
    photo.save(&png, "PNG");
    MasaustuKesim engine(paths);
    for (auto _ : state) {
        const auto cut = engine.cut(png.data(), 1600);
        if (!cut || !cut->mask) state.SkipWithError("the cut gave no mask");
        benchmark::DoNotOptimize(cut);
    }
}
BENCHMARK(BM_WholeCutTinyModel)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
