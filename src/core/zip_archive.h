#pragma once
// ZIP archives through the system's minizip: written entry by entry, read back whole. One zip
// library in the process (the workbook writer uses the same one).
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

namespace qw {

// The archive being written at `path`: one entry at a time, each closed before the next. Throws
// when the file or an entry cannot be written; a writer dropped before finish() leaves the file
// closed but incomplete.
class ZipWriter {
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds `bytes` under `name` (UTF-8, "/" between folders): stored when they are compressed
    // already (JPEG, PNG, GIF, WebP, HEIC, PDF, ZIP and the like, known by their first bytes),
    // else deflated.
    void add(const QString& name, const QByteArray& bytes);
    void finish();

private:
    void* zip_ = nullptr;
};

struct ZipEntry {
    QString name;
    QByteArray bytes;
};

// Bounds for reading an archive from outside: the bytes actually unpacked are counted, so a
// header that lies about sizes does not help. Zero means no bound.
struct ZipReadLimits {
    qint64 maxEntryBytes = 0;
    qint64 maxTotalBytes = 0;
    // Unpacked to packed size of one entry, checked once the entry passes 1 MiB.
    qint64 maxRatio = 0;
};
class ZipLimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The entries `wanted` accepts (all when unset) in their stored order, within the limits;
// ZipLimitExceeded when one is passed. Empty when the archive cannot be opened; throws when an
// entry cannot be read.
QList<ZipEntry> readZipArchive(const QString& path, const ZipReadLimits& limits = {},
                               const std::function<bool(const QString& name)>& wanted = {});

}  // namespace qw
