#pragma once
// Photos attached to records are stored and uploaded, so each is scaled down and
// re-encoded below 2 MiB first: transparent ones stay PNG, the others become JPEG.
// Encoding runs in a background task, one photo at a time.
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>

#include <QCoroTask>

#include <functional>

class QWidget;

namespace qw {

// An encoded photo is accepted up to and including this many bytes.
constexpr qsizetype kMaxPhotoBytes = 2'097'152;

enum class PhotoSkipReason {
    decodeFailed,  // nothing decoded, or the encoding failed
    tooLarge,      // every attempt stayed above the limit
};

struct PhotoCompression {
    QList<QByteArray> images;  // the accepted photos, in input order
    int skipped = 0;
};

struct PhotoCompressionJob {
    QByteArray bytes;
    int maxWidth = 1920;
    int quality = 90;
};

// The photo decoded upright, at most maxWidth wide, re-encoded by the ladders (PNG
// widths 1280 and 900 for transparent photos; JPEG at the asked quality, 75 and 60,
// then 1280 px at 80 and 65). An output still above the limit is given back as it is.
// Empty when nothing decodes or encodes. Never throws.
QByteArray compressPhoto(const PhotoCompressionJob& job);

// The photo decoded upright and, when wider, scaled down to maxWidth while decoding (for
// previews). Null when it does not decode.
QImage decodePhotoAtMost(const QByteArray& bytes, int maxWidth);

// An alpha channel at all (a palette's alpha counts).
bool imageHasAlpha(const QImage& image);
// At least one pixel below full opacity.
bool imageHasTransparency(const QImage& image);

class PhotoCompressor {
public:
    using Progress = std::function<void(int done, int total)>;
    using Skip = std::function<void(int index, PhotoSkipReason reason)>;
    using CompressAll = std::function<QCoro::Task<QList<QByteArray>>(QList<QByteArray> photos, Progress onProgress,
                                                                     Skip onSkip, int maxWidth, int quality)>;
    using StartTask = std::function<QFuture<QByteArray>(const PhotoCompressionJob& job)>;

    // What compressWithProgress runs; tests replace it.
    static CompressAll compressAllOperation;
    // Starts compressPhoto in a background task; tests replace it with one that fails.
    static StartTask startTask;

    // Shows the progress dialog over `context` while the photos are compressed and
    // removes it afterwards, also when the work fails.
    static QCoro::Task<PhotoCompression> compressWithProgress(QWidget* context, QList<QByteArray> photos,
                                                              int maxWidth = 1920, int quality = 90);
    // One photo after the other; the accepted outputs in input order.
    static QCoro::Task<QList<QByteArray>> compressAll(QList<QByteArray> photos, Progress onProgress = {},
                                                      Skip onSkip = {}, int maxWidth = 1920, int quality = 90);
    // In a background task, or on this thread when the task cannot run. Never throws.
    static QCoro::Task<QByteArray> compressOne(QByteArray bytes, int maxWidth, int quality);
    // False for JPEG bytes without decoding, and on any failure. Never throws.
    static QCoro::Task<bool> hasTransparency(QByteArray bytes);
};

}  // namespace qw
