#pragma once
// The process-wide coordinator of cloud sync: status and counters, full sync
// runs (single-flight with one folded follow-up), the push of the change
// queue with back-off and dead letters, applying each kind of queued
// operation against the backend, and the local write-backs of their answers.
#include "backend/backend_fault.h"
#include "backend/connectivity_state.h"
#include "core/errors.h"
#include "core/json_fwd.h"
#include "core/timer.h"
#include "data/sync_tables.h"
#include "sync/sync_status.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

class AppDatabase;
class BackendClient;
class TableWatch;
struct TakiliKayit;

using SyncProgress = std::function<void(int done, int total)>;

// What the conflict store made of an edit the server refused as stale.
enum class StaleConflictOutcome {
    kept,            // stored for the user to settle
    nothingToAsk,    // no tracked field differs
    noConflictSpec,  // the table has no conflict fields: nothing could be kept
};

// The neighbours a full run and the apply step call into. Each defaults to
// doing nothing, so the engine runs before every neighbour is wired.
struct SyncHooks {
    // The pull of every table (and reconciliation when asked).
    std::function<QCoro::Task<void>(bool reconcile, SyncProgress progress)> pullAll;
    // The tables the last pull's reconciliation left out of step with the server (none when clean).
    std::function<QStringList()> unreconciledTables;
    // What made tables of the last pull fail (they were skipped); none when every table came.
    std::function<std::vector<BackendFault>()> pullFaults;
    std::function<void()> startRealtime;
    std::function<void()> stopRealtime;
    // The 60-second realtime watchdog tick.
    std::function<void()> realtimeWatchdogTick;
    // Keeps a refused edit as a conflict (table, record id, payload, server row or null, base copy or null).
    std::function<QCoro::Task<StaleConflictOutcome>(QString, QString, Json, Json, Json)> recordStaleConflict;
    // Keeps for the user an edit whose record the backend no longer holds (table, record id,
    // the whole local row in backend column names); told once.
    std::function<QCoro::Task<void>(QString, QString, Json)> keepEditOfDeletedRecord;
    // Keeps for the user what another device changed in a record this device's delete
    // removed (table, record id, the row as deleted here, the server row before the delete).
    std::function<QCoro::Task<void>(QString, QString, Json, Json)> noteChangedBeforeDelete;
    // Narrows a kept conflict after an accepted update (table, record id, base copy, user id).
    std::function<QCoro::Task<void>(QString, QString, Json, QString)> narrowAfterUpdate;
    // The local low-stock notice (item name, quantity).
    std::function<QCoro::Task<void>(QString, qint64)> notifyLowStock;
    // Mirrors uploaded image bytes into the attachment cache (url, bytes).
    std::function<void(QString, QByteArray)> storeAttachment;
    // Preference flags of the one-shot repairs (key) -> value; and the setter.
    std::function<bool(QString)> readFlag;
    std::function<void(QString, bool)> writeFlag;
};

// A stale refusal that left nothing behind for the user: the operation is
// parked as a stuck record instead of vanishing.
class UnresolvedStaleUpdate : public AppException {
public:
    explicit UnresolvedStaleUpdate(const QString& message) : AppException(message) {}
};

// A queued change whose payload cannot be read, for a record that is no longer
// here to rebuild it from: parked as a stuck record with this reason instead
// of being dropped.
class UnreadableQueuedChange : public AppException {
public:
    explicit UnreadableQueuedChange(const std::string& message) : AppException(message) {}
};

struct StaleEvent {
    QString table;
    QString recordId;
    QString at;
};

// Counts one running coroutine of the engine for as long as it lives.
struct SyncEngineTaskGuard;

// Why a delete of a storage object may not be sent: none when the bucket holds record
// files and the path is a plain relative one inside the user's own folder ("<user id>/...").
std::optional<QString> storageDeleteRefusal(const QString& bucket, const QString& path,
                                            const std::optional<QString>& userId);

// What a retry of the whole queue found.
struct RetryQueueResult {
    bool attempted = false;  // the engine was started and online, so it reset and pushed
    int remaining = 0;       // operations and uploads still pending afterwards
    bool fullSyncStuck = false;
};

class SyncEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStaleEvents = 20;
    static constexpr std::chrono::minutes kPeriodicInterval{15};
    static constexpr std::chrono::seconds kWatchdogInterval{60};
    static constexpr std::chrono::seconds kOfflineRecheck{3};
    static constexpr std::chrono::seconds kResumeThrottle{5};

    static SyncEngine& instance();
    // Tests: drop the process-wide engine; the next instance() makes a fresh one.
    static void resetInstance();

    SyncEngine();
    ~SyncEngine() override;

    // ---- wiring ----
    void setDatabase(AppDatabase* db);
    void setBackend(BackendClient* backend);
    // The connectivity state as the monitor reports it.
    void setConnectivityForTest(std::function<ConnectivityState()> state);
    // Attaching to the monitor's change notifications; returns the detach step.
    using ConnectivityAttach = std::function<std::function<void()>(std::function<void()> onChange)>;
    void setConnectivityAttachForTest(ConnectivityAttach attach);
    // Why the backend cannot be reached, as the monitor found it (default: the monitor's).
    void setConnectivityProblemForTest(std::function<std::optional<BackendFault>()> problem);
    void setTimerSourceForTest(TimerSource* timers);  // null: real timers
    SyncHooks& hooks() { return hooks_; }

    // ---- state ----
    SyncStatus status() const { return status_; }
    void setStatus(SyncStatus status);
    // What the status stands for when it is not a good one: the failure of the last run for
    // `error`, why the backend cannot be reached for `offline` and `limited` (when known).
    std::optional<BackendFault> fault() const;
    int pendingCount() const { return pendingCount_; }
    int pendingFileCount() const { return pendingFileCount_; }
    int failedCount() const { return failedCount_; }
    const std::deque<StaleEvent>& staleOverwrites() const { return staleEvents_; }
    void clearStaleOverwrites();
    bool initialized() const { return initialized_; }
    const std::optional<QString>& userId() const { return userId_; }
    bool fullSyncRunning() const { return fullSyncRunning_; }
    const std::optional<QString>& fullSyncStartedAt() const { return fullSyncStartedAt_; }
    bool pushRunning() const { return pushRunning_; }
    // Some run, drain or count of the engine is still in progress.
    bool busy() const { return activeTasks_ > 0; }
    ConnectivityState connectivity() const;
    // Timers the engine holds now (tests look at them).
    bool hasPeriodicTimer() const { return periodicTimer_ != nullptr; }
    bool hasWatchdogTimer() const { return watchdogTimer_ != nullptr; }
    int pendingTimerCount() const { return int(pendingTimers_.size()); }
    bool connectivityAttached() const { return bool(detachConnectivity_); }

    // ---- lifecycle ----
    // Starts sync for the signed-in user; again for another user after a reset.
    QCoro::Task<void> init();
    // Undoes init. The user's unsent changes are deleted only when the user
    // confirmed the sign-out; other users' rows are never touched.
    QCoro::Task<void> reset(bool deleteQueuedChanges = false);
    // The engine's owner lets it go: every timer, the connectivity hook and realtime stop, the
    // run flags clear and the status is idle. Queued changes stay for the next start.
    void release();
    // The program is quitting (the database and the backend client close next): a running
    // sync ends at its next step without touching them again, and nothing new starts.
    void shutDown();
    bool isShutDown() const { return shutDown_; }
    QCoro::Task<void> runOneShotRepairs(QString userId);
    // The repairs are for rows an older version pulled: after a pull from nothing they have
    // nothing to mend, and clearing its watermarks would only bring every row down again.
    void markRepairsDone();
    void cancelTimers();

    // ---- runs ----
    QCoro::Task<void> syncAll(bool reconcile = false, SyncProgress onProgress = {});
    // Sends the signed-in user's cached settings row as a whole when it holds unsent changes;
    // never throws (failures are logged, the row stays unsynced).
    QCoro::Task<void> pushUnsyncedSettings();
    // A cached settings column decoded, or the fallback (empty or corrupt text).
    static Json decodeSettingsJson(const QString& text, const Json& fallback);
    QCoro::Task<void> pushPending();
    QCoro::Task<void> resumeCatchUp(std::chrono::milliseconds timeInBackground);
    QCoro::Task<void> refreshCounts();
    void onConnectivityChanged();

    // ---- push ----
    QCoro::Task<void> drainPendingOps();
    QCoro::Task<void> reconcileQueue();
    QCoro::Task<void> applyOp(SyncQueueTableData row);
    // A synced table, or the notification preferences for their own operation kind.
    static bool isKnownTarget(const QString& table, const QString& operation);
    static std::chrono::seconds backoffDelay(int retryCount);
    bool isBackoffElapsed(const SyncQueueTableData& row) const;
    QCoro::Task<bool> rollBackFailedDelete(QString table, QString recordId);
    QCoro::Task<void> parkDuplicateInvoiceNumber(SyncQueueTableData row, QString errorText);
    QCoro::Task<void> removeOperation(qint64 id);
    QCoro::Task<bool> hasPendingInsert(QString table, QString recordId);

    // ---- local write-backs ----
    QCoro::Task<void> markSynced(QString table, QString recordId, std::optional<QString> serverUpdatedAt = {});
    QCoro::Task<bool> hardDeleteLocal(QString table, QString recordId);
    QCoro::Task<void> writeBackRecordNo(QString table, QString recordId, Json rows);
    // Writes a backend row over the local one (forced: no protection of
    // unsynced rows), marked synced, keeping only the local table's columns.
    QCoro::Task<void> upsertRemoteRow(QString table, Json row);
    // The server row replaces the local one; none (and the local row goes)
    // when the server has none. Fails when the server cannot be read.
    QCoro::Task<std::optional<Json>> pullOverwriteLocal(QString table, QString recordId);
    // `dropped`: the update's dropped files, removed when the backend turns out to hold the edit.
    QCoro::Task<void> handleStaleUpdate(QString table, QString recordId, Json payload, Json base, Json dropped);
    // The backend's row of a synced table by id (nothing is written locally), a vault
    // row's secrets opened (vaultSecretsAsTyped); none for another table or when the
    // row is gone. Errors propagate.
    QCoro::Task<std::optional<Json>> fetchRemoteRow(QString table, QString recordId);

    // ---- stock and job answers ----
    QCoro::Task<void> applyInventoryResult(QString itemId, Json answer);
    QCoro::Task<void> recordStockHistory(QString itemId, Json payload, Json answer, bool removal);
    QCoro::Task<void> correctJobDeduction(QString itemId, Json payload, Json answer);
    QCoro::Task<void> applyJobInventoryResult(QString jobId, Json answer);

    // ---- storage cleanup (never throw) ----
    QCoro::Task<void> removeStorageUrl(QString url);
    // removeStorageUrl of every non-empty text of a JSON list, one after the other.
    QCoro::Task<void> removeStorageUrls(Json urls);
    // Refused (with a log line, nothing sent) unless storageDeleteRefusal allows it.
    QCoro::Task<void> removeStorageObject(QString bucket, QString path);

    // ---- stuck records and repairs (stuck_records.cpp, force_resync.cpp) ----
    // A full run marked in progress for more than ten minutes.
    bool isRunStuck() const;
    bool fullSyncStuck() const { return isRunStuck(); }
    // Puts the signed-in user's dead letters back in the queue and starts a push; gives how many.
    QCoro::Task<int> retryFailedOps();
    // Makes all of the signed-in user's waiting work due at once and sends it (when online).
    QCoro::Task<RetryQueueResult> retryQueueNow();
    // Forgets the user's pull watermarks and runs a full sync with reconciliation.
    QCoro::Task<void> forceFullResync(SyncProgress onProgress = {});
    // Drops every queued change and upload of the record and the local row.
    QCoro::Task<void> discardLocalRecord(QString table, QString recordId);
    // Drops the record's queued DELETE and brings the local row back.
    QCoro::Task<void> cancelLocalDelete(QString table, QString recordId);
    QCoro::Task<void> cancelDelete(QString table, QString recordId) { return cancelLocalDelete(table, recordId); }
    // Takes the server's row and then drops the queued updates; none on
    // success, else why nothing was changed ("offline" or the pull's error).
    QCoro::Task<std::optional<QString>> revertToServer(QString table, QString recordId);
    // Drops the record's stuck uploads and their references in the parent row.
    QCoro::Task<void> discardStuckFiles(QString table, QString recordId);
    // One more upload pass for the record's files; none or the failure text.
    QCoro::Task<std::optional<QString>> retryStuckFiles(QString table, QString recordId);
    // Applies the record's queued operations now, oldest first; none or the first error.
    // Sends the record's queued operations now, in queue order; none on success, else the
    // first failure's text (that operation counts a failed try, the rest stay queued).
    QCoro::Task<std::optional<QString>> pushRecordNow(QString table, QString recordId);
    // The files' or the operations' retry, by the stuck record's kind.
    QCoro::Task<std::optional<QString>> retryStuckRecord(TakiliKayit stuck);

    // Tests: told where the push of an operation stands (on the event loop's thread), to stop the
    // program there.
    enum class PushStep {
        sending,   // nothing sent yet
        answered,  // the backend took it; its answer is not read yet
        applied,   // the answer is read; what it writes back locally waits for the queue removal
    };
    using PushStepHook = std::function<void(PushStep, const SyncQueueTableData&)>;
    void setPushStepHookForTesting(PushStepHook hook) { pushStepHook_ = std::move(hook); }

    AppDatabase& database() const;
    BackendClient& backend() const;
    bool hasBackend() const;
    // The id of the user of the current backend session, if any.
    std::optional<QString> currentUserId() const;

