/*
 * Writes ZIP archives entry by entry and reads them back into memory through minizip. A writer
 * opens the file in its constructor, takes any number of add() calls and is closed by finish(), or
 * by the destructor if finish() was not reached; a null handle marks the closed state. The reader
 * walks the entries in order, filters them by name, unpacks each in blocks while counting against
 * the limits, and keeps an entry only after its checksum has matched. Failures are thrown as
 * std::runtime_error or a type derived from it, except that an archive that cannot be opened for
 * reading gives an empty list.
 */
#include "core/zip_archive.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdexcept>

namespace qw {

namespace {

// Names are stored as UTF-8, which bit 11 of the entry's flags says.
constexpr uLong kUtf8Names = 1u << 11;

// Photos, PDFs and archives are compressed already: deflating them again costs time and saves
// nothing, so they are stored as they are. Known by their first bytes, whatever their name.
bool alreadyCompressed(const QByteArray& b) {
    // The length is passed explicitly because a signature may contain a zero byte, as xz does. The
    // size test comes first, so short or empty data never reaches memcmp: the WebP test at offset
    // 8 needs 12 bytes. A false match costs only space, as the entry is then stored instead of
    // deflated.
    const auto starts = [&b](const char* magic, qsizetype n, qsizetype at = 0) {
        return b.size() >= at + n && std::memcmp(b.constData() + at, magic, size_t(n)) == 0;
    };
    return starts("\xFF\xD8\xFF", 3)                              // JPEG
           || starts("\x89PNG\r\n\x1A\n", 8)                      // PNG
           || starts("GIF8", 4)                                   // GIF
           || (starts("RIFF", 4) && starts("WEBP", 4, 8))         // WebP
           || starts("ftyp", 4, 4)                                // HEIC, HEIF, AVIF, MP4
           || starts("%PDF-", 5)                                  // PDF
           || starts("PK\x03\x04", 4) || starts("PK\x05\x06", 4)  // ZIP, XLSX, DOCX
           || starts("\x1F\x8B", 2)                               // gzip
           || starts("7z\xBC\xAF\x27\x1C", 6)                     // 7-Zip
           || starts("\xFD\x37zXZ\0", 6)                          // xz
           || starts("BZh", 3)                                    // bzip2
           || starts("\x28\xB5\x2F\xFD", 4);                      // zstd
}

[[noreturn]] void fail(const char* what, const QString& name) {
    throw std::runtime_error(std::string(what) + name.toStdString());
}

}  // namespace

ZipWriter::ZipWriter(const QString& path) {
    // APPEND_STATUS_CREATE starts a new archive, replacing a file already at this path.
    zip_ = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip_) fail("the archive cannot be written: ", path);
}

ZipWriter::~ZipWriter() {
    // The result of closing is dropped here, since a destructor must not throw; call finish() to
    // learn of a failure.
    if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
}

void ZipWriter::add(const QString& name, const QByteArray& bytes) {
    if (!zip_) fail("the archive is already finished: ", name);
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_sec = uInt(now.time().second());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_mday = uInt(now.date().day());
    // minizip counts months from 0 and Qt from 1, so March goes in as 2. The year is passed in
    // full.
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_year = uInt(now.date().year());
    const QByteArray utf8 = name.toUtf8();
    // Sizes from 0xffffffff up do not fit the classic 32-bit fields, where that value itself is
    // the ZIP64 marker. The choice is made before the data because the entry's header is written
    // first.
    const bool large = bytes.size() >= 0xffffffffLL;
    auto* zip = static_cast<zipFile>(zip_);
    const bool store = alreadyCompressed(bytes);
    // Negative window bits select raw deflate without a zlib header, which is the form ZIP entries
    // hold.
    if (zipOpenNewFileInZip4_64(zip, utf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr, store ? 0 : Z_DEFLATED,
                                store ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, kUtf8Names, large ? 1 : 0) != ZIP_OK)
        fail("the archive entry cannot be written: ", name);
    // zipWriteInFileInZip takes at most 4 GiB - 1 a call.
    qsizetype at = 0;
    // Blocks of at most 1 GiB: 2.5 GiB takes three calls. The minimum is taken in qsizetype before
    // narrowing to unsigned. Empty data skips the loop and leaves an entry of length zero.
    while (at < bytes.size()) {
        const unsigned chunk = unsigned(std::min<qsizetype>(bytes.size() - at, 1 << 30));
        if (zipWriteInFileInZip(zip, bytes.constData() + at, chunk) != ZIP_OK) {
            zipCloseFileInZip(zip);
            fail("the archive entry cannot be written: ", name);
        }
        at += chunk;
    }
    if (zipCloseFileInZip(zip) != ZIP_OK) fail("the archive entry cannot be written: ", name);
}

