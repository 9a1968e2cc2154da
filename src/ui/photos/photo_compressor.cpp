/*
 * Shrinks photos by trying one encoding after another until the bytes fit the limit. compressPhoto
 * does the whole job for one photo without any UI; compressOne runs it in a background task and
 * repeats it on the spot if the task fails. compressAll awaits the photos in turn and sorts the
 * outputs into accepted and skipped, and compressWithProgress puts a dialog around that. An empty
 * byte array means failure throughout, while an output above the limit travels up to compressAll,
 * which rejects it.
 */
#include "ui/photos/photo_compressor.h"

#include "core/errors.h"
#include "core/log.h"
#include "platform/cutout/masaustu_kesim.h"
#include "ui/sheets/progress_dialog.h"
#include "ui/ui_text.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace qw {

namespace {
constexpr int kPngCompressionLevel = 6;
// Tried in this order until one fits, so the widths must stay descending for the largest fitting
// one to win.
constexpr std::array<int, 2> kPngWidths{1280, 900};
constexpr std::array<int, 2> kJpegQualities{75, 60};
constexpr int kJpegFallbackWidth = 1280;
constexpr std::array<int, 2> kJpegFallbackQualities{80, 65};

// The limit itself passes: 2097152 bytes fit, 2097153 do not. An empty array fits as well, so
// failure has to be tested separately.
bool fits(const QByteArray& bytes) { return bytes.size() <= kMaxPhotoBytes; }

// Nearest-neighbour, the height in proportion.
QImage scaledToWidth(const QImage& image, int width) {
    // The image must not be null, as its width is the divisor. The floor of 1 matters for very
    // flat images: 4000 x 1 at width 1280 gives 0.32, which rounds to 0.
    const int height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(image.height()) * width / image.width())));
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A negative quality or compression leaves the writer's default in place. A failed write gives an
// empty array.
QByteArray encode(const QImage& image, const char* format, int quality, int compression) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (compression >= 0) writer.setCompression(compression);
    if (!writer.write(image)) return {};
    return buffer.data();
}

QByteArray encodePng(const QImage& image) { return encode(image, "png", -1, kPngCompressionLevel); }
QByteArray encodeJpeg(const QImage& image, int quality) {
    // JPEG has no alpha: an opaque image with an alpha channel is flattened as it is.
    return encode(image.convertToFormat(QImage::Format_RGB32), "jpeg", quality, -1);
}

// PNG is lossless, so width is what this ladder gives up. When nothing fits it returns its last
// attempt, and the caller has to check the size.
QByteArray pngLadder(const QImage& image) {
    QByteArray out = encodePng(image);
    if (out.isEmpty() || fits(out)) return out;
    for (int width : kPngWidths) {
        // A step that would not shrink the image is skipped: a 1000 px image goes straight to 900,
        // an 800 px one has just its first attempt.
        if (width >= image.width()) continue;
        // Scaled from the full image each time, so sampling losses do not add up from step to
        // step.
        out = encodePng(scaledToWidth(image, width));
        if (out.isEmpty() || fits(out)) return out;
    }
    return out;
}

// Gives up quality first and resolution second; like the PNG ladder it may return an output that
// is still too large.
QByteArray jpegLadder(const QImage& image, int quality) {
    QByteArray out = encodeJpeg(image, quality);
    if (out.isEmpty() || fits(out)) return out;
    for (int q : kJpegQualities) {
        out = encodeJpeg(image, q);
        if (out.isEmpty() || fits(out)) return out;
    }
    // Scaling to the fallback width would not make this image smaller, so the last full-width
    // attempt stands.
    if (image.width() <= kJpegFallbackWidth) return out;
    const QImage smaller = scaledToWidth(image, kJpegFallbackWidth);
    // The quality may go up again because there are fewer pixels: from 1920 to 1280 px wide, 4/9
    // of them remain.
    for (int q : kJpegFallbackQualities) {
        out = encodeJpeg(smaller, q);
        if (out.isEmpty() || fits(out)) return out;
    }
    return out;
}

bool looksLikeJpeg(const QByteArray& bytes) { return bytes.size() >= 3 && bytes.startsWith("\xff\xd8\xff"); }
}  // namespace

bool imageHasAlpha(const QImage& image) { return !image.isNull() && image.hasAlphaChannel(); }

// Stops at the first pixel that is not opaque; an opaque image with an alpha channel is read to
// the end.
bool imageHasTransparency(const QImage& image) {
    if (!imageHasAlpha(image)) return false;
    // Deeper formats are checked at their own depth: 65534 of 65535 is not opaque.
    if (image.depth() > 32) {
        const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
        for (int y = 0; y < wide.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgba64*>(wide.constScanLine(y));
            for (int x = 0; x < wide.width(); ++x)
                if (row[x].alpha() < 65535) return true;
        }
        return false;
    }
    // Brings palettes and other layouts to one format, so that each row can be read as QRgb.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) < 255) return true;
    }
    return false;
}

// Works from the job alone and turns exceptions into an empty array, so the background task and
// the fallback in compressOne share one way to report failure.
QByteArray compressPhoto(const PhotoCompressionJob& job) {
    try {
        // Upright first: the output carries no orientation tag.
        QImage image = decodeUprightPhoto(job.bytes);
        if (image.isNull()) return {};
        // A maxWidth of 0 or less turns scaling off, and a narrower photo is not enlarged.
        if (job.maxWidth > 0 && image.width() > job.maxWidth) image = scaledToWidth(image, job.maxWidth);
        // Looks at the scaled pixels: if nearest-neighbour sampling dropped the few transparent
        // ones, the photo is written as JPEG.
        if (imageHasTransparency(image)) return pngLadder(image);
        return jpegLadder(image, job.quality);
    } catch (...) {
        return {};
    }
}

