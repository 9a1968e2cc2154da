/*
 * Checks a picked file and throws a PickError at the first rule it breaks; a normal return means
 * the check passed. The size check needs only a name and a byte count, so it can run before the
 * content is loaded. Image decoding then tests the format, the announced pixels, the decoded
 * pixels and, for a JPEG, its end marker, in that order. The PDF check looks at the leading bytes
 * alone.
 */
#include "platform/picked_file_check.h"

#include "platform/file_picker.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace qw {

namespace {

// Rounds up, so a file one byte over 60 MiB is shown as 61 and not as equal to its limit.
QString megabytes(qint64 bytes) { return QString::number(qint64(std::ceil(double(bytes) / 1048576.0))); }

const QStringList& rawImageSuffixes() {
    static const QStringList s = {QStringLiteral("dng"), QStringLiteral("cr2"), QStringLiteral("cr3"),
                                  QStringLiteral("nef"), QStringLiteral("arw"), QStringLiteral("orf"),
                                  QStringLiteral("rw2"), QStringLiteral("raf"), QStringLiteral("raw")};
    return s;
}

[[noreturn]] void throwUndecodable(const QString& name, const QString& why) {
    // suffix() takes the text after the last dot, and lower case matches the list: "IMG.1.CR2"
    // gives "cr2". The suffix only adds a detail to the error; it does not decide whether the
    // image is refused.
    const QString suffix = QFileInfo(name).suffix().toLower();
    const std::optional<QString> details = rawImageSuffixes().contains(suffix)
                                               ? std::optional<QString>(QStringLiteral("raw-image (") + suffix + ')')
                                               : std::nullopt;
    throw PickError(QStringLiteral("invalid_image"), why, details, {{QStringLiteral("name"), name}});
}

void checkPixels(const QString& name, QSize size) {
    // The product is taken in 64 bits because 50000 x 50000 would overflow an int. An image of
    // exactly the limit passes.
    if (qint64(size.width()) * size.height() <= kMaxPickedImagePixels) return;
    // The limit argument is in whole megapixels (50), while width and height stay in pixels.
    throw PickError(QStringLiteral("image_too_many_pixels"),
                    QStringLiteral("%1 x %2 pixels").arg(size.width()).arg(size.height()), std::nullopt,
                    {{QStringLiteral("name"), name},
                     {QStringLiteral("width"), QString::number(size.width())},
                     {QStringLiteral("height"), QString::number(size.height())},
                     {QStringLiteral("limit"), QString::number(kMaxPickedImagePixels / 1'000'000)}});
}

}  // namespace

// PDFs and other documents share one cap.
qint64 maxPickedBytes(PickedKind kind) {
    return kind == PickedKind::image ? kMaxPickedImageBytes : kMaxPickedDocumentBytes;
}

void checkPickedSize(const QString& name, qint64 size, PickedKind kind) {
    const qint64 cap = maxPickedBytes(kind);
    if (size <= cap) return;
    throw PickError(QStringLiteral("file_too_large"), QStringLiteral("%1 bytes, at most %2").arg(size).arg(cap),
                    std::nullopt,
                    {{QStringLiteral("name"), name},
                     {QStringLiteral("size"), megabytes(size)},
                     {QStringLiteral("limit"), megabytes(cap)}});
}

QImage decodePickedImage(const QString& name, const QByteArray& bytes) {
    // The reader keeps a pointer to this buffer, so the buffer is declared first and outlives it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file. Width and height may then be swapped against the
    // announced size, but their product, which checkPixels tests, stays the same.
    reader.setAutoTransform(true);
    // The pixel limit is the guard; the reader's own limit only has to let 16-bit images under it through.
    reader.setAllocationLimit(int(kMaxPickedImagePixels * 8 / (1024 * 1024)) + 1);
    if (!reader.canRead()) throwUndecodable(name, reader.errorString());
    const QSize announced = reader.size();
    if (announced.isValid()) checkPixels(name, announced);
    // Asked before read(), because the reader may no longer name a format once the image has been
    // consumed.
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull()) throwUndecodable(name, reader.errorString());
    // A format whose header tells no size was bounded by the reader's limit alone.
    checkPixels(name, image.size());
    if (format == "jpeg" && !jpegIsComplete(bytes)) throwUndecodable(name, QStringLiteral("JPEG data cut short"));
    return image;
}

void checkPickedPdf(const QString& name, const QByteArray& bytes) {
    if (bytes.startsWith("%PDF-")) return;
    throw PickError(QStringLiteral("not_pdf"), QStringLiteral("no PDF header"), std::nullopt,
                    {{QStringLiteral("name"), name}});
}

// Walks the segments instead of searching for FF D9, because a thumbnail embedded in a segment has
// an end marker of its own. Bytes after the real end marker do not matter.
bool jpegIsComplete(const QByteArray& bytes) {
    const auto at = [&bytes](qsizetype i) { return uchar(bytes[i]); };
    const qsizetype n = bytes.size();
    if (n < 4 || at(0) != 0xFF || at(1) != 0xD8) return false;
    qsizetype i = 2;
    while (i + 1 < n) {
        // Stray bytes between segments are skipped, as decoders do.
        if (at(i) != 0xFF) {
            ++i;
            continue;
        }
        const uchar marker = at(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length follows
            i += 2;
            continue;
        }
        if (i + 3 >= n) return false;
        // The length is big-endian and counts its own two bytes but not the marker: FF E0 00 10
        // gives 16, so i moves on by 18. A length below 2 is therefore impossible.
        const qsizetype length = (qsizetype(at(i + 2)) << 8) | at(i + 3);
        if (length < 2) return false;
        // This may land past the end of the data; the loop then stops and the answer is false.
        i += 2 + length;
        if (marker != 0xDA) continue;
        // Scan data runs to the next marker; FF 00 is a stuffed byte and FF D0..D7 a restart.
        while (i + 1 < n) {
            if (at(i) == 0xFF) {
                const uchar next = at(i + 1);
                // Leaves i on the FF, so the outer loop reads the marker itself: D9 ends the
                // image, while another DA starts a further scan, as in progressive files.
                if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
                i += 2;
                continue;
            }
            ++i;
        }
    }
    return false;
}

}  // namespace qw
