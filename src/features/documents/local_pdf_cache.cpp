/*
 * Stores rendered PDFs as files under root, user folder and kind folder, with an optional sidecar
 * file holding the payment figures a copy printed. The user is looked up again on each call, so a
 * change of sign-in changes the folder without any reset. Paths are settled on the calling side,
 * then file contents are written, read and deleted on the thread pool. The freshness check runs
 * synchronously and relies on the write order: old sidecar removed, PDF replaced, new sidecar
 * written last.
 */
#include "features/documents/local_pdf_cache.h"

#include "backend/supabase_call.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent>
#include <stdexcept>

namespace qw {

namespace {

const QString kPdfCacheTag = QStringLiteral("[LocalPdfCache] ");

// The payment figures a copy printed, beside it.
QString stampPathOf(const QString& pdfPath) {
    QString path = pdfPath;
    // Drops the four characters of ".pdf", so the path must end in that extension:
    // "invoices/a.pdf" becomes "invoices/a.payments".
    path.chop(4);
    return path + QStringLiteral(".payments");
}

// Written beside and renamed into place, so a reader (the list's preview, a second render) sees
// the old copy or the whole new one, never a file still being written or cut short by a crash.
void writeCacheFileFlushed(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
    // A short write counts as a failure too, not only an error return.
    const bool written = f.write(bytes) == bytes.size();
    // Taken before the cancel and commit below, which can set an error of their own.
    const QString error = f.errorString();
    if (!written) {
        // After a cancel, commit discards the temporary file instead of renaming it, so an earlier
        // copy at this path stays as it was.
        f.cancelWriting();
        f.commit();
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + error.toStdString());
    }
    if (!f.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
}

bool isUuid(const QString& id) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(id).hasMatch();
}

}  // namespace

QString sanitizeCacheName(const QString& name) {
    QString out;
    out.reserve(name.size());
    // Dots are kept, so "a..b" passes unchanged, but ".." would name the parent folder and becomes
    // "__". An empty name also leaves this true, which is why emptiness is tested first.
    bool onlyDots = true;
    for (const QChar c : name) {
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'.' || c == u'_' || c == u'-';
        out += kept ? c : QLatin1Char('_');
        if (c != u'.') onlyDots = false;
    }
    if (out.isEmpty()) return QStringLiteral("untitled");
    if (onlyDots) out.fill(QLatin1Char('_'));
    return out;
}

LocalPdfCache& LocalPdfCache::instance() {
    static LocalPdfCache cache;
    return cache;
}

LocalPdfCache::LocalPdfCache(QString root, UserIdSource userId) : root_(std::move(root)), userId_(std::move(userId)) {
    // The session is asked when a path is needed, not when the cache is constructed.
    if (!userId_) userId_ = [] { return currentUserId(); };
}

QString LocalPdfCache::root() const { return root_.isEmpty() ? appDataPath(QStringLiteral("pdfs")) : root_; }

QString LocalPdfCache::userFolderName() const {
    const std::optional<QString> user = userId_();
    // An empty id is treated like no user; sanitising it would give "untitled" instead.
    if (!user || user->isEmpty()) return QStringLiteral("anonymous");
    return isUuid(*user) ? *user : sanitizeCacheName(*user);
}

QString LocalPdfCache::directory() const {
    const QString folder = QDir(root()).filePath(userFolderName());
    // Throws when the folder cannot be made, and so does pathFor, which calls this. Callers that
    // must not throw need their own catch.
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    return folder;
}

QString LocalPdfCache::pathFor(const QString& kindFolder, const QString& name) const {
    return directory() + QLatin1Char('/') + sanitizeCacheName(kindFolder) + QLatin1Char('/') + sanitizeCacheName(name) +
           QStringLiteral(".pdf");
}

