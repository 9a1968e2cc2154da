#pragma once
// A local mirror of attachment files (photos, PDFs) by their remote URL, so
// they open without a connection; remembers for 7 days which URLs the
// server no longer has. Downloads stream to disk up to a bound. Nothing here throws to its
// caller except store() and fileFor().
#include "platform/http_get.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

class LocalAttachmentCache {
public:
    static constexpr int kDeadMarkerDays = 7;
    static constexpr std::chrono::milliseconds kTimeout{20'000};

    static LocalAttachmentCache& instance();
    static void setInstance(LocalAttachmentCache* cache);  // tests; nullptr = default

    // Empty folder: <application data>/Quillworth/attachments, resolved on first use. A download
    // larger than maxDownloadBytes is refused.
    explicit LocalAttachmentCache(QString folder = {}, qint64 maxDownloadBytes = kMaxAttachmentDownloadBytes);

    QString attachmentsDirectory();  // creates it; throws when it cannot
    void prepareFolder();
    QString localPathFor(const QString& url);
    QString deadMarkerPathFor(const QString& url);
    bool hasLocalCopy(const QString& url);
    std::optional<QString> localFileFor(const QString& url);
    // Only once the folder is known; never creates anything.
    std::optional<QString> cachedFileSync(const QString& url) const;
    // Writes the copy (flushed), clears the URL's dead marker; "" for an empty URL.
    QString store(const QString& url, const QByteArray& bytes);
    QCoro::Task<std::optional<QByteArray>> bytesFor(QString url);
    QCoro::Task<void> prime(QString url, bool force = false);
    // The local copy, downloading it when needed (dead markers ignored); none when it cannot be
    // had. Throws DownloadTooLargeError (backend/bounded_download.h) for a file above the bound.
    QCoro::Task<std::optional<QString>> fileFor(QString url);
    qint64 maxDownloadBytes() const { return maxDownloadBytes_; }
    bool isMarkedGone(const QString& url);
    void markGone(const QString& url);
    void clearGoneMark(const QString& url);

    static QString keyFor(const QString& url);
    static QString localExtensionFor(const QString& url);

    // Test seams. An HttpGetter's body is written to the copy with the same bound.
    void setHttpGetter(HttpGetter get);
    void setFileGetter(FileGetter get) { get_ = std::move(get); }
    void setSleeper(std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep) { sleep_ = std::move(sleep); }

private:
    QCoro::Task<void> download(QString url, bool force, bool throwTooLarge);

    QString folder_;
    bool resolved_ = false;
    qint64 maxDownloadBytes_;
    FileGetter get_;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep_;
};

}  // namespace qw
