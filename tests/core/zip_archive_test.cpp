/*
 * Writes archives with ZipWriter, reads them back with readZipArchive and compares names, bytes
 * and order. A small reader of the raw file finds out how each entry was packed, which the round
 * trip alone would not show. An archive has to be finished before it is read, and adding to a
 * finished one throws. The last test separates input that is no archive, which reads as empty,
 * from a damaged archive, which throws.
 */
#include "core/zip_archive.h"

#include "support/photo_bytes.h"
#include "support/sample_pdf.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace qw;

namespace {

// Reads n bytes, four at most, as a little endian number, starting with the highest: 08 00 gives 0
// * 256 + 8 = 8. The cast to quint8 keeps bytes above 7F from turning negative. The caller has to
// make sure that the range lies inside the data.
quint32 le(const QByteArray& b, qsizetype at, int n) {
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Each entry's compression method as the archive's central directory records it (0 stored,
// 8 deflated), read from the file's bytes.
QMap<QString, int> methodsIn(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    QMap<QString, int> out;
    // "PK", 1, 2 opens each record of the central directory. Its fixed part is 46 bytes long, with
    // the method at offset 10, the name length at 28 and the name right behind it. The size check
    // keeps the fixed fields inside the data.
    for (qsizetype at = b.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= b.size();
         at = b.indexOf("PK\x01\x02", at + 46)) {
        const int nameLength = int(le(b, at + 28, 2));
        out.insert(QString::fromUtf8(b.mid(at + 46, nameLength)), int(le(b, at + 10, 2)));
    }
    return out;
}

// Bytes that hardly compress, yet are the same on every run because the seed is fixed.
QByteArray noise(qsizetype n, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b) c = char(rng());
    return b;
}

TEST(ZipArchive, EntriesComeBackAsWrittenInTheirOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.zip");
    // Covers names with folders, spaces and non-Latin letters, an empty entry, and bytes with a
    // zero among them, whose length is therefore given.
    const QList<ZipEntry> written = {
        {QStringLiteral("list.csv"), QByteArray("a;b\n1;2\n")},
        {QString::fromUtf8("2025-03 März/Müller über Straße.pdf"), QByteArray(70000, 'x')},
        {QString::fromUtf8("収据/領収書.txt"), QByteArray()},
        {QStringLiteral("deep/er/bin.dat"), QByteArray("\0\1\2\xff", 4)},
    };
    // finish() has to come before the reading below, as it completes the archive.
    ZipWriter zip(path);
    for (const ZipEntry& e : written) zip.add(e.name, e.bytes);
    zip.finish();
    const QList<ZipEntry> read = readZipArchive(path);
    // Fatal, because the loop indexes both lists by the same position.
    ASSERT_EQ(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, written[i].name) << i;
        EXPECT_EQ(read[i].bytes, written[i].bytes) << i;
    }
    // Deflated: the long run of one byte takes far less than its length.
    EXPECT_LT(QFile(path).size(), 10000);
}

// Compressed kinds are known by their first bytes, not their names, and go in stored; the rest
// is deflated. Either way the bytes come back as written.
TEST(ZipArchive, CompressedKindsAreStoredTheRestDeflated) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kinds.zip");
    QTemporaryDir inner;
    const QString innerPath = inner.filePath("inner.zip");
    {
        // The writer is gone at the end of this block, before the inner file is opened for
        // reading.
        ZipWriter zip(innerPath);
        zip.add("a.txt", QByteArray(5000, 'a'));
        zip.finish();
    }
    QFile innerFile(innerPath);
    ASSERT_TRUE(innerFile.open(QIODevice::ReadOnly));
    const QByteArray innerZip = innerFile.readAll();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray jpeg = test::encodeImage(image, "JPEG");
    const QByteArray png = test::encodeImage(image, "PNG");
    // If an image format could not be written, its case below would test something other than that
    // kind of file.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF") && png.startsWith("\x89PNG")) << "the image writers work";
    // ISO media boxes: size, then "ftyp" and the brand.
    const QByteArray heic = QByteArray("\0\0\0\x18"
                                       "ftypheic",
                                       12) +
                            noise(3000, 3);
    struct Case {
        const char* name;
        QByteArray bytes;
        int method;
    };
    // Method 0 is stored, 8 is deflated. riff.wav opens with the same four bytes as photo.webp and
    // differs at byte 8, so "RIFF" alone must not decide. short.bin has two of the three JPEG
    // bytes. Lengths are spelled out where a literal contains zeros.
    const std::vector<Case> cases = {
        {"photo.jpg", jpeg + noise(200000, 1), 0},  // past minizip's 64 KiB buffer
        {"photo.png", png, 0},
        {"photo.gif", QByteArray("GIF89a") + noise(500, 2), 0},
        {"photo.webp", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) + noise(800, 4), 0},
        {"photo.heic", heic, 0},
        {"report.pdf", test::samplePdf(1, 3), 0},
        {"nested.zip", innerZip, 0},
        {"notes.gz", QByteArray("\x1F\x8B\x08\0", 4) + noise(300, 5), 0},
        {"named.jpg", QByteArray(40000, 'j'), 8},  // a JPEG by name only
        {"table.csv", QByteArray("date;amount\n").repeated(2000), 8},
        {"summary.txt", QByteArray("\xEF\xBB\xBFTotal: 12,00\n"), 8},
        {"empty.txt", QByteArray(), 8},
        {"short.bin", QByteArray("\xFF\xD8", 2), 8},  // too short to be a JPEG
        {"riff.wav", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) + QByteArray(3000, '\0'), 8},
    };
    ZipWriter zip(path);
    for (const Case& c : cases) zip.add(c.name, c.bytes);
    zip.finish();

    const QMap<QString, int> methods = methodsIn(path);
    const QList<ZipEntry> read = readZipArchive(path);
    ASSERT_EQ(read.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The default of -1 keeps a missing entry from passing as stored, which is 0. The scan
        // also meets the record of a.txt inside the stored nested.zip; looking up by name leaves
        // that extra one without effect.
        EXPECT_EQ(methods.value(c.name, -1), c.method) << c.name;
        EXPECT_EQ(read[qsizetype(i)].name, c.name);
        EXPECT_EQ(read[qsizetype(i)].bytes, c.bytes) << c.name;
    }
}