QCoro::Task<QString> LocalPdfCache::write(QByteArray bytes, QString name, QString kindFolder,
                                          std::optional<QString> paymentsStamp) const {
    // Fixed before the work goes to the pool, so a user change during the write cannot redirect
    // the file.
    const QString path = pathFor(kindFolder, name);
    // Errors come back as text: an exception would cross the thread pool as an anonymous one.
    QFuture<QString> writing = QtConcurrent::run([path, bytes = std::move(bytes), paymentsStamp]() -> QString {
        try {
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                throw std::runtime_error("cannot create the folder of " + path.toStdString());
            // The old figures go first: a copy never stands beside figures it did not print.
            const QString stampPath = stampPathOf(path);
            // If the PDF write then fails, the old PDF remains without figures, and isCurrent
            // rejects it whenever a stamp is asked for.
            if (QFile::exists(stampPath) && !QFile::remove(stampPath))
                throw std::runtime_error("cannot replace " + stampPath.toStdString());
            writeCacheFileFlushed(path, bytes);
            if (paymentsStamp) writeCacheFileFlushed(stampPath, paymentsStamp->toUtf8());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    });
    const QString failure = co_await std::move(writing);
    // An empty text means success; any other is raised again here, in the awaiting coroutine.
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    co_return path;
}

QCoro::Task<std::optional<QByteArray>> LocalPdfCache::read(QString documentId) const {
    QString path;
    try {
        // Resolving the path may create the user folder and can throw, which here counts as no
        // copy.
        path = pathFor(QStringLiteral("invoices"), documentId);
    } catch (...) {
        debugLog(kPdfCacheTag + QStringLiteral("read failed for ") + documentId + QStringLiteral(": ") +
                 errorText(std::current_exception()));
        co_return std::nullopt;
    }
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run([path]() -> std::optional<QByteArray> {
        QFile f(path);
        // A missing copy is an ordinary miss and is not logged, unlike one that exists but cannot
        // be opened.
        if (!f.exists()) return std::nullopt;
        if (!f.open(QIODevice::ReadOnly)) {
            debugLog(kPdfCacheTag + QStringLiteral("read failed for ") + path + QStringLiteral(": ") + f.errorString());
            return std::nullopt;
        }
        return f.readAll();
    });
    co_return co_await std::move(reading);
}

bool LocalPdfCache::isCurrent(const QString& documentId, const std::optional<Instant>& updatedAt,
                              const std::optional<QString>& paymentsStamp) const {
    if (!updatedAt) return false;
    try {
        const QString path = pathFor(QStringLiteral("invoices"), documentId);
        const QFileInfo info(path);
        if (!info.isFile()) return false;
        const std::optional<Instant> written = Instant::fromQDateTime(info.lastModified());
        // A file time equal to the update time is not enough, since the copy might have been
        // rendered before the change.
        if (!written || !written->isAfter(*updatedAt)) return false;
        // Without a stamp to compare, the time alone decides, even if a sidecar exists.
        if (!paymentsStamp) return true;
        QFile stamp(stampPathOf(path));
        // A missing sidecar makes the copy stale, as after a write that stopped before its last
        // step.
        if (!stamp.open(QIODevice::ReadOnly)) return false;
        return QString::fromUtf8(stamp.readAll()) == *paymentsStamp;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> LocalPdfCache::clear() const {
    const QString base = root();
    // Built without directory(), which would create the folder just to delete it.
    const QString folder = QDir(base).filePath(userFolderName());
    QFuture<void> clearing = QtConcurrent::run([base, folder] {
        try {
            const QFileInfo target(folder);
            if (!target.exists()) return;
            // The user folder must be a folder right inside the cache folder,
            // not a link that leads elsewhere.
            const QString canonicalBase = QFileInfo(base).canonicalFilePath();
            // The canonical path resolves links: for a root /data/pdfs, the folder's real parent
            // must be /data/pdfs itself. An empty canonical base means the root could not be
            // resolved, and nothing is deleted.
            if (target.isSymLink() || canonicalBase.isEmpty() ||
                QFileInfo(target.canonicalFilePath()).dir().canonicalPath() != canonicalBase)
                throw std::runtime_error("not inside the cache folder: " + folder.toStdString());
            if (!QDir(folder).removeRecursively()) throw std::runtime_error("cannot remove " + folder.toStdString());
        } catch (...) {
            debugLog(kPdfCacheTag + QStringLiteral("arşiv silinemedi: ") + errorText(std::current_exception()));
        }
    });
    co_await std::move(clearing);
}

namespace {
// Bytes and texts are taken by value because this coroutine can outlive its caller's frame. The
// cache is only pointed to, so it must stay alive while it is used.
QCoro::Task<void> writeCopy(const LocalPdfCache* cache, QByteArray bytes, QString id, std::optional<QString> stamp,
                            QString failureLog) {
    try {
        QCoro::Task<QString> written = cache->write(std::move(bytes), id, QStringLiteral("invoices"), std::move(stamp));
        co_await std::move(written);
    } catch (...) {
        // Nobody awaits the result, so the failure ends here as a log line.
        debugLog(failureLog + errorText(std::current_exception()));
    }
}
}  // namespace

void writeDocumentCopy(const LocalPdfCache& cache, QByteArray bytes, QString documentId,
                       std::optional<QString> paymentsStamp, QString failureLog) {
    detach(writeCopy(&cache, std::move(bytes), std::move(documentId), std::move(paymentsStamp), std::move(failureLog)),
           nullptr, QStringLiteral("InvoicePdf"));
}

}  // namespace qw
