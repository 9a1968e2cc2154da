/*
 * Feeds generated images through the photo compression, from the single synchronous function up to
 * the batch with a progress dialog. Smooth gradients stand for photos that shrink well and seeded
 * noise for photos that stay above the size limit, so each case lands on a chosen step of size and
 * quality. The results are judged by decoding them and by reading their header bytes. The later
 * tests swap the compressor's static hooks for failing or recording ones and put the real ones
 * back afterwards, because the hooks outlive a single test.
 */
#include "core/log.h"
#include "support/await_task.h"
#include "support/photo_bytes.h"
#include "ui/display/app_text.h"
#include "ui/photos/photo_compressor.h"
#include "ui/sheets/progress_dialog.h"
#include "ui_test_support.h"

#include <QScopeGuard>
#include <QtConcurrent>

#include <random>
#include <stdexcept>

namespace qw {
namespace {

using test::await;
using test::encodeImage;

// A smooth opaque photo: JPEG keeps it small.
QImage gradient(int w, int h) {
    // RGB32 has no transparency, so the compressor sees an opaque photo.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Both 32-bit formats store one QRgb per pixel, so a line can be written as an array. The
        // start of each line is asked for anew instead of being computed from the width.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x * 255 / w, y * 255 / h, 120);
    }
    return image;
}

// Noise does not compress: large outputs at any setting. With `alpha` the pixels are
// see-through.
QImage noise(int w, int h, bool alpha) {
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The seed comes from the size, so the same size gives the same picture in every run and stays
    // on the same side of the size limit.
    std::mt19937 random(static_cast<unsigned>(w * 7919 + h));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<unsigned>(random());
            // The mask 0xfe clears the lowest bit of alpha, which leaves at most 254: no pixel is
            // fully opaque.
            row[x] = alpha ? qRgba(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, (v >> 24) & 0xfe)
                           : qRgb(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
        }
    }
    return image;
}

// An RGBA image whose every pixel is opaque.
QImage opaqueRgba(int w, int h) { return gradient(w, h).convertToFormat(QImage::Format_ARGB32); }

// The first value of the first quantisation table: libjpeg's luminance table scaled by
// the quality (3 at 90, 6 at 80, 8 at 75, 11 at 65, 13 at 60).
int firstQuantiser(const QByteArray& jpeg) {
    // The marker is followed by two length bytes and one byte for precision and table number, so
    // the first value lies at offset 5. libjpeg starts from 16 here; quality 90 scales by 20
    // percent, and (16 * 20 + 50) / 100 is 3. Data without the marker, or cut off before the
    // value, gives -1.
    const qsizetype at = jpeg.indexOf("\xff\xdb");
    return at < 0 || at + 5 >= jpeg.size() ? -1 : static_cast<uint8_t>(jpeg.at(at + 5));
}

// Opaque sources go in as JPEG: quicker to make than a PNG of the same size.
QByteArray jpeg(const QImage& image) { return encodeImage(image, "JPEG", 95); }

// Bytes that are no image give a null image of size 0 x 0, so the size checks fail without a
// crash.
QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes); }

bool isJpeg(const QByteArray& bytes) { return bytes.startsWith("\xff\xd8\xff"); }
bool isPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG"); }

