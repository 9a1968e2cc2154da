#pragma once
// Fills the local attachment mirror in the background after a full pull:
// every attachment URL of the user's live records that has no local copy is
// downloaded, three at a time, while the connection stays online.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace qw {

class LocalAttachmentCache;
class SqlExecutor;

class AttachmentPrefetch {
public:
    static constexpr int kBatch = 3;

    static AttachmentPrefetch& instance();
    static void setInstance(AttachmentPrefetch* prefetch);

    // Null parts are the process-wide ones; `online` defaults to the connectivity monitor.
    AttachmentPrefetch(SqlExecutor* db = nullptr, LocalAttachmentCache* cache = nullptr,
                       std::function<bool()> online = {});

    QCoro::Task<void> run(QString userId);
    bool running() const { return running_; }
    // Every attachment URL of the user's live records, first occurrence kept.
    QCoro::Task<QStringList> collectUrls(QString userId);

private:
    SqlExecutor& db();
    LocalAttachmentCache& cache();
    bool isOnline() const;

    SqlExecutor* db_;
    LocalAttachmentCache* cache_;
    std::function<bool()> online_;
    bool running_ = false;
};

}  // namespace qw
