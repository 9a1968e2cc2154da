#pragma once
// A download written to its file as it comes, up to a bound: memory does not grow with the
// file, and the file appears whole or not at all.
#include "core/errors.h"

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <optional>

namespace qw {

// The file is larger than the download may be. Text: "Download larger than <n> bytes".
class DownloadTooLargeError : public AppException {
public:
    explicit DownloadTooLargeError(qint64 limitBytes);
    qint64 limitBytes() const { return limitBytes_; }

private:
    qint64 limitBytes_;
};

class BoundedFileWriter {
public:
    BoundedFileWriter(const QString& path, qint64 limitBytes);
    BoundedFileWriter(const BoundedFileWriter&) = delete;
    BoundedFileWriter& operator=(const BoundedFileWriter&) = delete;

    // The length the answer announces (none when it gives none): false when above the bound.
    bool announce(std::optional<qint64> length);
    // False once the bytes pass the bound, or when the file cannot be written.
    bool write(QByteArrayView piece);
    // Puts the file in place; false, and nothing in place, when it cannot.
    bool commit();
    // Whether the bound is what stopped it.
    bool tooLarge() const { return tooLarge_; }
    qint64 written() const { return written_; }
    qint64 limitBytes() const { return limit_; }
    QString errorString() const { return file_.errorString(); }

private:
    bool open();

    QSaveFile file_;  // never committed: its temporary file goes with it
    qint64 limit_;
    qint64 written_ = 0;
    bool opened_ = false;
    bool tooLarge_ = false;
};

}  // namespace qw