TEST(ZipArchive, FailuresAreSaidNotSwallowed) {
    QTemporaryDir dir;
    // The constructor itself throws when the folder does not exist; it does not wait for the first
    // entry.
    EXPECT_THROW(ZipWriter(dir.filePath("missing/folder/out.zip")), std::runtime_error);
    ZipWriter finished(dir.filePath("done.zip"));
    finished.finish();
    EXPECT_THROW(finished.add("late.txt", "x"), std::runtime_error);

    // Not an archive, or no file: nothing to read.
    QFile text(dir.filePath("plain.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a zip at all");
    text.close();
    EXPECT_TRUE(readZipArchive(text.fileName()).isEmpty());
    EXPECT_TRUE(readZipArchive(dir.filePath("nothing.zip")).isEmpty());

    // A damaged entry is an error, not a short file.
    const QString path = dir.filePath("damaged.zip");
    {
        ZipWriter zip(path);
        zip.add("data.txt", QByteArray(4000, 'q') + QByteArray("end"));
        zip.finish();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The first "data.txt" in the file is in the entry's local header. Eight steps over the name
    // and four more lead into the data.
    const qsizetype at = bytes.indexOf("data.txt") + 8 + 4;  // inside the compressed data
    // XOR with a value other than zero is sure to change the byte.
    bytes[at] = char(bytes[at] ^ 0x5a);
    // Reading left the position at the end. Writing from the start puts back the same number of
    // bytes, so the rest of the archive stays as it was.
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_THROW(readZipArchive(path), std::runtime_error);
}

}  // namespace
