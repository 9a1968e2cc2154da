/*
 * Exercises the cut-out engine directly, without a worker, together with the free functions that
 * do its arithmetic. A cut decodes the photo upright, fits it to the longest side, stores it as
 * RGBA and turns the subject model's output into a mask of one byte per pixel. loadSam then
 * encodes the stored photo, and samSegment answers clicks from that encoding. The calls have to
 * come in that order, and a new cut or a release sends the engine back to an earlier step. Tests
 * that run a model skip when the runtime is absent.
 */
#include "platform/cutout/cutout_fixture.h"
#include "platform/cutout/masaustu_kesim.h"
#include "support/wait_until.h"

#include <QtEndian>

#include <cmath>

namespace qw {
namespace {

using test::maskAt;

const QString kStatusLine = QStringLiteral("[MasaustuKesim] ONNX Runtime acilamadi: ");

TEST(MasaustuKesimStatus, WithoutTheLibraryNothingIsAvailableAndEachCallLogsOnce) {
    const test::LogCapture log;
    MasaustuKesim engine(test::missingLibraryPaths());
    const QMap<QString, bool> none{{QStringLiteral("kesim"), false}, {QStringLiteral("sam"), false}};
    EXPECT_EQ(engine.status(), none);
    EXPECT_EQ(log.lines(kStatusLine).size(), 1);
    // The second call logs again, so the count grows to 2: the failure is not reported by the
    // first call alone.
    EXPECT_EQ(engine.status(), none);
    EXPECT_EQ(log.lines(kStatusLine).size(), 2);
}

TEST(MasaustuKesimStatus, FollowsTheModelFilesPresent) {
    QW_REQUIRE_RUNTIME();
    const QString subject = MasaustuKesim::kSubjectModel;
    const QString encoder = MasaustuKesim::kSamEncoder;
    const QString decoder = MasaustuKesim::kSamDecoder;
    // kesim needs the subject model alone; sam needs encoder and decoder together, so either one
    // by itself counts as nothing.
    const struct {
        const char* name;
        QStringList files;
        bool kesim;
        bool sam;
    } cases[] = {
        {"all three", {subject, encoder, decoder}, true, true},
        {"subject only", {subject}, true, false},
        {"encoder only", {encoder}, false, false},
        {"decoder only", {decoder}, false, false},
        {"both segmentation files", {encoder, decoder}, false, true},
        {"none", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is temporary and deleted with this object. The engine is declared after it
        // and so is destroyed first, before the files go.
        const test::ModelFolder folder(c.files);
        MasaustuKesim engine({onnxRuntimeLibraryPath(), folder.path()});
        const QMap<QString, bool> expected{{QStringLiteral("kesim"), c.kesim}, {QStringLiteral("sam"), c.sam}};
        EXPECT_EQ(engine.status(), expected);
    }
}

TEST(MasaustuKesimWarmUp, TheIdleTimerReleasesAWarmedModelAndACutCancelsIt) {
    QW_REQUIRE_RUNTIME();
    using namespace std::chrono_literals;
    MasaustuKesim engine(test::tinyPaths());
    engine.birefnetSession();
    engine.armIdleRelease(0ms);
    EXPECT_TRUE(engine.holdsSubjectSession()) << "released before the event loop ran";
    ASSERT_TRUE(test::waitUntil([&] { return !engine.holdsSubjectSession(); }));

    // A cut uses the warmed model and releases it when its mask is done; a timer left
    // armed would release the next warm-up early.
    engine.birefnetSession();
    engine.armIdleRelease(0ms);
    ASSERT_TRUE(engine.cut(test::encodeImage(test::redBands(40, 30, {255, 0})), 1600));
    EXPECT_FALSE(engine.holdsSubjectSession());
    engine.birefnetSession();
    // A 0 ms timer still armed would be due in this pass, so a session that survives it shows that
    // the cut cancelled the timer.
    QCoreApplication::processEvents();
    EXPECT_TRUE(engine.holdsSubjectSession()) << "the cancelled timer fired";
}

TEST(MasaustuKesimCut, FitsThePhotoToTheLongestSide) {
    QW_REQUIRE_RUNTIME();
    // The longer side decides: 3000 goes to 1600, and 1000 x 1600 / 3000 = 533.3 gives 533. A
    // photo whose longest side is already 1600 keeps its size.
    const struct {
        QSize photo;
        QSize expected;
    } cases[] = {
        {{3200, 2400}, {1600, 1200}},
        {{1000, 3000}, {533, 1600}},
        {{1600, 900}, {1600, 900}},
    };
    MasaustuKesim engine(test::tinyPaths());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.width());
        const auto cut = engine.cut(test::encodeImage(test::redBands(c.photo.width(), c.photo.height(), {200})), 1600);
        ASSERT_TRUE(cut);
        EXPECT_EQ(QSize(cut->width, cut->height), c.expected);
        EXPECT_EQ(cut->rgba.size(), c.expected.width() * c.expected.height() * 4);
        ASSERT_TRUE(cut->mask);
        EXPECT_EQ(cut->mask->size(), c.expected.width() * c.expected.height());
    }
}

TEST(MasaustuKesimCut, MasksTheSubjectFromTheModelsOutput) {
    QW_REQUIRE_RUNTIME();
    MasaustuKesim engine(test::tinyPaths());
    // Red 255 | 128 | 0 in thirds; the tiny model's output is 4 x the normalised red plane.
    const auto cut = engine.cut(test::encodeImage(test::redBands(3200, 2400, {255, 128, 0})), 1600);
    ASSERT_TRUE(cut);
    ASSERT_EQ(QSize(cut->width, cut->height), QSize(1600, 1200));
    ASSERT_TRUE(cut->mask);
    // After halving, the bands end near x = 533 and 1067. The outer ones have sigmoids of about
    // 0.9999 and 0.0002, which the stretch moves to 1 and 0. The middle one has 0.5735, so (0.5735
    // - 0.0002) / 0.9997 x 255 gives about 146.
    const QByteArray& mask = *cut->mask;
    EXPECT_EQ(maskAt(mask, 1600, 0, 0), 255);
    EXPECT_EQ(maskAt(mask, 1600, 250, 600), 255);
    // sigmoid(4 * (128/255 - 0.485) / 0.229) stretched between the other two bands: 146.
    EXPECT_NEAR(maskAt(mask, 1600, 800, 600), 146, 1);
    EXPECT_EQ(maskAt(mask, 1600, 1350, 600), 0);
    EXPECT_EQ(maskAt(mask, 1600, 1599, 1199), 0);
    // The photo itself comes back as RGBA.
    EXPECT_EQ(static_cast<uint8_t>(cut->rgba.at(0)), 255);
    EXPECT_EQ(static_cast<uint8_t>(cut->rgba.at(3)), 255);
    EXPECT_FALSE(engine.holdsSubjectSession());
}

TEST(MasaustuKesimCut, AFlatOutputGivesAnAllZeroMaskOfPhotoSize) {
    QW_REQUIRE_RUNTIME();
    MasaustuKesim engine(test::tinyPaths());
    // One colour gives one output value, so there is no range to stretch over. The mask is still
    // present and filled with zeros; a missing mask is what a missing model gives.
    const auto cut = engine.cut(test::encodeImage(test::redBands(300, 200, {180})), 1600);
    ASSERT_TRUE(cut && cut->mask);
    EXPECT_EQ(*cut->mask, QByteArray(300 * 200, '\0'));
}

TEST(MasaustuKesimCut, TurnsAPhotoUprightByItsExifOrientation) {
    QW_REQUIRE_RUNTIME();
    // Stored 400 x 300 with red on the left; orientation 6 turns it a quarter clockwise,
    // so upright it is 300 x 400 with red on top.
    MasaustuKesim engine(test::tinyPaths());
    const auto cut = engine.cut(test::jpegWithOrientation(test::redBands(400, 300, {255, 0}), 6), 1600);
    ASSERT_TRUE(cut && cut->mask);
    // Both sides are under 1600, so nothing is scaled and the swap comes from the rotation alone.
    // The probes at y = 50 and 350 lie on either side of the colour change at 200.
    ASSERT_EQ(QSize(cut->width, cut->height), QSize(300, 400));
    EXPECT_EQ(maskAt(*cut->mask, 300, 150, 50), 255);
    EXPECT_EQ(maskAt(*cut->mask, 300, 150, 350), 0);
}

// A BMP header that claims width x height pixels and carries none.
QByteArray bmpHeader(int width, int height) {
    // 14 bytes of file header and 40 of info header. The little-endian fields are file size at 2,
    // pixel offset at 10, info header size at 14, width at 18, height at 22, planes at 26 and bits
    // per pixel at 28.
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes;
}

TEST(MasaustuKesimCut, RefusesUndecodableAndHugePhotosKeepingTheStoredOne) {
    QW_REQUIRE_RUNTIME();
    MasaustuKesim engine(test::tinyPaths());
    ASSERT_TRUE(engine.cut(test::encodeImage(test::redBands(40, 30, {255})), 1600));
    const QByteArray stored = engine.storedRgba();
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not an image", QByteArray("hello")},
        {"empty", QByteArray()},
        {"50000 x 50000 header", bmpHeader(50000, 50000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(engine.cut(c.bytes, 1600));
        // Pixels and dimensions are checked together, because a size that no longer fits the
        // stored pixels would be as bad as losing them.
        EXPECT_EQ(engine.storedRgba(), stored);
        EXPECT_EQ(QSize(engine.width(), engine.height()), QSize(40, 30));
    }
    // The cap is about pixels, not about the header: a small BMP still decodes.
    EXPECT_FALSE(decodeUprightPhoto(test::encodeImage(test::redBands(5, 4, {1}), "BMP")).isNull());
}

// An SVG document that claims width x height pixels.
QByteArray svgOfSize(int width, int height) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"100%%\" height=\"100%%\" fill=\"red\"/></svg>")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// A black 1-bit PNG: a few kilobytes for many pixels.
QByteArray monoPng(int width, int height) {
    // Eight pixels share a byte, so 8192 x 8192 takes 8 MiB in memory, against 256 MiB at four
    // bytes a pixel.
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    return test::encodeImage(image);
}

// The cap holds for every decoder, also those that do not honour Qt's allocation limit,
// and needs no runtime: the photo is refused before any pixel buffer exists.
TEST(DecodeUprightPhoto, RefusesPhotosClaimingMorePixelsThanTheCap) {
    // 8192 x 8192 = 67108864 pixels are accepted, and one more row, 67117056, is refused.
    const struct {
        const char* name;
        QByteArray bytes;
        QSize expected;  // empty: refused
    } cases[] = {
        {"BMP header of 50000 x 50000", bmpHeader(50000, 50000), {}},
        {"SVG of 50000 x 50000", svgOfSize(50000, 50000), {}},
        // One bit per pixel stays far below Qt's allocation limit; only the cap stops it.
        {"1-bit PNG of 8192 x 8192 (at the cap)", monoPng(8192, 8192), {8192, 8192}},
        {"1-bit PNG one row past the cap", monoPng(8192, 8193), {}},
        {"small SVG", svgOfSize(30, 20), {30, 20}},
        {"small BMP", test::encodeImage(test::redBands(5, 4, {1}), "BMP"), {5, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = decodeUprightPhoto(c.bytes);
        // A null QImage reports 0 x 0, while the empty entries in the table are QSize(), which is
        // -1 x -1, so a refusal is mapped to that value before comparing.
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.expected);
    }
}

TEST(MasaustuKesimCut, AMissingSubjectModelStillGivesThePhotoForSegmentation) {
    QW_REQUIRE_RUNTIME();
    const test::ModelFolder folder({MasaustuKesim::kSamEncoder, MasaustuKesim::kSamDecoder});
    MasaustuKesim engine({onnxRuntimeLibraryPath(), folder.path()});
    const test::LogCapture log;
    const auto cut = engine.cut(test::encodeImage(test::redBands(64, 48, {255, 0})), 1600);
    ASSERT_TRUE(cut);
    EXPECT_EQ(QSize(cut->width, cut->height), QSize(64, 48));
    EXPECT_EQ(cut->rgba.size(), 64 * 48 * 4);
    // No mask at all, unlike the zero-filled mask of a flat output, so a caller can tell a model
    // that did not run from one that found nothing.
    EXPECT_FALSE(cut->mask);
    EXPECT_EQ(log.lines(QStringLiteral("[MasaustuKesim] BiRefNet: ")).size(), 1);
    // The photo is stored even when the subject model fails, and that is all loadSam needs from
    // the cut.
    EXPECT_TRUE(engine.loadSam());
}

TEST(ResizeMaskToAlpha, AlignsPixelCentresAndClampsEdges) {
    // Output pixel x reads the source at (x + 0.5) x from / to - 0.5, clamped to the ends and
    // blended linearly. For 2 to 4, x = 1 reads 0.25, and 0.25 x 255 = 63.75 rounds to 64 (0x40).
    // For 4 to 2, x = 0 reads 0.5, halfway between 0.0 and 0.2, and 0.1 x 255 = 25.5 becomes 26
    // (0x1a). NaN becomes 0 and 2.0 is held at 255.
    const struct {
        const char* name;
        std::vector<float> mask;
        QSize from;
        QSize to;
        QByteArray expected;
    } cases[] = {
        // Sources at -0.25 (clamped), 0.25, 0.75 and 1.25 (clamped) of the two values.
        {"2 to 4", {0.0f, 1.0f}, {2, 1}, {4, 1}, QByteArray("\x00\x40\xbf\xff", 4)},
        {"same size", {0.0f, 0.5f, 1.0f}, {3, 1}, {3, 1}, QByteArray("\x00\x80\xff", 3)},
        {"4 to 2 averages pairs", {0.0f, 0.2f, 0.6f, 1.0f}, {4, 1}, {2, 1}, QByteArray("\x1a\xcc", 2)},
        {"NaN and out of range", {std::nanf(""), 2.0f}, {2, 1}, {2, 1}, QByteArray("\x00\xff", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resizeMaskToAlpha(c.mask.data(), c.from.width(), c.from.height(), c.to.width(), c.to.height()),
                  c.expected);
    }
}

TEST(ResizeMaskToAlpha, TakesTheCornersFromTheMasksCorners) {
    std::vector<float> mask(1024 * 1024, 0.5f);
    // Four different corner values, so a flipped or transposed result cannot pass. The first
    // output column reads 0.5 x 1024 / 1600 - 0.5 = -0.18, clamped to 0, so a corner takes its
    // source value unblended: 0.2 x 255 = 51 and 0.8 x 255 = 204.
    mask.front() = 0.0f;
    mask[1023] = 1.0f;
    mask[1023 * 1024] = 0.2f;
    mask.back() = 0.8f;
    const QByteArray alpha = resizeMaskToAlpha(mask.data(), 1024, 1024, 1600, 1200);
    ASSERT_EQ(alpha.size(), 1600 * 1200);
    EXPECT_EQ(maskAt(alpha, 1600, 0, 0), 0);
    EXPECT_EQ(maskAt(alpha, 1600, 1599, 0), 255);
    EXPECT_EQ(maskAt(alpha, 1600, 0, 1199), 51);
    EXPECT_EQ(maskAt(alpha, 1600, 1599, 1199), 204);
}

TEST(NormalisedSigmoid, StretchesBetweenTheExtremesIgnoringNaN) {
    const std::vector<float> flat(4, 3.0f);
    // Equal values leave a span of zero to divide by, and the empty result reports that instead of
    // a mask.
    EXPECT_TRUE(normalisedSigmoid(flat.data(), 2, 2).empty());
    const std::vector<float> values{-2.0f, std::nanf(""), 0.0f, 2.0f};
    // The sigmoids of -2, 0 and 2 are about 0.119, 0.5 and 0.881, so 0 maps to (0.5 - 0.119) /
    // 0.762 = 0.5. The NaN takes no part in the extremes and stays NaN here; resizeMaskToAlpha
    // turns it into 0.
    const std::vector<float> out = normalisedSigmoid(values.data(), 2, 2);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_NEAR(out[2], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
}

// Masks of 4 x 1 pixels written as "1100" (1: inside).
std::vector<float> masksOf(const QStringList& rows) {
    // The masks lie one after another with no gaps, so mask i starts at element i x 4.
    std::vector<float> out;
    for (const QString& row : rows)
        for (QChar c : row) out.push_back(c == QLatin1Char('1') ? 1.0f : -1.0f);
    return out;
}

TEST(ChooseSamMask, PrefersTheSmallestMaskThatScoresNearTheBestAndCoversThePoints) {
    // Of the masks that score close enough to the best and contain enough of the clicks, the
    // smallest wins. In the second case the best score is 0.9, so 0.85 competes and its 3 pixels
    // beat the 4 of mask 1, while 0.83 is too low although it has only 2. In the last case masks 1
    // and 2 each hold one click of three, so mask 0 wins, which several clicks allow.
    const struct {
        const char* name;
        QStringList masks;
        std::vector<float> iou;
        QList<double> points;
        int expected;
    } cases[] = {
        {"one click never takes mask 0", {"1111", "1111", "1100", "1000"}, {0.99f, 0.5f, 0.4f, 0.3f}, {0, 0}, 1},
        {"one click: 0.05 below competes, 0.07 does not",
         {"1111", "1111", "1110", "1100"},
         {0.0f, 0.9f, 0.85f, 0.83f},
         {0, 0},
         2},
        {"two clicks: 0.10 below competes, 0.13 does not",
         {"1111", "1110", "1100", "1000"},
         {0.9f, 0.8f, 0.77f, 0.5f},
         {0, 0, 1, 0},
         1},
        {"equal areas keep the earlier", {"0000", "1100", "0110", "1010"}, {0.0f, 0.9f, 0.9f, 0.9f}, {1, 0}, 1},
        {"no cover falls back to the best score",
         {"0000", "1000", "0100", "0010"},
         {0.0f, 0.5f, 0.9f, 0.6f},
         {3, 0},
         2},
        {"points past the edges are clamped", {"0000", "1000", "0001", "1111"}, {0.0f, 0.9f, 0.9f, 0.9f}, {100, -5}, 2},
        {"coverage below 60 % does not qualify",
         {"1111", "1000", "0100", "1111"},
         {0.9f, 0.9f, 0.9f, 0.1f},
         {0, 0, 1, 0, 3, 0},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> masks = masksOf(c.masks);
        const int n = static_cast<int>(c.points.size() / 2);
        EXPECT_EQ(MasaustuKesim::chooseSamMask(masks.data(), c.iou.data(), c.points, n, 4, 1), c.expected);
    }
}

class MasaustuKesimSam : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests below need no check of
    // their own. Each test gets a fresh engine, which holds no photo until the test cuts one.
    void SetUp() override { QW_REQUIRE_RUNTIME(); }
    MasaustuKesim engine{test::tinyPaths()};
};

TEST_F(MasaustuKesimSam, EncodesAtTheModelFrameAndMapsClicksIntoIt) {
    ASSERT_TRUE(engine.cut(test::encodeImage(test::redBands(1600, 1200, {200})), 1600));
    const test::LogCapture log;
    ASSERT_TRUE(engine.loadSam());
    // 1024 / 1600 = 0.64 brings the longer side to the model frame; 1200 x 0.64 = 768 is the
    // height the encoder reports below.
    EXPECT_DOUBLE_EQ(engine.scale(), 0.64);
    // The tiny encoder reports the size it saw and its first pixel's R, G, B (raw 0..255).
    EXPECT_EQ(engine.embeddingShape(), (std::vector<int64_t>{1, 6, 1, 1}));
    const std::vector<float>& seen = engine.embedding();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen, (std::vector<float>{768, 1024, 3, 200, 90, 40}));
    EXPECT_EQ(log.lines(QStringLiteral("[MasaustuKesim] olcum: SAM yukleme ")).size(), 1);

    // The tiny decoder draws discs of radii 40, 30, 20, 10 around the first point, taken
    // back to the photo through orig_im_size: (800, 600) must reach it as (512, 384).
    // Scores 0.95, 0.9, 0.88, 0.7 with one click choose the radius-20 disc.
    const auto mask = engine.samSegment({800, 600}, {1});
    // Mask 0 takes no part with one click, so 0.9 is the best score; 0.88 is close enough and
    // smaller, 0.7 is not close enough. At 19 pixels from the click the radius-10 disc would
    // already be 0, and at 21 and 25 the radius-30 disc would still be 255.
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->size(), 1600 * 1200);
    EXPECT_EQ(maskAt(*mask, 1600, 800, 600), 255);
    EXPECT_EQ(maskAt(*mask, 1600, 819, 600), 255);
    EXPECT_EQ(maskAt(*mask, 1600, 800, 581), 255);
    EXPECT_EQ(maskAt(*mask, 1600, 821, 600), 0);
    EXPECT_EQ(maskAt(*mask, 1600, 825, 600), 0);
    EXPECT_EQ(std::count(mask->begin(), mask->end(), char(255)), 1245);  // pixels closer than 20 to the centre
}

TEST_F(MasaustuKesimSam, ScalesASmallPhotoUpToTheModelFrame) {
    ASSERT_TRUE(engine.cut(test::encodeImage(test::redBands(500, 300, {10})), 1600));
    ASSERT_TRUE(engine.loadSam());
    // 1024 / 500 = 2.048, and 300 x 2.048 = 614.4 gives the encoded height 614.
    EXPECT_DOUBLE_EQ(engine.scale(), 2.048);
    EXPECT_EQ(std::vector<float>(engine.embedding().begin(), engine.embedding().begin() + 2),
              (std::vector<float>{614, 1024}));
}

TEST_F(MasaustuKesimSam, SegmentsOnlyAfterAnEncodingOfTheCurrentPhoto) {
    const QByteArray photo = test::encodeImage(test::redBands(200, 100, {10}));
    EXPECT_FALSE(engine.loadSam()) << "no photo yet";
    ASSERT_TRUE(engine.cut(photo, 1600));
    EXPECT_FALSE(engine.samSegment({10, 10}, {1})) << "not encoded yet";
    ASSERT_TRUE(engine.loadSam());
    EXPECT_TRUE(engine.samSegment({10, 10}, {1}));
    // The encoding is good at this point, so these refusals come from the arguments: two
    // coordinates for every label, and at least one label.
    EXPECT_FALSE(engine.samSegment({10, 10, 5}, {1})) << "odd coordinates";
    EXPECT_FALSE(engine.samSegment({10, 10}, {1, 1})) << "labels longer than points";
    EXPECT_FALSE(engine.samSegment({}, {})) << "no labels";

    // The same bytes again: the cut drops the encoding even when the photo has not changed.
    ASSERT_TRUE(engine.cut(photo, 1600));
    EXPECT_FALSE(engine.samSegment({10, 10}, {1})) << "a new cut drops the embedding";
    ASSERT_TRUE(engine.loadSam());
    engine.releaseAll();
    // The release takes the stored photo too, so loadSam cannot recover by itself and a new cut
    // has to come first.
    EXPECT_FALSE(engine.loadSam()) << "released until the next cut";
    EXPECT_FALSE(engine.samSegment({10, 10}, {1}));
    ASSERT_TRUE(engine.cut(photo, 1600));
    EXPECT_TRUE(engine.loadSam());
}

}  // namespace
}  // namespace qw
