#include "platform/local_copy_image.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "platform/local_attachment_cache.h"
#include "platform/network_image_cache.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <stdexcept>

namespace qw {

namespace {
LocalCopyImage::FallbackFetch g_fetch;

QImage readFitting(QImageReader& reader, const std::optional<QSize>& fitInside) {
    reader.setAutoTransform(true);
    if (fitInside && fitInside->isValid()) {
        const QSize natural = reader.size();
        if (natural.isValid() && (natural.width() > fitInside->width() || natural.height() > fitInside->height()))
            reader.setScaledSize(natural.scaled(*fitInside, Qt::KeepAspectRatio));
    }
    return reader.read();
}

QImage decodeOrThrow(const QString& path, const std::optional<QSize>& fitInside) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) throw std::runtime_error("boş kopya");
    QImage image = decodeImageBytes(bytes, fitInside);
    if (image.isNull()) throw std::runtime_error("cannot decode " + path.toStdString());
    return image;
}
}  // namespace

QImage decodeImageBytes(const QByteArray& bytes, const std::optional<QSize>& fitInside) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readFitting(reader, fitInside);
}

QImage decodeImageFile(const QString& path, const std::optional<QSize>& fitInside) {
    QImageReader reader(path);
    return readFitting(reader, fitInside);
}

void LocalCopyImage::setFallbackFetch(FallbackFetch fetch) { g_fetch = std::move(fetch); }

QCoro::Task<LocalCopyImage::Loaded> LocalCopyImage::loadImage(std::optional<QSize> fitInside) const {
    const QString file = file_;
    const QString url = url_;
    Loaded out;
    try {
        out.image = decodeOrThrow(file, fitInside);
        out.fromCopy = true;
    } catch (const std::exception&) {}
    if (out.fromCopy) co_return out;
    QString error;
    try {
        FallbackFetch fetch = g_fetch;
        if (!fetch) fetch = [](QString u) { return NetworkImageCache::instance().getSingleFile(std::move(u)); };
        auto fetching = fetch(url);
        const QString fallback = co_await std::move(fetching);
        out.image = decodeOrThrow(fallback, fitInside);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (out.image.isNull())
        debugLog(QStringLiteral("[LocalCopyImage] cannot load ") + url + QStringLiteral(": ") + error);
    co_return out;
}

QHash<QString, QString>& attachmentLocalFiles() {
    static QHash<QString, QString> files;
    return files;
}

std::optional<QString> localAttachmentFileFor(const QString& source) {
    if (source.isEmpty() || !source.startsWith(QLatin1String("http"))) return std::nullopt;
    QHash<QString, QString>& known = attachmentLocalFiles();
    if (const auto it = known.constFind(source); it != known.constEnd()) return it.value();
    std::optional<QString> file = LocalAttachmentCache::instance().cachedFileSync(source);
    if (file) known.insert(source, *file);
    return file;
}

QCoro::Task<void> loadAttachmentLocalFile(QString url, QPointer<QObject> tile,
                                          std::function<void(std::optional<QString>)> redraw) {
    if (url.isEmpty() || !url.startsWith(QLatin1String("http"))) {
        if (tile && redraw) redraw(std::nullopt);
        co_return;
    }
    LocalAttachmentCache& cache = LocalAttachmentCache::instance();
    const std::optional<QString> file = cache.localFileFor(url);
    if (file) attachmentLocalFiles().insert(url, *file);
    if (!tile) co_return;
    if (redraw) redraw(file);
    if (!file) {
        detach(cache.prime(url), nullptr, QStringLiteral("LocalCopyImage"));  // in the background
    }
}

}  // namespace qw