// The height follows the width: 3000 * 1920 / 4000 is 1440, and 4400 * 1280 / 1600 is 3520. The
// quantiser tells which attempt was kept: 3 for quality 90, 13 for 60 and 11 for the narrower one
// at 65. A photo that is still too large at the end is returned all the same; leaving it out is up
// to compressAll().
TEST(CompressPhoto, ScalesByWidthAndPicksTheFormatByTransparency) {
    const struct {
        const char* name;
        QByteArray photo;
        QSize size;
        const char* format;  // "jpeg" or "png"
        int quantiser;       // JPEG only
    } cases[] = {
        {"4000 x 3000 opaque: 1920 x 1440 at 90", jpeg(gradient(4000, 3000)), {1920, 1440}, "jpeg", 3},
        {"1000 x 4000: only the width is limited", jpeg(gradient(1000, 4000)), {1000, 4000}, "jpeg", 3},
        {"an opaque RGBA PNG becomes JPEG", encodeImage(opaqueRgba(300, 200)), {300, 200}, "jpeg", 3},
        {"a transparent PNG stays PNG", encodeImage(noise(300, 200, true)), {300, 200}, "png", 0},
        // 2.4 MB as PNG at 1000 px; 1280 would be wider, so 900 is the one tried.
        {"a transparent PNG 1000 wide above the limit", encodeImage(noise(1000, 600, true)), {900, 540}, "png", 0},
        // Above the limit at 90, 75 and 60; 1200 px is too narrow for the 1280 step.
        {"an opaque 1200 px photo stays too large", jpeg(noise(1200, 4400, false)), {1200, 4400}, "jpeg", 13},
        {"an opaque 1600 px photo ends at 1280 and 65", jpeg(noise(1600, 4400, false)), {1280, 3520}, "jpeg", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray out = compressPhoto({c.photo, 1920, 90});
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(decoded(out).size(), c.size);
        if (QByteArray(c.format) == "jpeg") {
            EXPECT_TRUE(isJpeg(out));
            EXPECT_EQ(firstQuantiser(out), c.quantiser);
        } else {
            EXPECT_TRUE(isPng(out));
        }
    }
}

TEST(CompressPhoto, TurnsAnExifRotatedPhotoUprightAndGivesNothingForANonImage) {
    // Stored 400 x 300 with red on the left; orientation 6 turns it a quarter clockwise.
    QImage stored(400, 300, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // Paints the left half red. A quarter turn clockwise brings the left side to the top, so red
    // is expected at y = 50 and blue at y = 350.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x) stored.setPixel(x, y, qRgb(255, 0, 0));
    const QImage out = decoded(compressPhoto({test::jpegWithOrientation(stored, 6), 1920, 90}));
    ASSERT_EQ(out.size(), QSize(300, 400));
    // The thresholds leave room for the colour error of JPEG.
    EXPECT_GT(qRed(out.pixel(150, 50)), 200);
    EXPECT_LT(qRed(out.pixel(150, 350)), 60);

    // Undecodable and empty input both give an empty array, which callers have to check for.
    EXPECT_TRUE(compressPhoto({QByteArray("not a photo"), 1920, 90}).isEmpty());
    EXPECT_TRUE(compressPhoto({QByteArray(), 1920, 90}).isEmpty());
}

// Of the four photos, the first cannot be decoded and the third stays above the limit even at the
// last step. Progress counts the skipped ones too, so it still ends at 4 of 4.
TEST(PhotoCompressorAll, KeepsTheOrderSkipsWithTheReasonAndReportsEveryPhoto) {
    const QList<QByteArray> photos{QByteArray("not a photo"), encodeImage(gradient(100, 80)),
                                   jpeg(noise(1200, 4400, false)), encodeImage(gradient(50, 40))};
    QList<std::pair<int, int>> progress;
    QList<std::pair<int, PhotoSkipReason>> skips;
    const QList<QByteArray> out = await(PhotoCompressor::compressAll(
        photos,
        [&](int done, int total) {
            progress.append({done, total});
        },
        [&](int index, PhotoSkipReason reason) {
            skips.append({index, reason});
        }));
    // Ends the test before out[0] and out[1] are read from a list that is too short.
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(decoded(out[0]).size(), QSize(100, 80));
    EXPECT_EQ(decoded(out[1]).size(), QSize(50, 40));
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // The index is the position in the input. Results close up over the gaps: input 3 is output 1.
    EXPECT_EQ(skips, (QList<std::pair<int, PhotoSkipReason>>{{0, PhotoSkipReason::decodeFailed},
                                                             {2, PhotoSkipReason::tooLarge}}));
}

TEST(PhotoCompressorOne, ABackgroundTaskThatFailsIsRedoneOnThisThread) {
    // Runs on every way out of the test, so the throwing task below cannot reach the next one.
    const auto restore = qScopeGuard([] {
        PhotoCompressor::startTask = [](const PhotoCompressionJob& job) {
            return QtConcurrent::run([job] { return compressPhoto(job); });
        };
    });
    // The exception travels inside the future and appears when the result is awaited, not when the
    // task is started. The lambda has to name its return type because its body returns nothing to
    // deduce it from.
    PhotoCompressor::startTask = [](const PhotoCompressionJob&) {
        return QtConcurrent::run([]() -> QByteArray { throw std::runtime_error("no thread"); });
    };
    // The log buffer is shared, so lines of earlier tests would be counted below.
    log::clearRing();
    const QByteArray out = await(PhotoCompressor::compressOne(encodeImage(gradient(64, 48)), 1920, 90));
    EXPECT_EQ(decoded(out).size(), QSize(64, 48));
    int lines = 0;
    // Compares the beginning alone, as the text after the colon depends on the exception.
    for (const QString& line : log::recentLines())
        if (line.startsWith(QStringLiteral("[PhotoCompressor] isolate başarısız, ana thread yedeği: "))) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST(PhotoCompressorTransparency, TellsSeeThroughPhotosAndAnswersFalseOtherwise) {
    QImage onePixel = opaqueRgba(20, 10);
    // The very last pixel, one step below opaque: a scan that stops early or tolerates small
    // differences would miss it.
    onePixel.setPixel(19, 9, qRgba(0, 0, 0, 254));
    const struct {
        const char* name;
        QByteArray bytes;
        bool transparent;
    } cases[] = {
        {"one pixel at 254", encodeImage(onePixel), true},
        {"RGBA, all opaque", encodeImage(opaqueRgba(20, 10)), false},
        {"RGB PNG", encodeImage(gradient(20, 10)), false},
        {"JPEG", encodeImage(gradient(20, 10), "JPEG"), false},
        // Two bytes are too few to be called JPEG: decoded, and not an image.
        {"FF D8 only", QByteArray("\xff\xd8", 2), false},
        {"not an image", QByteArray("hello"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(await(PhotoCompressor::hasTransparency(c.bytes)), c.transparent);
    }
    // A JPEG is never decoded: these bytes would not even decode.
    EXPECT_FALSE(await(PhotoCompressor::hasTransparency(QByteArray("\xff\xd8\xff garbage", 11))));
}

// Fixture for the batch with a dialog. Tests replace compressAllOperation with lambdas that may
// refer to their own locals, so TearDown() puts the real function back before the next test can
// call it.
class PhotoCompressorProgressTest : public test::UiFixture {
protected:
    void TearDown() override {
        PhotoCompressor::compressAllOperation = &PhotoCompressor::compressAll;
        test::UiFixture::TearDown();
    }
    QList<ProgressDialog*> dialogs() const { return host->entriesOf<ProgressDialog>(); }
};

TEST_F(PhotoCompressorProgressTest, ShowsHowFarItCameAndRemovesTheDialogAfterwards) {
    QStringList seen;
    // The captures belong to the stored lambda, which stays in the hook while the coroutine runs.
    // EXPECT and plain conditions are used inside because ASSERT contains a bare return, which a
    // coroutine does not allow.
    PhotoCompressor::compressAllOperation = [&](QList<QByteArray> photos, PhotoCompressor::Progress onProgress,
                                                PhotoCompressor::Skip onSkip, int maxWidth,
                                                int quality) -> QCoro::Task<QList<QByteArray>> {
        EXPECT_EQ(photos.size(), 2);
        EXPECT_EQ(maxWidth, 1200);
        EXPECT_EQ(quality, 85);
        // The dialog is already up when the work starts, and it shows "0/2" before the first
        // report.
        const QList<ProgressDialog*> shown = dialogs();
        EXPECT_EQ(shown.size(), 1);
        if (shown.size() == 1 && shown[0]->messageText()) seen << shown[0]->messageText()->text();
        // The dialog is updated within the call: 1 of 2 gives "1/2" and "50%".
        onProgress(1, 2);
        // Reported skips are what `skipped` in the result counts.
        onSkip(1, PhotoSkipReason::tooLarge);
        if (shown.size() == 1 && shown[0]->messageText()) {
            seen << shown[0]->messageText()->text();
            seen << shown[0]->percentText()->text();
        }
        const QList<QByteArray> kept{photos[0]};
        co_return kept;
    };
    const PhotoCompression result =
        await(PhotoCompressor::compressWithProgress(window.get(), {QByteArray("a"), QByteArray("b")}, 1200, 85));
    EXPECT_EQ(result.images, QList<QByteArray>{QByteArray("a")});
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(seen, (QStringList{"0/2", "1/2", "50%"}));
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(PhotoCompressorProgressTest, AFailureRemovesTheDialogAndReachesTheCaller) {
    PhotoCompressor::compressAllOperation = [](QList<QByteArray>, PhotoCompressor::Progress, PhotoCompressor::Skip, int,
                                               int) -> QCoro::Task<QList<QByteArray>> {
        // The co_return below makes this lambda a coroutine, so the exception is kept in the task
        // and comes out where it is awaited. The dialog must be removed on that path too.
        throw std::runtime_error("disk gone");
        const QList<QByteArray> none;
        co_return none;
    };
    EXPECT_THROW(await(PhotoCompressor::compressWithProgress(window.get(), {QByteArray("a")})), std::runtime_error);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(PhotoCompressorProgressTest, NoPhotosShowNoDialogAndAskForNothing) {
    bool asked = false;
    PhotoCompressor::compressAllOperation = [&](QList<QByteArray>, PhotoCompressor::Progress, PhotoCompressor::Skip,
                                                int, int) -> QCoro::Task<QList<QByteArray>> {
        asked = true;
        const QList<QByteArray> none;
        co_return none;
    };
    // An empty list is answered before the hook is called and before a dialog is made.
    const PhotoCompression result = await(PhotoCompressor::compressWithProgress(window.get(), {}));
    EXPECT_TRUE(result.images.isEmpty());
    EXPECT_EQ(result.skipped, 0);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(dialogs().isEmpty());
}

}  // namespace
}  // namespace qw
