/*
 * Holds a download to a byte limit while its pieces arrive. announce can refuse it by its declared
 * length, write by the running total; either sets tooLarge_, after which writes and the file's
 * commit fail.
 */
#include "backend/bounded_download.h"

namespace qw {

DownloadTooLargeError::DownloadTooLargeError(qint64 limitBytes, qint64 seenBytes)
    : AppException(QStringLiteral("Download larger than %1 bytes").arg(limitBytes)),
      limitBytes_(limitBytes),
      seenBytes_(seenBytes) {}

bool BoundedSink::announce(std::optional<qint64> length) {
    if (length && *length > limit_) {
        tooLarge_ = true;
        seen_ = *length;
    }
    return !tooLarge_;
}

bool BoundedSink::write(QByteArrayView piece) {
    if (tooLarge_) return false;
    // Checked before keeping: at limit 10 with 8 written, a piece of 3 is refused whole and seen_
    // becomes 11.
    if (written_ + piece.size() > limit_) {
        tooLarge_ = true;
        seen_ = written_ + piece.size();
        drop();
        return false;
    }
    if (piece.isEmpty()) return true;
    if (!keep(piece)) return false;
    written_ += piece.size();
    return true;
}

BoundedFileWriter::BoundedFileWriter(const QString& path, qint64 limitBytes) : BoundedSink(limitBytes), file_(path) {}

bool BoundedFileWriter::open() {
    if (!opened_) opened_ = file_.open(QIODevice::WriteOnly);
    return opened_;
}

bool BoundedFileWriter::keep(QByteArrayView piece) {
    return open() && file_.write(piece.data(), piece.size()) == piece.size();
}

// Opening here lets an empty download still produce its file.
bool BoundedFileWriter::commit() { return !tooLarge() && open() && file_.commit(); }

}  // namespace qw
