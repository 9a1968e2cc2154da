#pragma once
// A local mirror of attachment files (photos, PDFs) by their remote URL, so
// they open without a connection; remembers for 7 days which URLs the
// server no longer has. Nothing here throws to its caller except store().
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

    // Empty folder: <application data>/Quillworth/attachments, resolved on first use.
    explicit LocalAttachmentCache(QString folder = {});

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
    bool isMarkedGone(const QString& url);
    void markGone(const QString& url);
    void clearGoneMark(const QString& url);

    static QString keyFor(const QString& url);
    static QString localExtensionFor(const QString& url);

    // Test seams.
    void setHttpGetter(HttpGetter get) { get_ = std::move(get); }
    void setSleeper(std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep) { sleep_ = std::move(sleep); }

private:
    QString folder_;
    bool resolved_ = false;
    HttpGetter get_;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep_;
};

}  // namespace qw
