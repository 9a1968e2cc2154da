#include "platform/local_copy_image.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "platform/http_get.h"
#include "platform/local_attachment_cache.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {
LocalCopyImage::FallbackFetch g_fetch;

QCoro::Task<QString> downloadToTemp(QString url) {
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->path() + QLatin1Char('/') + LocalAttachmentCache::keyFor(url);
    auto getting = attachmentHttpGetToFile(url, std::chrono::milliseconds(20'000), path, kMaxAttachmentDownloadBytes);
    const FileGetResult r = co_await std::move(getting);
    if (r.status != 200 || r.bytes == 0)
        throw std::runtime_error("image download failed: HTTP " + std::to_string(r.status));
    co_return path;
}

QImage decodeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) throw std::runtime_error("boş kopya");
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) throw std::runtime_error("cannot decode " + path.toStdString());
    return image;
}
}  // namespace

void LocalCopyImage::setFallbackFetch(FallbackFetch fetch) { g_fetch = std::move(fetch); }

QCoro::Task<QImage> LocalCopyImage::load() const {
    const QString file = file_;
    const QString url = url_;
    std::optional<QImage> local;
    try {
        local = decodeFile(file);
    } catch (const std::exception&) {}
    if (local) co_return *local;
    const FallbackFetch fetch = g_fetch ? g_fetch : FallbackFetch(&downloadToTemp);
    QString error;
    try {
        auto fetching = fetch(url);
        const QString fallback = co_await std::move(fetching);
        local = decodeFile(fallback);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!local) debugLog(QStringLiteral("[LocalCopyImage] cannot load ") + url + QStringLiteral(": ") + error);
    co_return local.value_or(QImage());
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