signals:
    // Status, counters or stale events changed.
    void changed();

private:
    bool isOnline() const { return connectivity() == ConnectivityState::online; }
    void reachedPushStep(PushStep step, const SyncQueueTableData& row) const {
        if (pushStepHook_) pushStepHook_(step, row);
    }
    Timer* addPendingTimer();
    // The status with the failure behind it (one notice when either changed).
    void setOutcome(SyncStatus status, std::optional<BackendFault> fault);
    void startSyncThenRealtime();
    QCoro::Task<void> syncThenRealtime(quint64 generation);
    QCoro::Task<void> detachedSync(bool reconcile);
    void detachConnectivity();
    void watchQueue();
    // The payload of an INSERT or UPDATE made again from the record's local row.
    QCoro::Task<std::optional<Json>> payloadFromLocalRow(QString table, QString recordId);
    // An edit that found its record gone on the backend: the local record is kept for the
    // user (once) and goes the way of the delete. False without the hook: nothing done.
    QCoro::Task<bool> settleEditOfDeletedRecord(QString table, QString recordId);
    QCoro::Task<void> keepEditOfDeletedRecord(QString table, QString recordId, Json edited);
    // `dropped`: files an update folded into this insert dropped (kDroppedFilesKey).
    QCoro::Task<void> applyInsert(const SyncQueueTableData& row, Json payload, Json dropped);
    // A history INSERT refused for want of its record (23503): dropped with its local row,
    // unless the record's own INSERT still waits here (false: it stays queued).
    QCoro::Task<bool> dropHistoryOfMissingRecord(const SyncQueueTableData& row, const Json& payload);
    // The local write-backs of an insert the backend took, from the stored rows.
    QCoro::Task<void> finishInsert(const SyncQueueTableData& row, const Json& payload, Json rows);
    // An insert of a record the backend already holds.
    QCoro::Task<void> applyReplayedInsert(const SyncQueueTableData& row, Json payload, Json dropped);
    QCoro::Task<void> applyUpdate(const SyncQueueTableData& row, Json payload, Json base, Json dropped);
    QCoro::Task<void> applyDelete(const SyncQueueTableData& row, Json payload);
    QCoro::Task<void> applyDeleteHistory(const SyncQueueTableData& row, Json payload);
    QCoro::Task<void> applyStockDelta(const SyncQueueTableData& row, Json payload, bool removal);
    QCoro::Task<void> applyJobRpc(const SyncQueueTableData& row, Json payload, bool statusChange);
    QCoro::Task<void> applyNotificationPreference(const SyncQueueTableData& row, Json payload);
    QCoro::Task<void> applyRestoreInventory(const SyncQueueTableData& row, Json payload);
    QCoro::Task<void> deleteHistory(QString table, QString column, QString recordId, bool composite);

    // One local write-back of an accepted operation: the first statement that
    // succeeds is kept; each failure is logged with its line.
    struct WriteBack {
        struct Attempt {
            QString sql;
            SqlParams params;
            QString failureLine;
            // When set, a query on the same parameters that must find nothing once `sql` ran.
            QString findsNothing = {};
        };
        std::vector<Attempt> attempts;
        // When set and no attempt succeeds, the operation fails with this text: it is not done
        // and stays queued.
        QString failsOperation = {};
        // The queued operation it belongs to, once the drain holds it.
        std::optional<qint64> operation = {};
    };
    // Runs the write-back now, or holds it for the operation the drain is
    // applying on that record.
    QCoro::Task<void> writeBack(QString table, QString recordId, WriteBack w);
    // Write-backs run at once, in one transaction; a failed one that fails its operation throws.
    QCoro::Task<void> commitWriteBacks(std::vector<WriteBack> writeBacks);
    // The write-backs of several accepted operations in order, then their removals from the
    // queue, each removal alone (one that fails leaves the others and the write-backs), in one
    // transaction: one commit instead of one per statement.
    struct AcceptedCommit {
        std::vector<std::pair<qint64, std::exception_ptr>> failedRemovals;
    };
    QCoro::Task<AcceptedCommit> commitAccepted(std::vector<WriteBack> writeBacks, std::vector<qint64> doneOperations);
    struct OwnRemoval {
        std::exception_ptr failure;
    };
    // A commit left to run on the worker while the next operations are out, and the operation
    // whose acceptance started it.
    struct CommitBehind {
        QCoro::Task<AcceptedCommit> commit;
        SyncQueueTableData operation;
        // The records it writes back: no operation of one of them starts before it is read.
        QSet<QString> keys = {};
    };
    // Waits for it and records its failed removals; that of its operation as that operation's failure.
    QCoro::Task<void> settleCommitBehind(CommitBehind behind, QSet<QString>* blockedUpdates);
    // An operation failed: its error recorded, parked at once when it cannot succeed, a delete on
    // its last try rolled back locally; later updates of its record wait for this pass.
    QCoro::Task<void> recordOperationFailure(SyncQueueTableData row, std::exception_ptr error,
                                             QSet<QString>* blockedUpdates);
    // The queued operations of these ids as they are now (the ones gone are left out).
    QCoro::Task<QHash<qint64, SyncQueueTableData>> readOperations(std::vector<qint64> ids);
    // Records the failed removals of a commit of accepted operations; the failure of `current`
    // (the operation being applied) is handed back for the caller to judge instead.
    QCoro::Task<OwnRemoval> recordFailedRemovals(AcceptedCommit committed, std::optional<qint64> current);
    // Commits what the drain holds accepted before the update being applied writes anything
    // itself (it runs without that commit when only its own write-backs follow them).
    QCoro::Task<void> commitAcceptedBeforeDirectWrite();
    QCoro::Task<void> finishAcceptedCommit(QCoro::Task<AcceptedCommit> committing);

    AppDatabase* db_ = nullptr;
    BackendClient* backend_ = nullptr;
    std::function<ConnectivityState()> connectivity_;
    ConnectivityAttach attachConnectivity_;
    std::function<void()> detachConnectivity_;
    std::unique_ptr<TableWatch> queueWatch_;
    TimerSource* timers_ = &TimerSource::real();
    SyncHooks hooks_;
    PushStepHook pushStepHook_;

    SyncStatus status_ = SyncStatus::idle;
    std::optional<BackendFault> runFault_;
    std::function<std::optional<BackendFault>()> connectivityProblem_;
    int pendingCount_ = 0;
    int pendingFileCount_ = 0;
    int failedCount_ = 0;
    std::deque<StaleEvent> staleEvents_;
    // "table/record id" of operations the drain is applying -> their held write-backs.
    QHash<QString, std::vector<WriteBack>> heldWriteBacks_;
    // Set while an update runs whose record has accepted work not yet committed: starts that commit.
    std::function<QCoro::Task<AcceptedCommit>()> commitAcceptedFirst_;
    // Set by the drain while one of its operations runs: called once the backend has taken that
    // operation (every request of it answered), before its local bookkeeping. The drain may send
    // the next operation from there. An operation applied outside the drain meanwhile (a record
    // pushed at once, a stuck record retried) does not call it.
    struct AfterBackendTook {
        qint64 operation = 0;
        std::function<bool()> sendNext;
    };
    std::optional<AfterBackendTook> afterBackendTook_;
    // When the drain sent the next operation after `operation`, its request starts (from the
    // event loop) before the caller goes on.
    QCoro::Task<void> backendTook(qint64 operation);
    bool initialized_ = false;
    std::optional<QString> userId_;
    bool fullSyncRunning_ = false;
    std::optional<QString> fullSyncStartedAt_;
    bool anotherSyncWanted_ = false;
    bool anotherSyncReconcile_ = false;
    bool pushRunning_ = false;
    // A push asked for while one ran: the running one drains again before it ends.
    bool pushWanted_ = false;
    std::optional<qint64> lastResumeCatchUpMicros_;
    std::unique_ptr<Timer> resumeCatchUpTimer_;
    std::unique_ptr<Timer> periodicTimer_;
    std::unique_ptr<Timer> watchdogTimer_;
    std::vector<std::unique_ptr<Timer>> pendingTimers_;
    // Bumped by reset: work started for an earlier session stops at its next step.
    quint64 generation_ = 0;
    int activeTasks_ = 0;
    bool shutDown_ = false;
    friend struct SyncEngineTaskGuard;
};

struct SyncEngineTaskGuard {
    explicit SyncEngineTaskGuard(SyncEngine& e) : engine(e) { ++engine.activeTasks_; }
    ~SyncEngineTaskGuard() { --engine.activeTasks_; }
    SyncEngineTaskGuard(const SyncEngineTaskGuard&) = delete;
    SyncEngineTaskGuard& operator=(const SyncEngineTaskGuard&) = delete;
    SyncEngine& engine;
};

}  // namespace qw
