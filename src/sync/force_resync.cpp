#include "sync/force_resync.h"

#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "sync/sql_call.h"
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

QCoro::Task<void> ResyncTrigger::run() {
    if (!action_) co_return;
    // A copy: the action may replace itself while it runs.
    const Action action = action_;
    co_await action();
}

bool SyncEngine::isRunStuck() const {
    if (!fullSyncRunning_ || !fullSyncStartedAt_) return false;
    const std::optional<Instant> started = parseUtcDateTime(*fullSyncStartedAt_);
    if (!started) return false;
    return (Clock::nowUtc() - *started).count() > kStuckRunMicros;
}

QCoro::Task<void> SyncEngine::forceFullResync(SyncProgress onProgress) {
    const SyncEngineTaskGuard guard(*this);
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    debugLog(QStringLiteral("[SyncEngine] forceFullResync — clearing sync_meta"));
    co_await sqlcall::execute(database(), QStringLiteral("DELETE FROM sync_meta WHERE user_id = ?"), *user);
    co_await syncAll(true, std::move(onProgress));
}

}  // namespace qw