void ZipWriter::finish() {
    if (!zip_) return;
    const int closed = zipClose(static_cast<zipFile>(zip_), nullptr);
    // Cleared before the result is checked: if this throws, the destructor must not close the same
    // handle again. A second finish() returns at once.
    zip_ = nullptr;
    if (closed != ZIP_OK) throw std::runtime_error("the archive cannot be finished");
}

QList<ZipEntry> readZipArchive(const QString& path, const ZipReadLimits& limits,
                               const std::function<bool(const QString& name)>& wanted) {
    QList<ZipEntry> out;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) return out;
    // Closes the archive on each way out, including the throws below.
    struct Closer {
        unzFile z;
        ~Closer() { unzClose(z); }
    } closer{zip};
    qint64 total = 0;
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw std::runtime_error("the archive cannot be read: " + path.toStdString());
        // The first info call only tells the name's length; the second fills a buffer of exactly
        // that size.
        QByteArray rawName(qsizetype(info.size_filename), Qt::Uninitialized);
        unzGetCurrentFileInfo64(zip, &info, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr, 0);
        ZipEntry entry;
        entry.name = (info.flag & kUtf8Names) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        // Rejected entries are never opened, so they count towards no limit.
        if (wanted && !wanted(entry.name)) continue;
        if (unzOpenCurrentFile(zip) != UNZ_OK) fail("the archive entry cannot be read: ", entry.name);
        const qint64 announced = qint64(info.uncompressed_size);
        // The announced size only serves to allocate ahead, and not when it exceeds the entry
        // limit; the loop below goes by the bytes really unpacked.
        if (limits.maxEntryBytes <= 0 || announced <= limits.maxEntryBytes)
            entry.bytes.reserve(qsizetype(std::max<qint64>(0, announced)));
        // At least 1, so the ratio below never divides by zero.
        const qint64 packed = std::max<qint64>(1, qint64(info.compressed_size));
        char buffer[1 << 16];
        int n = 0;
        qint64 unpacked = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
            unpacked += n;
            total += n;
            const bool tooBig = limits.maxEntryBytes > 0 && unpacked > limits.maxEntryBytes;
            const bool tooMuch = limits.maxTotalBytes > 0 && total > limits.maxTotalBytes;
            // Whole-number division: with 20,000 packed bytes and a maxRatio of 100, the limit is
            // passed from 2,020,000 unpacked bytes on.
            const bool tooDense = limits.maxRatio > 0 && unpacked > (1 << 20) && unpacked / packed > limits.maxRatio;
            // Checked before the block is appended, so bytes beyond a limit are never kept.
            if (tooBig || tooMuch || tooDense) {
                unzCloseCurrentFile(zip);
                throw ZipLimitExceeded("the archive entry unpacks beyond the limit: " + entry.name.toStdString());
            }
            entry.bytes.append(buffer, n);
        }
        // minizip reports a checksum mismatch only when the entry is closed after being read to
        // its end, so the close result counts as much as the reads. A negative n is a read error,
        // while 0 is the normal end.
        const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
        if (n < 0 || !crcOk) fail("the archive entry cannot be read: ", entry.name);
        out << entry;
    }
    return out;
}

}  // namespace qw