PhotoCompressor::CompressAll PhotoCompressor::compressAllOperation = &PhotoCompressor::compressAll;

PhotoCompressor::StartTask PhotoCompressor::startTask = [](const PhotoCompressionJob& job) {
    // The job is copied into the task, which may still run when the caller's reference is gone.
    return QtConcurrent::run([job] { return compressPhoto(job); });
};

QCoro::Task<PhotoCompression> PhotoCompressor::compressWithProgress(QWidget* context, QList<QByteArray> photos,
                                                                    int maxWidth, int quality) {
    if (photos.isEmpty()) {
        PhotoCompression none;
        co_return none;
    }
    const int total = static_cast<int>(photos.size());
    // Shared with the callbacks below, so the values live as long as any copy of a callback; the
    // dialog gets plain pointers.
    auto progress = std::make_shared<ObservableNumber>(0.0);
    auto text = std::make_shared<ObservableText>(QStringLiteral("0/%1").arg(total));
    auto skipped = std::make_shared<int>(0);
    QPointer<ProgressDialog> dialog(
        showProgressDialog(context, uiText(QStringLiteral("common.loading")), progress.get(), text.get()));
    // The dialog goes before the values it follows, on success and on failure alike.
    const auto close = qScopeGuard([dialog] {
        // The guard is declared after the shared values and so runs before this function lets go
        // of them. The QPointer is null if the dialog has already been destroyed.
        if (dialog) closeProgressDialog(dialog);
    });
    const Progress onProgress = [progress, text](int done, int count) {
        // compressAll reports from inside its loop, so count is at least 1 here.
        progress->set(static_cast<double>(done) / count);
        text->set(QStringLiteral("%1/%2").arg(done).arg(count));
    };
    const Skip onSkip = [skipped](int, PhotoSkipReason) { ++*skipped; };
    auto compressing = compressAllOperation(std::move(photos), onProgress, onSkip, maxWidth, quality);
    QList<QByteArray> images = co_await std::move(compressing);
    // The counter is read after the wait, when the last skip has been counted.
    PhotoCompression result{std::move(images), *skipped};
    co_return result;
}

QCoro::Task<QList<QByteArray>> PhotoCompressor::compressAll(QList<QByteArray> photos, Progress onProgress, Skip onSkip,
                                                            int maxWidth, int quality) {
    QList<QByteArray> out;
    const int total = static_cast<int>(photos.size());
    for (int i = 0; i < total; ++i) {
        auto compressing = compressOne(photos[i], maxWidth, quality);
        const QByteArray output = co_await std::move(compressing);
        // Must come before the size test, which an empty output would pass.
        if (output.isEmpty()) {
            if (onSkip) onSkip(i, PhotoSkipReason::decodeFailed);
        } else if (fits(output)) {
            out.append(output);
        } else if (onSkip) {
            onSkip(i, PhotoSkipReason::tooLarge);
        }
        // Skipped photos count too, so the progress reaches the total. This number starts at 1,
        // the index given to onSkip at 0.
        if (onProgress) onProgress(i + 1, total);
    }
    co_return out;
}

QCoro::Task<QByteArray> PhotoCompressor::compressOne(QByteArray bytes, int maxWidth, int quality) {
    // Stays in the coroutine because the fallback needs the same bytes again.
    const PhotoCompressionJob job{std::move(bytes), maxWidth, quality};
    std::optional<QString> failure;
    try {
        QFuture<QByteArray> running = startTask(job);
        const QByteArray output = co_await std::move(running);
        co_return output;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Reached just after an exception, as the try block returns otherwise, so failure is set. An
    // empty output from the task is a normal result and gets no second try.
    debugLog(QStringLiteral("[PhotoCompressor] isolate başarısız, ana thread yedeği: ") + *failure);
    // Runs in place and blocks this thread until the photo is done.
    const QByteArray output = compressPhoto(job);
    co_return output;
}

QCoro::Task<bool> PhotoCompressor::hasTransparency(QByteArray bytes) {
    if (looksLikeJpeg(bytes)) co_return false;
    try {
        // The bytes move into the task and must not be used in this function afterwards.
        QFuture<bool> checking = QtConcurrent::run([bytes = std::move(bytes)] {
            // A decoding error is caught on the worker; the outer catch covers starting the task
            // and waiting for it.
            try {
                return imageHasTransparency(decodeUprightPhoto(bytes));
            } catch (...) {
                return false;
            }
        });
        const bool transparent = co_await std::move(checking);
        co_return transparent;
    } catch (...) {
        debugLog(QStringLiteral("[PhotoCompressor] saydamlık bakılamadı: ") + errorText(std::current_exception()));
    }
    co_return false;
}

QImage decodePhotoAtMost(const QByteArray& bytes, int maxWidth) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The scaled size has to be set before read(). 4000 x 3000 at maxWidth 480 is decoded as 480 x
    // 360; when the format gives no size, the photo is decoded in full.
    if (size.isValid() && size.width() > maxWidth)
        reader.setScaledSize(QSize(maxWidth, std::max(1, size.height() * maxWidth / size.width())));
    return reader.read();
}

}  // namespace qw
