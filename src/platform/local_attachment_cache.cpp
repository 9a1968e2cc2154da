#include "platform/local_attachment_cache.h"

#include "backend/bounded_download.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>

namespace qw {

namespace {
LocalAttachmentCache* g_cache = nullptr;

bool writeFlushed(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    return ok;
}
}  // namespace

LocalAttachmentCache& LocalAttachmentCache::instance() {
    static LocalAttachmentCache cache;
    return g_cache ? *g_cache : cache;
}

void LocalAttachmentCache::setInstance(LocalAttachmentCache* cache) { g_cache = cache; }

LocalAttachmentCache::LocalAttachmentCache(QString folder, qint64 maxDownloadBytes)
    : folder_(std::move(folder)),
      maxDownloadBytes_(maxDownloadBytes),
      get_(&attachmentHttpGetToFile),
      sleep_([](std::chrono::milliseconds d) { return QCoro::sleepFor(d); }) {}

QString LocalAttachmentCache::attachmentsDirectory() {
    if (resolved_) return folder_;
    QString folder = folder_;
    if (folder.isEmpty()) {
        folder = appDataPath(QStringLiteral("attachments"));
    }
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    folder_ = folder;
    resolved_ = true;
    return folder_;
}

void LocalAttachmentCache::prepareFolder() {
    try {
        attachmentsDirectory();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[LocalAttachmentCache] klasör hazırlanamadı: ") + errorText(e));
    }
}

QString LocalAttachmentCache::keyFor(const QString& url) {
    QByteArray bytes;
    bytes.reserve(url.size());
    for (QChar c : url) bytes.append(char(c.unicode() & 0xff));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString LocalAttachmentCache::localExtensionFor(const QString& url) {
    const QString fallback = QStringLiteral(".bin");
    const QUrl parsed(url);
    if (!parsed.isValid()) return fallback;
    const QString path = parsed.path(QUrl::FullyEncoded);
    const QString segment = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return fallback;
    const QString ext = segment.mid(dot).toLower();
    if (ext.size() < 1 || ext.size() > 6) return fallback;
    // Only plain letters and digits end up in our file names.
    for (qsizetype i = 1; i < ext.size(); ++i) {
        const QChar c = ext.at(i);
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return fallback;
    }
    return ext;
}

QString LocalAttachmentCache::localPathFor(const QString& url) {
    return attachmentsDirectory() + QLatin1Char('/') + keyFor(url) + localExtensionFor(url);
}

QString LocalAttachmentCache::deadMarkerPathFor(const QString& url) {
    return attachmentsDirectory() + QLatin1Char('/') + keyFor(url) + QStringLiteral(".dead");
}

bool LocalAttachmentCache::hasLocalCopy(const QString& url) {
    if (url.isEmpty()) return false;
    try {
        return QFileInfo::exists(localPathFor(url));
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<QString> LocalAttachmentCache::localFileFor(const QString& url) {
    if (!hasLocalCopy(url)) return std::nullopt;
    return localPathFor(url);
}

std::optional<QString> LocalAttachmentCache::cachedFileSync(const QString& url) const {
    if (!resolved_ || url.isEmpty()) return std::nullopt;
    const QString path = folder_ + QLatin1Char('/') + keyFor(url) + localExtensionFor(url);
    if (!QFileInfo::exists(path)) return std::nullopt;
    return path;
}

QString LocalAttachmentCache::store(const QString& url, const QByteArray& bytes) {
    if (url.isEmpty()) return {};
    const QString path = localPathFor(url);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFlushed(path, bytes)) throw std::runtime_error("cannot write " + path.toStdString());
    clearGoneMark(url);
    return path;
}

bool LocalAttachmentCache::isMarkedGone(const QString& url) {
    if (url.isEmpty()) return false;
    try {
        const QString marker = deadMarkerPathFor(url);
        const QFileInfo info(marker);
        if (!info.exists()) return false;
        const qint64 ageMs = Clock::now().millisSinceEpoch() - info.lastModified().toMSecsSinceEpoch();
        if (ageMs < qint64(kDeadMarkerDays) * 24 * 3600 * 1000) return true;
        QFile::remove(marker);
    } catch (const std::exception&) {}
    return false;
}

void LocalAttachmentCache::markGone(const QString& url) {
    try {
        const QString marker = deadMarkerPathFor(url);
        const QDateTime now = Clock::now().toLocal().toQDateTime();
        if (!writeFlushed(marker, now.toString(Qt::ISODateWithMs).toUtf8())) return;
        // Its age is read from its file time against the program's clock: the file is dated by that
        // clock, not by the kernel's, so the two never disagree.
        QFile f(marker);
        if (f.open(QIODevice::ReadWrite)) f.setFileTime(now, QFileDevice::FileModificationTime);
    } catch (const std::exception&) {}
}

void LocalAttachmentCache::clearGoneMark(const QString& url) {
    try {
        const QString marker = deadMarkerPathFor(url);
        if (QFileInfo::exists(marker)) QFile::remove(marker);
    } catch (const std::exception&) {}
}

void LocalAttachmentCache::setHttpGetter(HttpGetter get) {
    get_ = [get = std::move(get)](QString url, std::chrono::milliseconds timeout, QString file, qint64 maxBytes) {
        return storeHttpGet(get, std::move(url), timeout, std::move(file), maxBytes);
    };
}

QCoro::Task<void> LocalAttachmentCache::prime(QString url, bool force) {
    auto downloading = download(std::move(url), force, false);
    co_await std::move(downloading);
}

QCoro::Task<std::optional<QString>> LocalAttachmentCache::fileFor(QString url) {
    if (auto local = localFileFor(url)) co_return local;
    auto downloading = download(url, true, true);
    co_await std::move(downloading);
    co_return localFileFor(url);
}

QCoro::Task<void> LocalAttachmentCache::download(QString url, bool force, bool throwTooLarge) {
    if (url.isEmpty() || !url.startsWith(QLatin1String("http"))) co_return;
    if (hasLocalCopy(url)) co_return;
    if (!force && isMarkedGone(url)) co_return;
    const QString tag = QStringLiteral("[LocalAttachmentCache] prime ");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QString error;
        try {
            auto getting = get_(url, kTimeout, localPathFor(url), maxDownloadBytes_);
            const FileGetResult r = co_await std::move(getting);
            const int s = r.status;
            if (s == 200 && r.bytes > 0) {
                clearGoneMark(url);
                co_return;
            }
            if (s == 408 || s == 429) {
                debugLog(tag + QString::number(s) + QStringLiteral(" for ") + url + QStringLiteral(" — retrying"));
            } else if (storageObjectGone(s, r.errorBody)) {
                markGone(url);
                debugLog(tag + QString::number(s) + QStringLiteral(" for ") + url +
                         QStringLiteral(" — object gone, muting for %1d").arg(kDeadMarkerDays));
                co_return;
            } else if (s >= 400 && s <= 499) {
                debugLog(tag + QString::number(s) + QStringLiteral(" for ") + url + QStringLiteral(" — not retrying"));
                co_return;
            }
        } catch (const DownloadTooLargeError& e) {
            // The same file comes back just as large: no retry.
            debugLog(tag + url + QStringLiteral(" — ") + errorText(e));
            if (throwTooLarge) throw;
            co_return;
        } catch (const std::exception& e) {
            error = errorText(e);
        }
        if (!error.isEmpty()) {
            if (attempt == 3) {
                debugLog(QStringLiteral("[LocalAttachmentCache] prime failed (final) for ") + url +
                         QStringLiteral(": ") + error);
                co_return;
            }
            debugLog(QStringLiteral("[LocalAttachmentCache] prime attempt %1 failed for ").arg(attempt) + url +
                     QStringLiteral(": ") + error + QStringLiteral(" — retrying"));
        }
        if (attempt < 3) {
            auto waiting = sleep_(attempt == 1 ? std::chrono::milliseconds(500) : std::chrono::milliseconds(2000));
            co_await std::move(waiting);
        }
    }
}

QCoro::Task<std::optional<QByteArray>> LocalAttachmentCache::bytesFor(QString url) {
    if (url.isEmpty()) co_return std::nullopt;
    if (const auto local = localFileFor(url)) {
        QFile f(*local);
        if (f.open(QIODevice::ReadOnly)) co_return f.readAll();
        debugLog(QStringLiteral("[LocalAttachmentCache] ayna okunamadi ") + url + QStringLiteral(": ") +
                 f.errorString());
    }
    QString error;
    try {
        const QString path = localPathFor(url);
        auto getting = get_(url, kTimeout, path, maxDownloadBytes_);
        const FileGetResult r = co_await std::move(getting);
        if (r.status == 200 && r.bytes > 0) {
            clearGoneMark(url);
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) co_return f.readAll();
            throw std::runtime_error("cannot read " + path.toStdString());
        }
        debugLog(QStringLiteral("[LocalAttachmentCache] bytesFor %1 ").arg(r.status) + url);
        co_return std::nullopt;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("[LocalAttachmentCache] bytesFor basarisiz ") + url + QStringLiteral(": ") + error);
    co_return std::nullopt;
}

}  // namespace qw
