/*
 * Cuts the subject out of a photo with one model, and builds masks from chosen points with an
 * encoder and decoder pair. cut() comes first: it decodes and shrinks the photo, keeps the pixels
 * and size, and tries to compute an alpha mask. loadSam() then encodes the kept pixels into an
 * embedding, and samSegment() combines that embedding with points to pick one mask. A new cut
 * discards the embedding, so loadSam() has to run again before further points are accepted.
 * Sessions are created on demand; the subject session is released after each cut, while the pair
 * stays until releaseAll() or a replacement.
 */
#include "platform/cutout/masaustu_kesim.h"

#include "core/log.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qw {

namespace {
// Side of the square input for the subject model, and also the length of the longer side for the
// SAM encoder.
constexpr int kModelSide = 1024;
constexpr int kAllocationLimitMb = 256;
// Number of masks, and of scores, that samSegment() requires from one decoder run.
constexpr int kMaskCount = 4;

// Halves move away from zero, so 2.5 becomes 3.
int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// NaN is tested first because lround() has no defined result for it. Clamping follows rounding:
// 254.6 gives 255 and -3 gives 0.
uint8_t toByte(double v) {
    if (!(v == v)) return 0;  // NaN
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Two neighbouring source indices and the weight of the second; at the far edge both indices are
// the same.
struct Tap {
    int i0;
    int i1;
    double t;
};

// Source taps for each destination index when destination i samples source i * src / dst.
std::vector<Tap> cornerTaps(int src, int dst) {
    std::vector<Tap> taps(static_cast<std::size_t>(dst));
    for (int i = 0; i < dst; ++i) {
        // With src 4 and dst 8, i = 3 samples 1.5: indices 1 and 2, weight 0.5. For i = 7 the
        // position is 3.5 and both indices are held at 3, so the weight no longer matters.
        const double s = static_cast<double>(i) * src / dst;
        const int i0 = std::min(static_cast<int>(std::floor(s)), src - 1);
        taps[static_cast<std::size_t>(i)] = {i0, std::min(i0 + 1, src - 1), s - i0};
    }
    return taps;
}

// Source taps for pixel centres aligned, edges clamped.
std::vector<Tap> centreTaps(int src, int dst) {
    std::vector<Tap> taps(static_cast<std::size_t>(dst));
    for (int i = 0; i < dst; ++i) {
        // With src 4 and dst 8, i = 1 samples 0.25 and i = 7 samples 3.25. For i = 0 the formula
        // gives -0.25, which max() lifts to 0; otherwise floor() would produce index -1.
        const double s = std::max(0.0, static_cast<double>(src) / dst * (i + 0.5) - 0.5);
        const int i0 = std::min(static_cast<int>(std::floor(s)), src - 1);
        taps[static_cast<std::size_t>(i)] = {i0, std::min(i0 + 1, src - 1), s - i0};
    }
    return taps;
}

// A point's pixel on one axis: truncated toward zero, clamped into the photo.
int pixelOf(double v, int size) {
    // For size 100, 99.7 and 100 both give 99, and -3 gives 0. The clamp precedes the cast, so
    // infinite values stay in range as well.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(std::trunc(v), 0.0, static_cast<double>(size - 1)));
}
}  // namespace

// Returns a null image for unreadable or oversized input. The reader applies the orientation
// stored in the photo, so width and height are those of the upright picture.
QImage decodeUprightPhoto(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Still bounds memory for formats whose header does not reveal a size, where the pixel check
    // below is skipped.
    reader.setAllocationLimit(kAllocationLimitMb);
    // A header may claim any size: refuse before the decoder makes a buffer for it.
    const QSize size = reader.size();
    // Widened to 64 bits before multiplying, since two large int sides could overflow.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPhotoPixels) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

// Only shrinks, never enlarges, and keeps the aspect ratio: 3000x4000 with a limit of 1600 becomes
// 1200x1600. The result has four bytes per pixel, so its rows need no padding.
QImage fitPhoto(const QImage& photo, int maxSide) {
    const int w = photo.width();
    const int h = photo.height();
    QImage fitted = photo;
    if (std::max(w, h) > maxSide) {
        const QSize target = w < h ? QSize(roundHalfAway(static_cast<double>(maxSide) * w / h), maxSide)
                                   : QSize(maxSide, roundHalfAway(static_cast<double>(maxSide) * h / w));
        // A very thin photo could round to zero: 10000x2 at 1600 gives a height of 0.32, rounded
        // to 0 and raised to 1 here.
        fitted = photo.scaled(target.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return fitted.convertToFormat(QImage::Format_RGBA8888);
}

// Expects rows packed at w * 4 bytes and returns interleaved RGB, leaving the alpha out. Each
// value is blended along x in two rows, then along y between them.
std::vector<uint8_t> resizeRgbBilinear(const uchar* rgba, int w, int h, int dw, int dh) {
    std::vector<uint8_t> out(static_cast<std::size_t>(dw) * dh * 3);
    const std::vector<Tap> xs = cornerTaps(w, dw);
    const std::vector<Tap> ys = cornerTaps(h, dh);
    uint8_t* dst = out.data();
    for (int y = 0; y < dh; ++y) {
        const Tap ty = ys[static_cast<std::size_t>(y)];
        const uchar* row0 = rgba + static_cast<std::size_t>(ty.i0) * w * 4;
        const uchar* row1 = rgba + static_cast<std::size_t>(ty.i1) * w * 4;
        for (int x = 0; x < dw; ++x) {
            const Tap tx = xs[static_cast<std::size_t>(x)];
            const uchar* a = row0 + tx.i0 * 4;
            const uchar* b = row0 + tx.i1 * 4;
            const uchar* c = row1 + tx.i0 * 4;
            const uchar* d = row1 + tx.i1 * 4;
            for (int ch = 0; ch < 3; ++ch) {
                const double top = a[ch] * (1 - tx.t) + b[ch] * tx.t;
                const double bottom = c[ch] * (1 - tx.t) + d[ch] * tx.t;
                *dst++ = toByte(top * (1 - ty.t) + bottom * ty.t);
            }
        }
    }
    return out;
}

// Stretches the photo to a square without keeping its ratio; resizeMaskToAlpha() later undoes that
// by stretching the mask back to the photo's size.
std::vector<float> subjectModelInput(const uchar* rgba, int w, int h) {
    // Computed once for the 256 possible bytes of each channel, which spares about three million
    // divisions per photo. Red 255 becomes (1 - 0.485) / 0.229, about 2.249.
    static const std::array<std::array<float, 256>, 3> table = [] {
        constexpr std::array<double, 3> mean{0.485, 0.456, 0.406};
        constexpr std::array<double, 3> stddev{0.229, 0.224, 0.225};
        std::array<std::array<float, 256>, 3> t{};
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t v = 0; v < 256; ++v)
                t[c][v] = static_cast<float>((static_cast<double>(v) / 255.0 - mean[c]) / stddev[c]);
        return t;
    }();
    const std::vector<uint8_t> rgb = resizeRgbBilinear(rgba, w, h, kModelSide, kModelSide);
    constexpr std::size_t plane = static_cast<std::size_t>(kModelSide) * kModelSide;
    std::vector<float> input(plane * 3);
    for (std::size_t i = 0; i < plane; ++i) {
        // The layout changes from interleaved to planar, with all red first, then green, then
        // blue, to match the shape {1, 3, side, side}.
        input[i] = table[0][rgb[i * 3]];
        input[plane + i] = table[1][rgb[i * 3 + 1]];
        input[2 * plane + i] = table[2][rgb[i * 3 + 2]];
    }
    return input;
}

std::vector<float> normalisedSigmoid(const float* values, int mw, int mh) {
    const std::size_t count = static_cast<std::size_t>(mw) * mh;
    std::vector<float> mask(count);
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < count; ++i) {
        const auto s = static_cast<float>(1.0 / (std::exp(-static_cast<double>(values[i])) + 1.0));
        mask[i] = s;
        // NaN is kept out of the range but stays in the mask; toByte() later writes it as 0.
        if (s == s) {
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
    }
    // An empty result marks a flat map, which would otherwise be divided by nearly zero. The
    // negated test also catches input that is all NaN, where hi - lo is minus infinity.
    if (!(hi - lo >= 0.000001f)) return {};
    const float range = hi - lo;
    for (float& v : mask) v = (v - lo) / range;
    return mask;
}

QByteArray resizeMaskToAlpha(const float* mask, int sw, int sh, int dw, int dh) {
    // May stay uninitialised because the loops below write each byte exactly once.
    QByteArray out(static_cast<qsizetype>(dw) * dh, Qt::Uninitialized);
    const std::vector<Tap> xs = centreTaps(sw, dw);
    const std::vector<Tap> ys = centreTaps(sh, dh);
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    for (int y = 0; y < dh; ++y) {
        const Tap ty = ys[static_cast<std::size_t>(y)];
        const float* row0 = mask + static_cast<std::size_t>(ty.i0) * sw;
        const float* row1 = mask + static_cast<std::size_t>(ty.i1) * sw;
        for (int x = 0; x < dw; ++x) {
            const Tap tx = xs[static_cast<std::size_t>(x)];
            const double top = row0[tx.i0] * (1 - tx.t) + row0[tx.i1] * tx.t;
            const double bottom = row1[tx.i0] * (1 - tx.t) + row1[tx.i1] * tx.t;
            *dst++ = toByte((top * (1 - ty.t) + bottom * ty.t) * 255.0);
        }
    }
    return out;
}

MasaustuKesim::MasaustuKesim(CutoutPaths paths) : paths_(std::move(paths)) {}

MasaustuKesim::~MasaustuKesim() = default;

// Loaded on first use. If loading throws, binding_ remains empty and the next call tries again.
OrtBinding& MasaustuKesim::binding() {
    if (!binding_) binding_ = OrtBinding::load(paths_.library);
    return *binding_;
}

// Checks only that the library loads and the model files exist; no session is created, so a
// damaged model still counts as present. The point masks need both SAM files.
QMap<QString, bool> MasaustuKesim::status() {
    try {
        binding();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[MasaustuKesim] ONNX Runtime acilamadi: ") + errorText(error));
        return {{QStringLiteral("kesim"), false}, {QStringLiteral("sam"), false}};
    }
    const bool kesim = QFileInfo::exists(asset(kSubjectModel));
    const bool sam = QFileInfo::exists(asset(kSamEncoder)) && QFileInfo::exists(asset(kSamDecoder));
    return {{QStringLiteral("kesim"), kesim}, {QStringLiteral("sam"), sam}};
}

// The reference is valid only until the session is released by a cut, by the idle timer or by
// releaseAll().
OrtModelSession& MasaustuKesim::birefnetSession() {
    if (!birefnet_) birefnet_ = OrtModelSession::create(binding(), asset(kSubjectModel), !birefnetGpuOff_);
    return *birefnet_;
}

void MasaustuKesim::releaseBirefnet() {
    // The timer goes as well, so an old countdown cannot drop a session created later.
    idleTimer_.reset();
    birefnet_.reset();
}

// Arming again replaces the timer and restarts the count. The timer belongs to the calling thread,
// which needs a running event loop for it to fire.
void MasaustuKesim::armIdleRelease(std::chrono::milliseconds idle) {
    idleTimer_ = std::make_unique<QTimer>();
    idleTimer_->setSingleShot(true);
    // Only the session goes here: the timer cannot delete itself while it fires.
    QObject::connect(idleTimer_.get(), &QTimer::timeout, idleTimer_.get(), [this] { birefnet_.reset(); });
    idleTimer_->start(idle);
}

// Gives no value only when there is no usable photo; a model failure still returns the pixels,
// without a mask. On those early exits the previously stored photo and embedding are left as they
// were.
std::optional<CutOutcome> MasaustuKesim::cut(const QByteArray& encoded, int maxSide) {
    const QImage decoded = decodeUprightPhoto(encoded);
    if (decoded.isNull()) return std::nullopt;
    const QImage photo = fitPhoto(decoded, maxSide);
    const int w = photo.width();
    const int h = photo.height();
    // The code below treats the pixels as one block of w * h * 4 bytes, so padded rows must not
    // pass.
    if (w <= 0 || h <= 0 || photo.sizeInBytes() != static_cast<qsizetype>(w) * h * 4) return std::nullopt;

    // A deep copy, as the QImage ends with this call while loadSam() needs the pixels later.
    rgba_ = QByteArray(reinterpret_cast<const char*>(photo.constBits()), photo.sizeInBytes());
    width_ = w;
    height_ = h;
    // The embedding describes the previous photo. Without this, samSegment() would answer new
    // points with the old picture.
    embedding_.clear();
    embeddingShape_.clear();

    CutOutcome outcome{w, h, rgba_, std::nullopt};
    QElapsedTimer watch;
    watch.start();
    try {
        outcome.mask = birefnetMask(reinterpret_cast<const uchar*>(rgba_.constData()), w, h);
        debugLog(QStringLiteral("[MasaustuKesim] olcum: ilk kesim %1 ms (%2x%3)").arg(watch.elapsed()).arg(w).arg(h));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[MasaustuKesim] BiRefNet: ") + errorText(error));
    }
    return outcome;
}

QByteArray MasaustuKesim::birefnetMask(const uchar* rgba, int w, int h) {
    // Frees the session on every way out, exceptions included, so a warmed-up session serves a
    // single cut.
    const auto release = qScopeGuard([this] { releaseBirefnet(); });
    std::vector<OrtTensor> inputs(1);
    inputs[0].shape = {1, 3, kModelSide, kModelSide};
    inputs[0].data = subjectModelInput(rgba, w, h);
    const OrtOutput output =
        runWithGpuFallback<OrtOutput>([this]() -> OrtModelSession& { return birefnetSession(); },
                                      [this] { releaseBirefnet(); }, [this] { disableBirefnetGpu(); },
                                      [&](OrtModelSession& session) {
                                          // Names are read from the session handed in rather than
                                          // one remembered from earlier, while the prepared pixel
                                          // data can be used again.
                                          inputs[0].name = session.inputNames().value(0);
                                          const QString out = session.outputNames().value(0);
                                          return session.run(inputs, {out}).at(out);
                                      });
    if (output.shape.size() < 2) throw OrtHatasi(QStringLiteral("model output has fewer than two dimensions"));
    // Height and width are the last two dimensions, whatever comes before them: {1, 1, 1024, 1024}
    // and {1024, 1024} read alike.
    const auto mh = static_cast<int>(output.shape[output.shape.size() - 2]);
    const auto mw = static_cast<int>(output.shape[output.shape.size() - 1]);
    // Must precede the sigmoid, which reads mw * mh values through a bare pointer.
    if (mh <= 0 || mw <= 0 || output.data.size() < static_cast<std::size_t>(mw) * mh)
        throw OrtHatasi(QStringLiteral("model output is smaller than its dimensions"));
    const std::vector<float> mask = normalisedSigmoid(output.data.data(), mw, mh);
    // A flat map means that no subject stood out, so the whole photo becomes transparent.
    if (mask.empty()) return QByteArray(static_cast<qsizetype>(w) * h, '\0');
    return resizeMaskToAlpha(mask.data(), mw, mh, w, h);
}

OrtModelSession& MasaustuKesim::samEncoderSession() {
    if (!samEncoder_) samEncoder_ = OrtModelSession::create(binding(), asset(kSamEncoder), !samGpuOff_);
    return *samEncoder_;
}

// Returns false only when no photo is stored; library, session and model failures leave as
// exceptions.
bool MasaustuKesim::loadSam() {
    if (rgba_.isEmpty()) return false;
    binding();
    QElapsedTimer watch;
    watch.start();
    // Created ahead of the run so that loading and encoding can be timed separately.
    samEncoderSession();
    if (!samDecoder_) samDecoder_ = OrtModelSession::create(binding(), asset(kSamDecoder), false);
    const qint64 loadMs = watch.elapsed();

    // Maps photo pixels to encoder pixels and is used again for the points. A 1600x1200 photo
    // gives 0.64 and an input of 1024x768; a smaller photo is enlarged.
    scale_ = static_cast<double>(kModelSide) / std::max(width_, height_);
    const int sw = std::max(1, roundHalfAway(width_ * scale_));
    const int sh = std::max(1, roundHalfAway(height_ * scale_));
    const std::vector<uint8_t> rgb =
        resizeRgbBilinear(reinterpret_cast<const uchar*>(rgba_.constData()), width_, height_, sw, sh);
    // Unlike the subject model's input, this one is interleaved, height first, with plain values
    // from 0 to 255.
    const std::vector<OrtTensor> inputs{
        {QStringLiteral("input_image"), {sh, sw, 3}, std::vector<float>(rgb.begin(), rgb.end())}};
    const QString embeddingName = QStringLiteral("image_embeddings");
    bool gpu = false;
    OrtOutput output = runWithGpuFallback<OrtOutput>([this]() -> OrtModelSession& { return samEncoderSession(); },
                                                     [this] { samEncoder_.reset(); }, [this] { samGpuOff_ = true; },
                                                     [&](OrtModelSession& session) {
                                                         gpu = session.usesGpu();
                                                         return session.run(inputs, {embeddingName}).at(embeddingName);
                                                     });
    // Stored only after a successful run; a filled shape is what samSegment() takes as proof that
    // a photo was encoded.
    embedding_ = std::move(output.data);
    embeddingShape_ = std::move(output.shape);
    debugLog(QStringLiteral("[MasaustuKesim] olcum: SAM yukleme %1 ms, okuma %2 ms (%3)")
                 .arg(loadMs)
                 .arg(watch.elapsed() - loadMs)
                 .arg(gpu ? QStringLiteral("ekran karti") : QStringLiteral("islemci")));
    return true;
}

// Points are x, y pairs in pixels of the stored photo, with one label per pair: two labels need
// four numbers.
std::optional<QByteArray> MasaustuKesim::samSegment(const QList<double>& points, const QList<int>& labels) {
    if (embeddingShape_.empty() || !samDecoder_ || labels.isEmpty() || points.size() != labels.size() * 2)
        return std::nullopt;
    const auto n = static_cast<int64_t>(labels.size());
    std::vector<float> coords;
    coords.reserve(static_cast<std::size_t>(n + 1) * 2);
    for (double p : points) coords.push_back(static_cast<float>(p * scale_));
    // A closing point (0, 0) with label -1 is added, which is why the shapes say n + 1. Two real
    // points thus send six coordinates and three labels.
    coords.insert(coords.end(), {0.0f, 0.0f});
    std::vector<float> pointLabels(labels.begin(), labels.end());
    pointLabels.push_back(-1.0f);
    const std::vector<OrtTensor> inputs{
        {QStringLiteral("image_embeddings"), embeddingShape_, embedding_},
        {QStringLiteral("point_coords"), {1, n + 1, 2}, std::move(coords)},
        {QStringLiteral("point_labels"), {1, n + 1}, std::move(pointLabels)},
        {QStringLiteral("mask_input"), {1, 1, 256, 256}, std::vector<float>(256 * 256, 0.0f)},
        {QStringLiteral("has_mask_input"), {1}, {0.0f}},
        {QStringLiteral("orig_im_size"), {2}, {static_cast<float>(height_), static_cast<float>(width_)}},
    };
    const QString iouName = QStringLiteral("iou_predictions");
    const QString masksName = QStringLiteral("masks");
    const OrtOutputs outputs = samDecoder_->run(inputs, {iouName, masksName});
    const OrtOutput& masks = outputs.at(masksName);
    const OrtOutput& iou = outputs.at(iouName);
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    // chooseSamMask() reads four full-size masks and four scores without checking, so short output
    // has to stop here.
    if (masks.data.size() < kMaskCount * pixels || iou.data.size() < kMaskCount) return std::nullopt;
    const int k = chooseSamMask(masks.data.data(), iou.data.data(), points, static_cast<int>(n), width_, height_);
    QByteArray result(static_cast<qsizetype>(pixels), '\0');
    const float* chosen = masks.data.data() + static_cast<std::size_t>(k) * pixels;
    // A hard mask: values above zero become 255 and all others, NaN included, stay 0.
    for (std::size_t j = 0; j < pixels; ++j)
        if (chosen[j] > 0) result[static_cast<qsizetype>(j)] = static_cast<char>(255);
    return result;
}

// Picks the smallest mask that scores close to the best and covers enough points. n must be above
// zero, as it is a divisor; samSegment() ensures this by refusing empty labels.
int MasaustuKesim::chooseSamMask(const float* masks, const float* iou, const QList<double>& points, int n, int width,
                                 int height) {
    // Mask 0 takes part only when there are several points.
    const std::vector<int> candidates = n == 1 ? std::vector<int>{1, 2, 3} : std::vector<int>{0, 1, 2, 3};
    int best = candidates.front();
    for (int c : candidates)
        if (iou[c] > iou[best]) best = c;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // With one point and a best score of 0.95, masks scoring below 0.89 are dropped; several
    // points widen the allowance to 0.12.
    const double margin = n == 1 ? 0.06 : 0.12;
    std::optional<int> chosen;
    std::array<std::size_t, kMaskCount> area{};
    for (int c : candidates) {
        const float* m = masks + static_cast<std::size_t>(c) * pixels;
        area[static_cast<std::size_t>(c)] =
            static_cast<std::size_t>(std::count_if(m, m + pixels, [](float v) { return v > 0; }));
        int hits = 0;
        for (int i = 0; i < n; ++i) {
            // The points are used unscaled here, because the masks have the photo's size and not
            // the encoder's.
            const int x = pixelOf(points.value(2 * i), width);
            const int y = pixelOf(points.value(2 * i + 1), height);
            if (m[static_cast<std::size_t>(y) * width + x] > 0) ++hits;
        }
        const double coverage = static_cast<double>(hits) / n;
        if (iou[c] < iou[best] - margin) continue;
        // With three points, two hits give 0.67 and pass, while one gives 0.33 and fails.
        if (coverage < 0.6) continue;
        // On equal areas the earlier candidate stays.
        if (chosen && area[static_cast<std::size_t>(c)] >= area[static_cast<std::size_t>(*chosen)]) continue;
        chosen = c;
    }
    // If no mask passes both tests, the highest score wins, whatever it covers.
    return chosen.value_or(best);
}

// Afterwards loadSam() returns false and samSegment() gives no value until cut() stores a photo
// again. The library binding and the GPU-off flags are kept, so later sessions follow the same
// choice.
void MasaustuKesim::releaseAll() {
    releaseBirefnet();
    samEncoder_.reset();
    samDecoder_.reset();
    embedding_.clear();
    embeddingShape_.clear();
    rgba_.clear();
}

}  // namespace qw
