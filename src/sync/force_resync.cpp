/*
 * Holds the ways to get a stalled sync moving again: telling a hung full run from a working one,
 * giving failed operations new tries, pushing the queues at once, and pulling everything anew.
 * Except for the trigger, these are SyncEngine methods that work on its counters, status and run
 * flags, and they refresh the counts around a retry so the reported numbers are current.
 */
#include "sync/force_resync.h"

#include "backend/connectivity_monitor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/file_upload_service.h"
#include "sync/sync_engine.h"

namespace qw {

namespace {
// A full run older than this is taken as hung.
constexpr qint64 kStuckRunMicros = 600'000'000;
}  // namespace

ResyncTrigger& ResyncTrigger::instance() {
    static ResyncTrigger trigger;
    return trigger;
}

QCoro::Task<void> ResyncTrigger::request() {
    if (!action_) co_return;
    // A copy: the action may replace itself while it runs.
    const Action action = action_;
    co_await action();
}

// The limit is 600,000,000 microseconds, or ten minutes: a run started at 12:00 counts as stuck
// just after 12:10. A start time that is absent or cannot be parsed counts as not stuck.
bool SyncEngine::isRunStuck() const {
    if (!fullSyncRunning_ || !fullSyncStartedAt_) return false;
    const std::optional<Instant> started = parseUtcDateTime(*fullSyncStartedAt_);
    if (!started) return false;
    return (Clock::nowUtc() - *started).count() > kStuckRunMicros;
}

QCoro::Task<int> SyncEngine::retryFailedOps() {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return 0;
    const int reset = co_await database().dao<SyncDao>().resetDeadLetters(*user);
    if (reset == 0) co_return 0;
    co_await refreshCounts();
    // The push runs detached, so the caller gets the number of reset operations without waiting
    // for them to be sent.
    detach(pushPending(), this, QStringLiteral("SyncEngine"));
    co_return reset;
}

QCoro::Task<RetryQueueResult> SyncEngine::retryQueueNow() {
    RetryQueueResult result;
    if (!initialized_) {
        result.remaining = pendingCount_;
        co_return result;
    }
    // The monitor is asked again unless the engine's connectivity comes from elsewhere.
    if (!connectivity_) co_await ConnectivityMonitor::instance().recheck();
    if (!isOnline()) {
        co_await refreshCounts();
        result.remaining = pendingCount_;
        result.fullSyncStuck = fullSyncStuck();
        co_return result;
    }
    const std::optional<QString> user = currentUserId();
    if (user) co_await database().dao<SyncDao>().resetAllRetries(*user);
    co_await refreshCounts();
    if (!fullSyncRunning_) {
        try {
            // Files go first: each URL written back to a parent table queues an UPDATE, which
            // pushPending() can then take in the same call.
            co_await FileUploadService::instance().drainQueue();
            co_await pushUnsyncedSettings();
            co_await pushPending();
        } catch (...) {
            debugLog(QStringLiteral("[SyncEngine] retryQueueNow push error: ") + errorText(std::current_exception()));
        }
    }
    co_await refreshCounts();
    if (pendingCount_ == 0 && isOnline() && !fullSyncRunning_ && status_ != SyncStatus::syncing)
        setStatus(SyncStatus::idle);
    result.attempted = true;
    result.remaining = pendingCount_ + pendingFileCount_;
    result.fullSyncStuck = fullSyncStuck();
    co_return result;
}

QCoro::Task<void> SyncEngine::forceFullResync(SyncProgress onProgress) {
    const SyncEngineTaskGuard guard(*this);
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    debugLog(QStringLiteral("[SyncEngine] forceFullResync — clearing sync_meta"));
    QCoro::Task<int> clearing = database().dao<SyncDao>().clearMetaForUser(*user);
    // The watermarks must be gone before syncAll() starts, because a table pull that still finds
    // one asks only for rows since that time.
    co_await std::move(clearing);
    co_await syncAll(true, std::move(onProgress));
}

}  // namespace qw
