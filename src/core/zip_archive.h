#pragma once
// ZIP archives through the system's minizip: written entry by entry, read back whole. One zip
// library in the process (the workbook writer uses the same one).
#include <QByteArray>
#include <QList>
#include <QString>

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

    // Adds `bytes` under `name` (UTF-8, "/" between folders), deflated.
    void add(const QString& name, const QByteArray& bytes);
    void finish();

private:
    void* zip_ = nullptr;
};

struct ZipEntry {
    QString name;
    QByteArray bytes;
};

// Every entry of the archive at `path` in its stored order; empty when it cannot be opened.
// Throws when an entry cannot be read.
QList<ZipEntry> readZipArchive(const QString& path);

}  // namespace qw
