#include "backend/bounded_download.h"

namespace qw {

DownloadTooLargeError::DownloadTooLargeError(qint64 limitBytes)
    : AppException(QStringLiteral("Download larger than %1 bytes").arg(limitBytes)), limitBytes_(limitBytes) {}

BoundedFileWriter::BoundedFileWriter(const QString& path, qint64 limitBytes) : file_(path), limit_(limitBytes) {}

bool BoundedFileWriter::announce(std::optional<qint64> length) {
    if (length && *length > limit_) tooLarge_ = true;
    return !tooLarge_;
}

bool BoundedFileWriter::open() {
    if (!opened_) opened_ = file_.open(QIODevice::WriteOnly);
    return opened_;
}

bool BoundedFileWriter::write(QByteArrayView piece) {
    if (tooLarge_) return false;
    if (written_ + piece.size() > limit_) {
        tooLarge_ = true;
        file_.cancelWriting();
        return false;
    }
    if (piece.isEmpty()) return true;
    if (!open() || file_.write(piece.data(), piece.size()) != piece.size()) return false;
    written_ += piece.size();
    return true;
}

bool BoundedFileWriter::commit() { return !tooLarge_ && open() && file_.commit(); }

}  // namespace qw
