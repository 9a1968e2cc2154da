#pragma once
// The local attachment cache of a screen test while it lives: the copies go to the test's own
// folder, and every download is refused at once and never retried later, so no background
// priming outlives the test (a retry waiting at exit is a leak under the sanitizers).
#include "backend/network_errors.h"
#include "platform/local_attachment_cache.h"

#include <QTemporaryDir>
#include <chrono>
#include <memory>

namespace qw::test {

class RefusingAttachmentCache {
public:
    RefusingAttachmentCache() {
        cache_ = std::make_unique<LocalAttachmentCache>(dir_.path() + QStringLiteral("/attachments"));
        cache_->setHttpGetter([](QString url, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
            throw NetworkException(QNetworkReply::ConnectionRefusedError, QStringLiteral("no file server here"), url);
            co_return HttpGetResult{};
        });
        cache_->setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        LocalAttachmentCache::setInstance(cache_.get());
    }
    ~RefusingAttachmentCache() { LocalAttachmentCache::setInstance(nullptr); }
    RefusingAttachmentCache(const RefusingAttachmentCache&) = delete;
    RefusingAttachmentCache& operator=(const RefusingAttachmentCache&) = delete;

    bool valid() const { return dir_.isValid(); }
    LocalAttachmentCache& cache() { return *cache_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<LocalAttachmentCache> cache_;
};

}  // namespace qw::test
