#pragma once
// The shared on-disk cache of network images: one file per URL, kept for 30 days, so an image
// seen once shows again without a download, also after a restart. Separate from the attachment
// mirror: it holds whatever image views fetched, and may be emptied at any time.
#include "core/errors.h"
#include "platform/http_get.h"

#include <QCoroTask>
#include <QString>
#include <chrono>

namespace qw {

// A fetch answered with a status other than 200 (or an empty body).
class NetworkImageStatusError : public AppException {
public:
    NetworkImageStatusError(int status, const QString& url);
    int status() const { return status_; }
    // The storage's answer for an object it does not have: 404, 410, or 400 naming it.
    bool objectGone() const { return gone_; }
    void setObjectGone(bool gone) { gone_ = gone; }

private:
    int status_;
    bool gone_ = false;
};

class NetworkImageCache {
public:
    static constexpr std::chrono::hours kStalePeriod{24 * 30};
    static constexpr std::chrono::milliseconds kTimeout{20'000};

    static NetworkImageCache& instance();
    static void setInstance(NetworkImageCache* cache);  // tests; nullptr = default

    // Empty folder: the user's cache folder, then Quillworth/network_images.
    explicit NetworkImageCache(QString folder = {});

    QString folder();
    QString filePathFor(const QString& url);
    // The cached file while it is fresh, else a fresh download into the cache. Throws
    // NetworkImageStatusError for an answer without an image, and the network errors.
    QCoro::Task<QString> getSingleFile(QString url);

    void setFileGetter(FileGetter get) { get_ = std::move(get); }

private:
    QString folder_;
    bool resolved_ = false;
    FileGetter get_;
};

}  // namespace qw
