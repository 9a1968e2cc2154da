#include "core/zip_archive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qw;

namespace {

TEST(ZipArchive, EntriesComeBackAsWrittenInTheirOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.zip");
    const QList<ZipEntry> written = {
        {QStringLiteral("list.csv"), QByteArray("a;b\n1;2\n")},
        {QString::fromUtf8("2025-03 März/Müller über Straße.pdf"), QByteArray(70000, 'x')},
        {QString::fromUtf8("収据/領収書.txt"), QByteArray()},
        {QStringLiteral("deep/er/bin.dat"), QByteArray("\0\1\2\xff", 4)},
    };
    ZipWriter zip(path);
    for (const ZipEntry& e : written) zip.add(e.name, e.bytes);
    zip.finish();
    const QList<ZipEntry> read = readZipArchive(path);
    ASSERT_EQ(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, written[i].name) << i;
        EXPECT_EQ(read[i].bytes, written[i].bytes) << i;
    }
    // Deflated: the long run of one byte takes far less than its length.
    EXPECT_LT(QFile(path).size(), 10000);
}

TEST(ZipArchive, FailuresAreSaidNotSwallowed) {
    QTemporaryDir dir;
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
    const qsizetype at = bytes.indexOf("data.txt") + 8 + 4;  // inside the compressed data
    bytes[at] = char(bytes[at] ^ 0x5a);
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_THROW(readZipArchive(path), std::runtime_error);
}

}  // namespace
