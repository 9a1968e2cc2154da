/*
 * Runs the sync of the signed-in user between the local database and the backend, and keeps the
 * status, fault and counts that listeners read after changed(). init() attaches to connectivity,
 * watches the queue tables, applies the repairs and starts a full sync, the realtime hook and the
 * timers; reset() and shutDown() undo this through release(). syncAll() sends queued operations,
 * settings and files, then pulls, reconciles the queue and sets the outcome, while pushPending()
 * drains the operations alone. Requests that meet a running sync or push are folded into flags and
 * served by one more pass. Work that outlives a suspension checks generation_ or shutDown_,
 * because the engine may be released meanwhile.
 */
#include "sync/sync_engine.h"

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/sync_dao.h"
#include "sync/backend_calls.h"
#include "sync/file_upload_service.h"
#include "sync/sql_call.h"
#include "sync/sync_values.h"
#include "sync/synced_tables.h"

#include <QSettings>
#include <algorithm>
#include <array>

namespace qw {

namespace {

// The periodic and watchdog timers are torn down the same way on every path.
void stopAndDrop(std::unique_ptr<Timer>& timer) {
    if (timer) timer->stop();
    timer.reset();
}

// Mends of rows pulled by older versions, each run once per device: the watermarks of the
// tables are cleared so the next pull brings the rows again.
struct OneShotRepair {
    // Name of the stored flag. Once it reads true the repair is skipped, so changing the text
    // makes the repair run again.
    const char* key;
    QStringList tables;
    const char* line;
};

const std::array<OneShotRepair, 2>& oneShotRepairs() {
    static const std::array<OneShotRepair, 2> repairs = {{
        {"sync_repair_missing_cols_v1",
         {QStringLiteral("jobs"), QStringLiteral("form_links")},
         "[SyncEngine] one-shot repair: jobs + form_links watermark cleared"},
        {"sync_repair_record_no_v1",
         {QStringLiteral("clients"), QStringLiteral("vehicles"), QStringLiteral("properties"), QStringLiteral("jobs")},
         "[SyncEngine] one-shot repair: record_no watermarks cleared"},
    }};
    return repairs;
}

// Owns the one shared engine. resetInstance() destroys it and the next instance() builds a new
// one, so a reference from instance() must not be kept across a reset.
std::unique_ptr<SyncEngine>& engineSlot() {
    static std::unique_ptr<SyncEngine> engine;
    return engine;
}

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

const QString kTag = QStringLiteral("[SyncEngine] ");

// The caller must have released the timer from its unique_ptr first, since the queued lambda
// becomes its owner and deletes it on a later turn of the event loop.
void freeTimerLater(QObject* context, Timer* timer) {
    // Timers may be cancelled from inside their own callback: free them later.
    QMetaObject::invokeMethod(
        context, [timer] { delete timer; }, Qt::QueuedConnection);
}

}  // namespace

SyncEngine& SyncEngine::instance() {
    auto& slot = engineSlot();
    if (!slot) slot = std::make_unique<SyncEngine>();
    return *slot;
}

void SyncEngine::resetInstance() { engineSlot().reset(); }

SyncEngine::SyncEngine() {
    // A key that was never written reads as false, which leaves its repair due.
    hooks_.readFlag = [](QString key) { return QSettings().value(key, false).toBool(); };
    hooks_.writeFlag = [](QString key, bool v) { QSettings().setValue(key, v); };
}

// A source attached through attachConnectivity_ holds a callback with a raw pointer to this
// engine, which Qt does not drop by itself when the object dies.
SyncEngine::~SyncEngine() { detachConnectivity(); }

// ---------------------------------------------------------------------------
// Wiring

void SyncEngine::setDatabase(AppDatabase* db) { db_ = db; }

void SyncEngine::setBackend(BackendClient* backend) { backend_ = backend; }

void SyncEngine::setConnectivityForTest(std::function<ConnectivityState()> state) { connectivity_ = std::move(state); }

void SyncEngine::setConnectivityAttachForTest(ConnectivityAttach attach) { attachConnectivity_ = std::move(attach); }

void SyncEngine::setConnectivityProblemForTest(std::function<std::optional<BackendFault>()> problem) {
    connectivityProblem_ = std::move(problem);
}

// Null brings the real timers back. Timers already created stay as they are; only later create()
// calls use the new source.
void SyncEngine::setTimerSourceForTest(TimerSource* timers) { timers_ = timers ? timers : &TimerSource::real(); }

AppDatabase& SyncEngine::database() const { return db_ ? *db_ : AppDatabase::instance(); }

bool SyncEngine::hasBackend() const { return backend_ || BackendClient::instance(); }

// Throws when neither an injected client nor a shared one exists, so code that may run without a
// backend asks hasBackend() first, as currentUserId() does.
BackendClient& SyncEngine::backend() const {
    BackendClient* b = backend_ ? backend_ : BackendClient::instance();
    if (!b) throw std::logic_error("SyncEngine: no backend client");
    return *b;
}

std::optional<QString> SyncEngine::currentUserId() const {
    if (!hasBackend()) return std::nullopt;
    // Asked for every operation: the id only, not a copy of the whole user.
    return currentUserIdOf(&backend());
}

ConnectivityState SyncEngine::connectivity() const {
    return connectivity_ ? connectivity_() : ConnectivityMonitor::instance().state();
}

// ---------------------------------------------------------------------------
// State

void SyncEngine::setStatus(SyncStatus status) {
    if (status == status_) return;
    status_ = status;
    emit changed();
}

// Stores the fault before any signal goes out, so a listener calling fault() from changed() sees
// the new one. One changed() at most is emitted: error to error with another fault still notifies,
// error to error with the same fault does not.
void SyncEngine::setOutcome(SyncStatus status, std::optional<BackendFault> fault) {
    const bool faultChanged = fault != runFault_;
    runFault_ = std::move(fault);
    if (status != status_)
        setStatus(status);
    else if (faultChanged)
        emit changed();
}

// The answer depends on the status. runFault_ counts only under error; offline and limited ask the
// connectivity side for the current problem, and a fault left over from an earlier run stays
// hidden while idle or syncing.
std::optional<BackendFault> SyncEngine::fault() const {
    switch (status_) {
    case SyncStatus::error: return runFault_;
    case SyncStatus::offline:
    case SyncStatus::limited:
        return connectivityProblem_ ? connectivityProblem_() : ConnectivityMonitor::instance().problem();
    case SyncStatus::idle:
    case SyncStatus::syncing: break;
    }
    return std::nullopt;
}

void SyncEngine::clearStaleOverwrites() {
    if (staleEvents_.empty()) return;
    staleEvents_.clear();
    emit changed();
}

// Prefers the user signed in now, then the one init() stored, then an empty id. Each count is read
// into a local and stored only after the shutdown check, and changed() goes out once, after all
// three are set.
QCoro::Task<void> SyncEngine::refreshCounts() {
    const SyncEngineTaskGuard guard(*this);
    const QString user = currentUserId().value_or(userId_.value_or(QString()));
    if (shutDown_) co_return;
    SyncDao& dao = database().dao<SyncDao>();
    const int pending = co_await dao.countPendingSyncOps(user);
    if (shutDown_) co_return;
    pendingCount_ = pending;
    const int pendingFiles = co_await dao.countPendingFileUploads(user);
    if (shutDown_) co_return;
    pendingFileCount_ = pendingFiles;
    // Dead letters are few: each is a change that failed ten times.
    QCoro::Task<std::vector<SyncQueueTableData>> listing = dao.deadLetterOperations(user);
    const std::vector<SyncQueueTableData> dead = co_await std::move(listing);
    if (shutDown_) co_return;
    failedCount_ = int(dead.size());
    emit changed();
}

// ---------------------------------------------------------------------------
// Timers

Timer* SyncEngine::addPendingTimer() {
    pendingTimers_.push_back(timers_->create());
    return pendingTimers_.back().get();
}

// Stops each timer at once but leaves the deletion to the event loop, as this can be reached from
// a callback of one of these very timers.
void SyncEngine::cancelTimers() {
    for (auto& t : pendingTimers_) {
        t->stop();
        freeTimerLater(this, t.release());
    }
    pendingTimers_.clear();
    if (resumeCatchUpTimer_) {
        resumeCatchUpTimer_->stop();
        freeTimerLater(this, resumeCatchUpTimer_.release());
    }
}

// The waiting counts follow the queue itself: a change queued or taken out while offline
// meets no drain, and the drain was what refreshed them.
void SyncEngine::watchQueue() {
    queueWatch_ = database().watchTables({QStringLiteral("sync_queue"), QStringLiteral("file_upload_queue")});
    // Connected before listen(), so a change reported as soon as listening begins finds its slot.
    connect(queueWatch_.get(), &TableWatch::changed, this,
            [this] { detach(refreshCounts(), this, QStringLiteral("SyncEngine")); });
    queueWatch_->listen();
}

void SyncEngine::detachConnectivity() {
    if (detachConnectivity_) {
        // The callback is moved out and the member emptied before the call, so a nested
        // detachConnectivity() finds nothing to do and the callback runs once.
        auto detach = std::move(detachConnectivity_);
        detachConnectivity_ = nullptr;
        detach();
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

QCoro::Task<void> SyncEngine::init() {
    const SyncEngineTaskGuard guard(*this);
    const std::optional<QString> user = currentUserId();
    if (initialized_) {
        if (user == userId_) co_return;
        debugLog(kTag + QStringLiteral("user changed (") + userId_.value_or(QStringLiteral("null")) +
                 QStringLiteral(" → ") + user.value_or(QStringLiteral("null")) + QStringLiteral("), re-initializing"));
        // False keeps the previous user's unsent changes in the queue; they are stored per user.
        co_await reset(false);
    }
    userId_ = user;
    try {
        // A previous attachment is dropped first, otherwise one connectivity change would trigger
        // the handler twice.
        detachConnectivity();
        if (attachConnectivity_) {
            detachConnectivity_ = attachConnectivity_([this] { onConnectivityChanged(); });
        } else {
            const QMetaObject::Connection c =
                connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this,
                        [this] { onConnectivityChanged(); });
            detachConnectivity_ = [c] { QObject::disconnect(c); };
        }
        watchQueue();
        // Runs before the first sync starts, so that its pull already finds the watermarks
        // cleared.
        if (user) co_await runOneShotRepairs(*user);
        co_await refreshCounts();
        if (!isOnline()) {
            setStatus(SyncStatus::offline);
            // The generation is copied so that the recheck does nothing if the engine was released
            // or re-initialized in the meantime. It also steps aside for a sync that is already
            // running.
            const quint64 gen = generation_;
            addPendingTimer()->start(kOfflineRecheck, [this, gen] {
                if (gen != generation_ || !initialized_ || fullSyncRunning_ || !isOnline()) return;
                debugLog(kTag + QStringLiteral("delayed connectivity recheck — now online, triggering sync"));
                startSyncThenRealtime();
            });
        } else {
            startSyncThenRealtime();
        }
        periodicTimer_ = timers_->create();
        periodicTimer_->startRepeating(kPeriodicInterval, [this] {
            // A tick during a running sync is dropped here; passing it to syncAll() would queue a
            // second full run right behind the first.
            if (isOnline() && !fullSyncRunning_) detachedSync(true);
        });
        if (watchdogTimer_) watchdogTimer_->stop();
        watchdogTimer_ = timers_->create();
        watchdogTimer_->startRepeating(kWatchdogInterval, [this] {
            if (hooks_.realtimeWatchdogTick) hooks_.realtimeWatchdogTick();
        });
        initialized_ = true;
        debugLog(kTag + QStringLiteral("initialized"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        queueWatch_.reset();
        detachConnectivity();
        stopAndDrop(periodicTimer_);
        stopAndDrop(watchdogTimer_);
        cancelTimers();
        userId_.reset();
        debugLog(kTag + QStringLiteral("init failed: ") + errorText(error));
        std::rethrow_exception(error);
    }
}

// The flag goes up before release(), so a suspended coroutine that wakes later sees it and returns
// without touching counts or status. Nothing here lowers it again, and syncAll() refuses to start
// from then on.
void SyncEngine::shutDown() {
    shutDown_ = true;
    release();
}

void SyncEngine::release() {
    // Makes the copies held by waiting timers and syncThenRealtime() outdated, so that a run
    // finishing after this point does not start realtime again.
    ++generation_;
    queueWatch_.reset();
    stopAndDrop(periodicTimer_);
    stopAndDrop(watchdogTimer_);
    cancelTimers();
    detachConnectivity();
    if (hooks_.stopRealtime) hooks_.stopRealtime();
    // Cleared here because syncAll() returns early after a shutdown without reaching its own
    // cleanup.
    fullSyncRunning_ = false;
    fullSyncStartedAt_.reset();
    anotherSyncWanted_ = false;
    anotherSyncReconcile_ = false;
    initialized_ = false;
    setStatus(SyncStatus::idle);
}

QCoro::Task<void> SyncEngine::reset(bool deleteQueuedChanges) {
    const SyncEngineTaskGuard guard(*this);
    // Read before userId_ is cleared, since the deletion below still needs to know whose queue it
    // is. The current sign-in is only the fallback, for an engine without a stored user.
    const std::optional<QString> user = userId_ ? userId_ : currentUserId();
    userId_.reset();
    pendingCount_ = 0;
    release();
    // Only a sign-out the user confirmed drops unsent changes, and only that
    // user's: an expired session or another account must not lose them.
    if (deleteQueuedChanges && user && !user->isEmpty()) {
        try {
            co_await database().dao<SyncDao>().deleteOperationsOfUser(*user);
        } catch (...) {
            // A failed deletion is logged and the reset still completes; the queued changes then
            // remain in the database.
            debugLog(kTag + QStringLiteral("reset clearAll error: ") + errorText(std::current_exception()));
        }
    }
    debugLog(kTag + QStringLiteral("reset"));
    emit changed();
}

// The flag is written only after the watermarks of all tables of that repair were deleted. If the
// second of four deletions throws, the flag stays unset, the remaining repairs are left too, and
// the next init() that gets here tries again. The error is not passed on, so a failed repair does
// not stop init().
QCoro::Task<void> SyncEngine::runOneShotRepairs(QString userId) {
    try {
        for (const OneShotRepair& r : oneShotRepairs()) {
            const QString key = QString::fromLatin1(r.key);
            if (hooks_.readFlag && hooks_.readFlag(key)) continue;
            for (const QString& t : r.tables) co_await database().dao<SyncDao>().deleteMeta(t, userId);
            if (hooks_.writeFlag) hooks_.writeFlag(key, true);
            debugLog(QString::fromUtf8(r.line));
        }
    } catch (...) {
        debugLog(kTag + QStringLiteral("one-shot repair failed: ") + errorText(std::current_exception()));
    }
}

// Sets the flags without clearing any watermark, so runOneShotRepairs() will skip every listed
// repair.
void SyncEngine::markRepairsDone() {
    if (!hooks_.writeFlag) return;
    for (const OneShotRepair& r : oneShotRepairs()) hooks_.writeFlag(QString::fromLatin1(r.key), true);
}

// ---------------------------------------------------------------------------
// Runs

void SyncEngine::startSyncThenRealtime() { syncThenRealtime(generation_); }

// Realtime starts after the sync even when the sync threw. It does not start when generation_
// moved on during the wait, because release() has by then stopped realtime for this session.
QCoro::Task<void> SyncEngine::syncThenRealtime(quint64 generation) {
    const SyncEngineTaskGuard guard(*this);
    try {
        co_await syncAll(true);
    } catch (...) {
        debugLog(kTag + QStringLiteral("full sync error: ") + errorText(std::current_exception()));
    }
    if (generation == generation_ && hooks_.startRealtime) hooks_.startRealtime();
}

// For callers that do not await the result: errors end here in the log, as nobody else would
// receive them.
QCoro::Task<void> SyncEngine::detachedSync(bool reconcile) {
    const SyncEngineTaskGuard guard(*this);
    try {
        co_await syncAll(reconcile);
    } catch (...) {
        debugLog(kTag + QStringLiteral("full sync error: ") + errorText(std::current_exception()));
    }
}

// Only one full sync runs at a time. A call that meets a running one returns at once, before its
// request is served, and its onProgress is not kept for the follow-up run. Without an online
// connection it only sets the status and leaves the queue alone.
QCoro::Task<void> SyncEngine::syncAll(bool reconcile, SyncProgress onProgress) {
    const SyncEngineTaskGuard guard(*this);
    if (shutDown_) co_return;
    if (fullSyncRunning_) {
        anotherSyncWanted_ = true;
        // A wish for reconciliation is never lost by merging: calls with false, true and false
        // during one run lead to a single follow-up with true.
        anotherSyncReconcile_ = anotherSyncReconcile_ || reconcile;
        debugLog(kTag + QStringLiteral("sync sırada bekliyor (reconcile=") + boolText(anotherSyncReconcile_) +
                 QStringLiteral(") — koşan tur bitince çalışacak"));
        co_return;
    }
    const ConnectivityState state = connectivity();
    if (state != ConnectivityState::online) {
        setStatus(state == ConnectivityState::limited ? SyncStatus::limited : SyncStatus::offline);
        co_return;
    }
    fullSyncRunning_ = true;
    fullSyncStartedAt_ = nowUtcIso();
    setStatus(SyncStatus::syncing);
    try {
        // Local changes are sent before the pull brings server rows. shutDown_ is tested after
        // each await because quitting can happen during any of them; release() has then already
        // reset the run state, so a plain return is enough.
        co_await drainPendingOps();
        if (shutDown_) co_return;
        co_await pushUnsyncedSettings();
        if (shutDown_) co_return;
        co_await FileUploadService::instance().drainQueue();
        if (shutDown_) co_return;
        if (hooks_.pullAll) co_await hooks_.pullAll(reconcile, onProgress);
        if (shutDown_) co_return;
        co_await reconcileQueue();
        if (shutDown_) co_return;
        // Rows kept against an answer that could not be trusted: not in step, so not green.
        const QStringList unreconciled = hooks_.unreconciledTables ? hooks_.unreconciledTables() : QStringList();
        // Tables the pull skipped are not in step either: the status says what failed.
        const std::vector<BackendFault> faults = hooks_.pullFaults ? hooks_.pullFaults() : std::vector<BackendFault>();
        // Pull faults take precedence over unreconciled tables, as only one fault can be shown.
        if (!faults.empty()) {
            // A wrong address or key is what the user has to mend first, whichever table showed it.
            const auto setting =
                std::find_if(faults.begin(), faults.end(), [](const BackendFault& f) { return f.namesSetting(); });
            // With faults for jobs (connection) and clients (wrong key), the status shows the one
            // for clients although it came second; the log line below names both tables. Without a
            // setting fault the first one is shown.
            setOutcome(SyncStatus::error, setting != faults.end() ? *setting : faults.front());
            QStringList failed;
            for (const BackendFault& f : faults) failed << f.where;
            debugLog(kTag + QStringLiteral("full sync incomplete: tables not pulled: ") +
                     failed.join(QStringLiteral(", ")));
        } else if (!unreconciled.isEmpty()) {
            BackendFault untrusted;
            untrusted.kind = BackendFaultKind::untrustedListing;
            untrusted.where = unreconciled.join(QStringLiteral(", "));
            setOutcome(SyncStatus::error, untrusted);
            debugLog(kTag + QStringLiteral("full sync incomplete: not reconciled with the server: ") +
                     unreconciled.join(QStringLiteral(", ")));
        } else {
            setOutcome(SyncStatus::idle, std::nullopt);
            debugLog(kTag + QStringLiteral("full sync completed"));
        }
    } catch (...) {
        // What quitting cancelled is no sync error.
        if (shutDown_) co_return;
        setOutcome(SyncStatus::error, backendFaultOf(std::current_exception()));
        debugLog(kTag + QStringLiteral("full sync error: ") + errorText(std::current_exception()));
    }
    // Lowered before the await, so a sync requested while the counts are read starts its own run
    // instead of waiting for one that is already over.
    fullSyncRunning_ = false;
    fullSyncStartedAt_.reset();
    co_await refreshCounts();
    if (anotherSyncWanted_) {
        // Both flags are cleared before the follow-up starts. If another run began during
        // refreshCounts(), syncAll() sets them again and that run takes over the request.
        anotherSyncWanted_ = false;
        const bool again = anotherSyncReconcile_;
        anotherSyncReconcile_ = false;
        debugLog(kTag + QStringLiteral("bekleyen sync çalıştırılıyor (reconcile=") + boolText(again) +
                 QStringLiteral(")"));
        // Not awaited: the caller's task ends with its own run, not with the follow-up.
        detachedSync(again);
    }
}

QCoro::Task<void> SyncEngine::pushPending() {
    const SyncEngineTaskGuard guard(*this);
    if (!initialized_) co_return;
    // An operation queued while a drain runs may come after the drain's last read (or be left
    // for another of its record): the drain goes once more rather than leave it for the next sync.
    if (pushRunning_) {
        pushWanted_ = true;
        co_return;
    }
    pushRunning_ = true;
    try {
        do {
            // Cleared before the drain, not after it, so a request arriving while the drain is
            // suspended survives and causes another pass. Ten requests during one drain still cost
            // a single extra pass.
            pushWanted_ = false;
            co_await drainPendingOps();
        } while (pushWanted_ && initialized_);
    } catch (...) {
        // Without this, a single failed drain would leave the flag up and every later push would
        // return at once.
        pushRunning_ = false;
        pushWanted_ = false;
        throw;
    }
    // Leaves an outdated offline or limited status once the connection is back and nothing waits.
    // An error status is kept, since a push alone does not show that the failed full sync is
    // mended.
    if (!fullSyncRunning_ && pendingCount_ == 0 && isOnline() &&
        (status_ == SyncStatus::offline || status_ == SyncStatus::limited))
        setStatus(SyncStatus::idle);
    pushRunning_ = false;
}

// Runs a full sync after the app returns, at most once per kResumeThrottle. A return inside that
// window is not dropped but postponed to its end, and further returns share the one timer.
QCoro::Task<void> SyncEngine::resumeCatchUp(std::chrono::milliseconds timeInBackground) {
    const SyncEngineTaskGuard guard(*this);
    if (!initialized_ || !currentUserId()) co_return;
    const ConnectivityState state = connectivity();
    if (state != ConnectivityState::online) {
        debugLog(kTag + QStringLiteral("resume yakalama ertelendi (ağ: ") + memberName(state) +
                 QStringLiteral(") — online olunca sync zaten çalışır"));
        co_return;
    }
    const qint64 now = Clock::nowUtc().microsSinceEpoch();
    const qint64 throttle = std::chrono::duration_cast<std::chrono::microseconds>(kResumeThrottle).count();
    if (!lastResumeCatchUpMicros_ || now - *lastResumeCatchUpMicros_ >= throttle) {
        lastResumeCatchUpMicros_ = now;
        debugLog(kTag + QStringLiteral("resume yakalama sync'i (arka planda ") +
                 QString::number(std::chrono::duration_cast<std::chrono::seconds>(timeInBackground).count()) +
                 QStringLiteral("s, reconcile=true)"));
        co_await syncAll(true);
        co_return;
    }
    if (resumeCatchUpTimer_ && resumeCatchUpTimer_->isActive()) co_return;
    // The rest of the window, from microseconds to milliseconds. If the throttle were 60 s and the
    // last catch-up 20 s ago, this gives (60000000 - 20000000) / 1000 = 40000 ms.
    const qint64 waitMs = (throttle - (now - *lastResumeCatchUpMicros_)) / 1000;
    debugLog(kTag + QStringLiteral("resume yakalama tabana takıldı — ") + QString::number(waitMs) +
             QStringLiteral("ms sonra çalışacak"));
    resumeCatchUpTimer_ = timers_->create();
    const quint64 gen = generation_;
    const std::chrono::milliseconds away = timeInBackground;
    resumeCatchUpTimer_->start(std::chrono::milliseconds(waitMs), [this, gen, away] {
        if (gen != generation_) return;
        // The member is emptied before the new call, so that call does not mistake this timer for
        // one still waiting. Deletion is deferred because the timer's own callback is running and
        // its captures are used on the next line.
        if (resumeCatchUpTimer_) freeTimerLater(this, resumeCatchUpTimer_.release());
        resumeCatchUp(away);
    });
}

// Losing the connection stops realtime but leaves the periodic timer in place, whose ticks check
// isOnline() themselves. Coming back runs a full sync first and realtime after it; if a sync is
// still running, syncAll() records a follow-up instead.
void SyncEngine::onConnectivityChanged() {
    switch (connectivity()) {
    case ConnectivityState::offline:
        debugLog(kTag + QStringLiteral("went offline"));
        setStatus(SyncStatus::offline);
        if (hooks_.stopRealtime) hooks_.stopRealtime();
        break;
    case ConnectivityState::limited:
        debugLog(kTag + QStringLiteral("limited — Supabase unreachable, queue paused"));
        setStatus(SyncStatus::limited);
        if (hooks_.stopRealtime) hooks_.stopRealtime();
        break;
    case ConnectivityState::online:
        debugLog(kTag + QStringLiteral("back online — triggering sync with reconciliation"));
        setStatus(SyncStatus::syncing);
        startSyncThenRealtime();
        break;
    }
}

}  // namespace qw
