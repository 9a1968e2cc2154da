/*
 * Maps an image URL to a file on disk and downloads it only when no fresh, non-empty copy exists.
 * getSingleFile asks filePathFor for the path, which in turn makes folder() create the cache
 * folder on first use. A download goes through the replaceable get_ into a temporary file that
 * then takes the cached name.
 */
#include "platform/network_image_cache.h"

#include "core/timestamps.h"
#include "platform/local_attachment_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <stdexcept>

namespace qw {

namespace {
NetworkImageCache* g_images = nullptr;
}  // namespace

NetworkImageStatusError::NetworkImageStatusError(int status, const QString& url)
    : AppException(QStringLiteral("image HTTP %1: ").arg(status) + url), status_(status) {}

NetworkImageCache& NetworkImageCache::instance() {
    static NetworkImageCache cache;
    return g_images ? *g_images : cache;
}

void NetworkImageCache::setInstance(NetworkImageCache* cache) { g_images = cache; }

NetworkImageCache::NetworkImageCache(QString folder) : folder_(std::move(folder)), get_(&attachmentHttpGetToFile) {}

QString NetworkImageCache::folder() {
    if (resolved_) return folder_;
    QString f = folder_;
    if (f.isEmpty())
        f = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
            QStringLiteral("/Quillworth/network_images");
    // A failure leaves resolved_ false, so the next call tries to create the folder again.
    if (!QDir().mkpath(f)) throw std::runtime_error("cannot create " + f.toStdString());
    folder_ = f;
    resolved_ = true;
    return folder_;
}

QString NetworkImageCache::filePathFor(const QString& url) {
    return folder() + QLatin1Char('/') + LocalAttachmentCache::keyFor(url) +
           LocalAttachmentCache::localExtensionFor(url);
}

QCoro::Task<QString> NetworkImageCache::getSingleFile(QString url) {
    const QString path = filePathFor(url);
    const QFileInfo info(path);
    // A zero-length file counts as missing and is downloaded again.
    if (info.exists() && info.size() > 0) {
        const qint64 ageMs = Clock::now().millisSinceEpoch() - info.lastModified().toMSecsSinceEpoch();
        // With 30 days, the limit is 2,592,000,000 ms: a file aged 29 days (2,505,600,000 ms) is
        // returned, one aged exactly 30 days is not.
        if (ageMs < std::chrono::duration_cast<std::chrono::milliseconds>(kStalePeriod).count()) co_return path;
    }
    // Into a file of its own first: a reader of the cached file never sees half an image.
    const QString part = path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
    auto getting = get_(url, kTimeout, part, kMaxAttachmentDownloadBytes);
    const FileGetResult r = co_await std::move(getting);
    if (r.status != 200 || r.bytes <= 0) {
        QFile::remove(part);
        NetworkImageStatusError error(r.status, url);
        error.setObjectGone(storageObjectGone(r.status, r.errorBody));
        throw error;
    }
    // QFile::rename does not overwrite, so the old copy must go first. It goes only after a
    // complete download; an error answer leaves it in place.
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error("cannot keep " + path.toStdString());
    }
    // Dated by the program's clock, which its freshness is read against.
    QFile f(path);
    // ReadWrite keeps the content, and setFileTime needs an open file.
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(Clock::now().toQDateTime(), QFileDevice::FileModificationTime);
    co_return path;
}

}  // namespace qw
