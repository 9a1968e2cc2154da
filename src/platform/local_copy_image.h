#pragma once
// Image loading for attachments: the local copy first, the network fallback
// when the copy is empty or unreadable; and the tile loader's lookup.
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

// Decodes an image file or its bytes, turned as its EXIF data says and, with a size, shrunk to
// fit inside it (never enlarged). A null image when it does not decode.
QImage decodeImageBytes(const QByteArray& bytes, const std::optional<QSize>& fitInside = std::nullopt);
QImage decodeImageFile(const QString& path, const std::optional<QSize>& fitInside = std::nullopt);

class LocalCopyImage {
public:
    // Supplies a file for the URL when the local copy cannot be used.
    using FallbackFetch = std::function<QCoro::Task<QString>(QString url)>;
    // nullptr: the shared network-image file cache's single-file fetch.
    static void setFallbackFetch(FallbackFetch fetch);

    LocalCopyImage(QString file, QString url, double scale = 1.0)
        : file_(std::move(file)), url_(std::move(url)), scale_(scale) {}

    // Same file and scale: the same image.
    bool operator==(const LocalCopyImage& o) const { return file_ == o.file_ && scale_ == o.scale_; }
    const QString& file() const { return file_; }
    const QString& url() const { return url_; }

    struct Loaded {
        QImage image;           // null when neither the copy nor the fallback decodes
        bool fromCopy = false;  // false: the fallback's file
    };
    // A copy that decodes answers without waiting; a null image (and a log line) when neither the
    // copy nor the fallback decodes.
    QCoro::Task<Loaded> loadImage(std::optional<QSize> fitInside = std::nullopt) const;

private:
    QString file_;
    QString url_;
    double scale_;
};

// The attachment tile's loader: known local files by URL (read on the next
// build), a redraw while the tile is shown, and a background prime when
// there is no copy yet.
QHash<QString, QString>& attachmentLocalFiles();
// The local copy of a remote attachment known right now, without waiting: the file remembered
// for the URL, else the cache's copy when the file exists (then remembered). None for an empty
// source or one that is not a URL.
std::optional<QString> localAttachmentFileFor(const QString& source);
QCoro::Task<void> loadAttachmentLocalFile(QString url, QPointer<QObject> tile,
                                          std::function<void(std::optional<QString>)> redraw);

}  // namespace qw
