#pragma once
// Encoded photos made in memory for the tests of photo handling.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

namespace qw::test {

inline QByteArray encodeImage(const QImage& image, const char* format = "PNG", int quality = -1) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return buffer.data();
}

// A photo with enough detail that its scan data is most of the file (cut it to cut a scan short).
inline QByteArray noisyJpeg() {
    QImage image(240, 160, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, noise.generate() | 0xFF000000u);
    return encodeImage(image, "JPEG", 90);
}

// A JPEG of `image` with an EXIF block whose orientation tag is `orientation`.
inline QByteArray jpegWithOrientation(const QImage& image, quint16 orientation) {
    QByteArray jpeg = encodeImage(image, "JPEG");
    // APP1: "Exif\0\0", a big-endian TIFF header, one IFD entry (0x0112 SHORT 1), no next IFD.
    QByteArray exif("\xff\xe1\x00\x22"
                    "Exif\0\0"
                    "MM\x00\x2a\x00\x00\x00\x08"
                    "\x00\x01"
                    "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
                    "\x00\x00\x00\x00",
                    36);
    qToBigEndian(orientation, exif.data() + 4 + 6 + 8 + 2 + 8);
    return jpeg.insert(2, exif);
}

}  // namespace qw::test
