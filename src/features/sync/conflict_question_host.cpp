/*
 * Decides when the user is asked about sync trouble, and carries out the answer. Signals from the
 * store, engine, backend client, connectivity monitor and router end in tryStart, which runs a
 * single coroutine flow at a time. A pass looks at kept conflicts first, then at jobs with several
 * invoices, then at invoice number clashes, and stops at the first stage that handled something.
 * The flags flowRunning_ and dialogOpen_ keep passes and sheets from overlapping, and a closing
 * sheet posts a wake-up so the next question gets its own pass. Since the host can be destroyed
 * during an await, its members are touched again only after a liveness check.
 */
#include "features/sync/conflict_question_host.h"

#include "core/json.h"

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "data/sync_dao.h"
#include "features/framework/deleted_record_guard.h"
#include "features/sync/apply_conflict_changes.h"
#include "features/sync/duplicate_job_sheet.h"
#include "features/sync/stuck_banner.h"
#include "sync/conflicts/conflict_detection.h"
#include "sync/conflicts/conflict_field_table.h"
#include "sync/conflicts/conflict_sheet_content.h"
#include "sync/stuck_records.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/toast.h"

#include <QTimer>

namespace qw {

namespace {

const QString kConflictTag = QStringLiteral("[Cakisma] ");

// The record's row on the backend now; none when it is gone there, and
// `fallback` when it cannot be read (offline).
QCoro::Task<std::optional<Json>> currentRemoteRow(SyncQuestionDeps::RemoteRowReader read, SyncConflict conflict,
                                                  Json fallback) {
    // A failed read must not look like a missing row: callers drop the kept conflict when they get
    // none, so being offline would otherwise erase questions the user has not answered.
    try {
        QCoro::Task<std::optional<Json>> fetch = read(conflict.table, conflict.recordId);
        co_return co_await std::move(fetch);
    } catch (...) {
        co_return fallback;
    }
}

}  // namespace

// Builds one group for each job that has at least two invoices. With three invoices on job A and
// one on job B the result is a single group holding three summaries. The map is ordered by job id,
// so the groups come out in that order too, and warnDuplicateJobs picks the first one not yet
// warned about.
QCoro::Task<std::vector<DuplicateJobGroup>> readDuplicateJobGroups(AppDatabase& db, QString userId) {
    QCoro::Task<std::map<QString, std::vector<InvoicesTableData>>> read =
        db.dao<InvoicesDao>().duplicateJobInvoices(std::move(userId));
    const std::map<QString, std::vector<InvoicesTableData>> byJob = co_await std::move(read);
    std::vector<DuplicateJobGroup> groups;
    for (const auto& [jobId, rows] : byJob) {
        if (rows.size() < 2) continue;
        DuplicateJobGroup g;
        g.jobId = jobId;
        // Title and client name come from the first row and stand for the whole group; a missing
        // value becomes an empty string.
        g.jobTitle = rows.front().jobTitle.value_or(QString());
        g.clientName = rows.front().clientName.value_or(QString());
        for (const InvoicesTableData& row : rows)
            g.invoices.push_back(DuplicateInvoiceSummary::fromMap(invoiceRowToDocumentMap(row)));
        groups.push_back(std::move(g));
    }
    co_return groups;
}

// The host is a zero-size widget that ignores the mouse; it serves as the screen argument for the
// sheets and as context for timers and connections. Only dependencies left empty get a default
// here, so whatever the caller supplied stays in force.
ConflictQuestionHost::ConflictQuestionHost(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("syncQuestionHost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    if (!deps_.userId) deps_.userId = [] { return SyncEngine::instance().currentUserId(); };
    if (!deps_.isOnline) deps_.isOnline = [] { return ConnectivityMonitor::instance().isOnline(); };
    if (!deps_.fetchRemoteRow)
        deps_.fetchRemoteRow = [](QString table, QString id) {
            return SyncEngine::instance().fetchRemoteRow(std::move(table), std::move(id));
        };
    if (!deps_.hasPendingOp)
        deps_.hasPendingOp = [](QString table, QString id) {
            return SyncEngine::instance().database().dao<SyncDao>().hasPendingOperation(std::move(table),
                                                                                        std::move(id));
        };
    if (!deps_.jobLock)
        deps_.jobLock = [](QString table, Json row) { return jobConflictLock(std::move(table), std::move(row)); };
    if (!deps_.applyChanges)
        deps_.applyChanges = [](QString table, QString id, Json changes) {
            return applyConflictChanges(std::move(table), std::move(id), std::move(changes));
        };
    if (!deps_.showConflictDialog)
        deps_.showConflictDialog = [](SyncConflict c, QWidget* screen, std::vector<ConflictFieldDiff> shown,
                                      ConflictAnswerAction answer, int position, int count, bool partial) {
            return showSyncConflictDialog(std::move(c), screen, std::move(shown), std::move(answer), position, count,
                                          partial);
        };
    if (!deps_.showDeletionNotice)
        deps_.showDeletionNotice = [](SyncConflict notice, QWidget* screen) {
            return showDeletionNoticeSheet(std::move(notice), screen);
        };
    if (!deps_.recreateRecord)
        deps_.recreateRecord = [](QString table, Json values) {
            return createLocalRecordAndQueue(std::move(table), std::move(values));
        };
    if (!deps_.stuckRecords)
        deps_.stuckRecords = [](QString userId) {
            return SyncEngine::instance().database().dao<SyncDao>().stuckRecords(std::move(userId));
        };
    if (!deps_.duplicateGroups)
        deps_.duplicateGroups = [](QString userId) {
            return readDuplicateJobGroups(SyncEngine::instance().database(), std::move(userId));
        };
    if (!deps_.showDuplicateJobDialog)
        deps_.showDuplicateJobDialog = [](QWidget* screen, std::vector<DuplicateInvoiceSummary> entries, QString title,
                                          QString client) {
            return qw::showDuplicateJobDialog(screen, std::move(entries), std::move(title), std::move(client));
        };
    if (!deps_.askNumberClash)
        deps_.askNumberClash = [](QWidget* screen, QString invoiceId) {
            return askRenumberQuestion(screen, std::move(invoiceId));
        };
    // Covered means a sheet is on top or the router holds more than its root page: depth 1 is
    // free, depth 2 is covered. Without a router only the sheet test counts.
    if (!deps_.isCovered)
        deps_.isCovered = [this] {
            if (topSheet(this)) return true;
            const AppRouter* router = rootNavigatorKey().router;
            return router && router->depth() > 1;
        };
    if (!deps_.toast) deps_.toast = [this](ToastType kind, QString message) { showToast(this, message, kind); };
    // Passing the host as the timer's context drops the callback if the host is destroyed before
    // the timer fires.
    if (!deps_.postFrame)
        deps_.postFrame = [this](std::function<void()> fn) { QTimer::singleShot(0, this, std::move(fn)); };
    // Must come after the defaults, since it calls isOnline. Starting from the real state keeps
    // the first connectivity signal from passing for a reconnect when the app was online all
    // along.
    wasOnline_ = deps_.isOnline();
}

ConflictQuestionHost::~ConflictQuestionHost() { unmount(); }

// Null engine, client or monitor is skipped, while the store is connected in every case. The
// signals carry no work of their own; they only prompt a new pass, which reads the current state
// afresh.
void ConflictQuestionHost::attach(SyncEngine* engine, BackendClient* client, ConnectivityMonitor* monitor) {
    connect(&store(), &SyncConflictStore::changed, this, &ConflictQuestionHost::tryStart);
    if (engine) connect(engine, &SyncEngine::changed, this, &ConflictQuestionHost::tryStart);
    if (client) connect(client, &BackendClient::authStateChanged, this, [this] { tryStart(); });
    if (monitor) connect(monitor, &ConnectivityMonitor::stateChanged, this, [this] { onConnectivityChanged(); });
    // A question held back while a page covered the shell is asked when the user comes back.
    if (AppRouter* router = rootNavigatorKey().router)
        connect(router, &AppRouter::stackChanged, this, &ConflictQuestionHost::wakeAfterFrame);
    // Conflicts may already be waiting in the store, so a first pass is requested without
    // depending on any signal.
    wakeAfterFrame();
}

// Running coroutines are not cancelled. Clearing the flag makes tryStart refuse, silences toasts
// and ends the pass loop at its next check, while an await already under way still completes.
void ConflictQuestionHost::unmount() { mounted_ = false; }

SyncConflictStore& ConflictQuestionHost::store() const {
    return deps_.store ? *deps_.store : SyncConflictStore::instance();
}

// An empty id counts as signed out. Both forms become none, so the user comparison in
// runConflictQuestions does not take a switch between them for a new user.
std::optional<QString> ConflictQuestionHost::currentUser() const {
    std::optional<QString> user = deps_.userId();
    if (user && user->isEmpty()) user.reset();
    return user;
}

bool ConflictQuestionHost::covered() const { return deps_.isCovered && deps_.isCovered(); }

// Starts the pass later instead of from within the caller, which is often still inside the running
// flow. The default postFrame is bound to the host, but a supplied one need not be, hence the
// separate pointer check.
void ConflictQuestionHost::wakeAfterFrame() {
    QPointer<ConflictQuestionHost> self(this);
    deps_.postFrame([self] {
        if (self) self->tryStart();
    });
}

// Removes the conflict only while the store still holds this very version; a newer one kept under
// the same key stays and gets its own question.
void ConflictQuestionHost::forget(const SyncConflict& conflict) {
    if (store().containsConflict(conflict)) store().removeByKey(conflict.key());
}

void ConflictQuestionHost::toast(ToastType kind, const QString& key) {
    if (mounted_ && deps_.toast) deps_.toast(kind, translate(key));
}

// While a sheet is open the request is dropped without a note, which works because the code that
// clears dialogOpen_ also calls wakeAfterFrame. Any new path that opens a sheet has to do the
// same. While a flow runs without a sheet, the request is remembered and the loop makes another
// pass.
void ConflictQuestionHost::tryStart() {
    if (!mounted_ || dialogOpen_) return;
    if (flowRunning_) {
        rerunRequested_ = true;
        return;
    }
    // The returned task is not awaited. A QCoro task starts at once and goes on after its handle
    // is gone, so no caller would see an exception; the flow has to catch its own.
    runConflictQuestions();
}

void ConflictQuestionHost::onConnectivityChanged() {
    const bool online = deps_.isOnline();
    // Reacts to the change from offline to online, not to being online: a repeated online signal
    // clears nothing, so questions already put off are not brought back by it.
    if (online && !wasOnline_) {
        // What was put off while offline may be asked again.
        askedNumberClashes_.clear();
        warnedDuplicateJobs_.clear();
        putOff_.clear();
    }
    wasOnline_ = online;
    tryStart();
}

QCoro::Task<void> ConflictQuestionHost::runConflictQuestions() {
    // Tested after each await below. Once it is false the members no longer exist, so even
    // resetting flowRunning_ must be skipped.
    const LifeGuard alive(this);
    flowRunning_ = true;
    do {
        rerunRequested_ = false;
        ++passes_;
        try {
            const std::optional<QString> user = currentUser();
            // Put-off marks belong to the user they were made for; after a switch of account they
            // would hide questions from the wrong person.
            if (user != lastUser_) {
                putOff_.clear();
                lastUser_ = user;
            }
            // Loading and decrypting come before askKeptConflicts, which takes its snapshot of the
            // store and skips entries whose vault secrets are still encrypted.
            store().load(user);
            store().decryptPendingVaultConflicts();
            QCoro::Task<bool> kept = askKeptConflicts();
            const bool handled = co_await std::move(kept);
            if (!alive) co_return;
            if (!handled && mounted_ && !dialogOpen_) {
                QCoro::Task<bool> duplicates = warnDuplicateJobs();
                const bool warned = co_await std::move(duplicates);
                if (!alive) co_return;
                if (!warned && mounted_ && !dialogOpen_) {
                    QCoro::Task<void> clash = askNumberClash();
                    co_await std::move(clash);
                    if (!alive) co_return;
                }
            }
        } catch (...) {
            if (!alive) co_return;
            debugLog(kConflictTag + QStringLiteral("soru akışı: ") + errorText(std::current_exception()));
            // Leaves the loop even if another pass was requested, so a failure that persists
            // cannot spin; the next tryStart begins again.
            break;
        }
    } while (rerunRequested_ && mounted_);
    flowRunning_ = false;
}

// Returns true when a conflict was handled or the pass should stop, and false when the later
// stages may have their turn. At most one conflict is handled per call; the rest wait for the next
// pass, which works from a new snapshot.
QCoro::Task<bool> ConflictQuestionHost::askKeptConflicts() {
    const LifeGuard alive(this);
    const std::vector<SyncConflict> pending = store().snapshot();
    if (pending.empty()) {
        // An empty store ends the run of questions, so numbering starts at 1 again for the next
        // conflict.
        answeredCount_ = 0;
        co_return false;
    }
    std::vector<SyncConflict> askable;
    for (const SyncConflict& c : pending) {
        if (c.hasEncryptedVaultSecrets() || putOff_.contains(c.key())) continue;
        try {
            QCoro::Task<bool> check = deps_.hasPendingOp(c.table, c.recordId);
            const bool queued = co_await std::move(check);
            if (!alive) co_return true;
            // Its upload either goes through or brings a fresh conflict.
            if (queued) continue;
        } catch (...) {
            if (!alive) co_return true;
            debugLog(kConflictTag + QStringLiteral("kuyruk okunamadı ") + c.key() + QStringLiteral(": ") +
                     errorText(std::current_exception()));
            // With the queue unreadable it is unknown whether an upload is still pending, so this
            // conflict is left out of the pass but stays kept.
            continue;
        }
        askable.push_back(c);
    }
    const int n = int(askable.size());
    for (int j = 0; j < n; ++j) {
        if (!mounted_ || dialogOpen_) co_return true;
        const SyncConflict& c = askable[size_t(j)];
        try {
            // With one question answered and three askable, the first is shown as 2 of 4. If that
            // one is skipped, the next has j = 1 and is shown as 2 of 3, because skipped conflicts
            // leave the total.
            QCoro::Task<bool> ask = askConflict(c, answeredCount_ + 1, answeredCount_ + (n - j));
            const bool handled = co_await std::move(ask);
            if (!alive) co_return true;
            if (handled) co_return true;
        } catch (...) {
            if (!alive) co_return true;
            debugLog(kConflictTag + QStringLiteral("soru atlandı ") + c.key() + QStringLiteral(": ") +
                     errorText(std::current_exception()));
        }
    }
    co_return false;
}

// Settles or asks one conflict. True means it was dealt with in some way and the pass should end;
// false means it could not be shown now and stays kept. Notices about deletions take their own
// path, since there are no two versions to choose between.
QCoro::Task<bool> ConflictQuestionHost::askConflict(SyncConflict conflict, int position, int count) {
    if (conflict.kind != ConflictKind::edited) {
        QCoro::Task<bool> telling = tellDeletion(std::move(conflict));
        co_return co_await std::move(telling);
    }
    QPointer<ConflictQuestionHost> self(this);
    const QString key = conflict.key();
    QCoro::Task<std::optional<Json>> reading = currentRemoteRow(deps_.fetchRemoteRow, conflict, conflict.remote);
    const std::optional<Json> fresh = co_await std::move(reading);
    if (!self) co_return true;
    if (!fresh) {
        store().removeByKey(key);
        co_return true;
    }
    const Json row = *fresh;

    QCoro::Task<JobConflictLock> locking = deps_.jobLock(conflict.table, row);
    const JobConflictLock lock = co_await std::move(locking);
    if (!self) co_return true;
    // Compared against the row just read, not the one stored with the conflict, so the user sees
    // what the other device holds now. The job lock's rights feed into the differences as well.
    const std::vector<ConflictFieldDiff> diffs =
        buildConflictDiffs(conflict.table, conflict.local, row, conflict.base, lock.rights());
    if (diffs.empty()) {
        forget(conflict);
        co_return true;
    }
    // Differences marked autoKept are settled without asking. Of three with one marked, the sheet
    // shows two and partial is true, yet the answer still carries all three so the marked one is
    // applied too.
    std::vector<ConflictFieldDiff> shown;
    bool partial = false;
    for (const ConflictFieldDiff& d : diffs) {
        if (d.autoKept)
            partial = true;
        else
            shown.push_back(d);
    }
    // Nothing is left to ask, so the conflict is resolved silently with the other device's version
    // as the choice. A failed attempt puts the key off, which stops the wake-up below from
    // retrying it endlessly.
    if (shown.empty()) {
        QCoro::Task<void> apply = applyConflictChoice(conflict, diffs, false, true);
        co_await std::move(apply);
        if (!self) co_return true;
        wakeAfterFrame();
        co_return true;
    }
    if (!mounted_) co_return true;
    // Checked after the silent case, so conflicts that need no sheet are still settled while a
    // page covers the shell.
    if (covered()) co_return false;

    dialogOpen_ = true;
    // The failure is held back so that dialogOpen_ is reset and the wake-up posted before it
    // travels on to askKeptConflicts; otherwise the flag would stay set and block every later
    // question.
    std::exception_ptr failure;
    try {
        // Captures live in the lambda object, not in the coroutine's frame, so they are used only
        // before the await; the call copies what it needs into its own parameters.
        ConflictAnswerAction answer = [self, conflict, row, diffs](bool useThisDevice) -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> run = self->onConflictAnswer(conflict, row, diffs, useThisDevice);
            co_await std::move(run);
        };
        QCoro::Task<void> sheet =
            deps_.showConflictDialog(conflict.withRemote(row), this, shown, answer, position, count, partial);
        co_await std::move(sheet);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return true;
    dialogOpen_ = false;
    // Counts only when no version remains under the key. After a failed apply, or when the record
    // changed again, the conflict is still kept and the position does not advance.
    if (!store().findByKey(key)) ++answeredCount_;
    wakeAfterFrame();
    if (failure) std::rethrow_exception(failure);
    co_return true;
}

// Tells the user about a deletion and, if they want to keep the data, creates it again as a new
// record. No answer counts as not keeping. The notice is forgotten unless creating the record
// failed.
QCoro::Task<bool> ConflictQuestionHost::tellDeletion(SyncConflict notice) {
    const LifeGuard alive(this);
    if (!mounted_) co_return true;
    if (covered()) co_return false;
    dialogOpen_ = true;
    std::optional<bool> keep;
    try {
        QCoro::Task<std::optional<bool>> sheet = deps_.showDeletionNotice(notice, this);
        keep = co_await std::move(sheet);
    } catch (...) {
        if (!alive) co_return true;
        debugLog(kConflictTag + QStringLiteral("silinme bildirimi: ") + errorText(std::current_exception()));
    }
    if (!alive) co_return true;
    dialogOpen_ = false;
    if (keep.value_or(false)) {
        // The edit made here, or the other device's version that the delete removed.
        const Json values = notice.kind == ConflictKind::deletedElsewhere ? notice.local : notice.remote;
        try {
            QCoro::Task<QString> create = deps_.recreateRecord(notice.table, values);
            co_await std::move(create);
        } catch (...) {
            if (!alive) co_return true;
            // Kept: asked again once the connection returns.
            putOff_.insert(notice.key());
            debugLog(kConflictTag + QStringLiteral("uygulanamadı ") + notice.key() + QStringLiteral(": ") +
                     errorText(std::current_exception()));
            toast(ToastType::error, QStringLiteral(QW_TR_KEY("sync.conflict_apply_failed")));
            wakeAfterFrame();
            co_return true;
        }
        if (!alive) co_return true;
        toast(ToastType::success, QStringLiteral(QW_TR_KEY("sync.deleted_kept_as_new")));
    }
    // Told once, whatever the answer.
    forget(notice);
    ++answeredCount_;
    wakeAfterFrame();
    co_return true;
}

// For changedBeforeDelete, adds a line for each field the remote row contains and whose value
// differs, local value before the arrow and remote value after it. Columns absent from the remote
// row are skipped, and a table without a field specification gets the plain sentence alone.
QString deletionNoticeBody(const SyncConflict& notice) {
    if (notice.kind == ConflictKind::deletedElsewhere) return translate(QStringLiteral("sync.deleted_edit_body"));
    QString body = translate(QStringLiteral("sync.changed_before_delete_body"));
    const ConflictEntitySpec* spec = conflictEntitySpec(notice.table);
    if (!spec) return body;
    QStringList lines;
    for (const ConflictFieldSpec& f : spec->fields) {
        if (!mapHas(notice.remote, f.column) || f.isSame(notice.local, notice.remote)) continue;
        lines << translate(f.labelKey) + QStringLiteral(": ") +
                     formatConflictValue(f, mapValue(notice.local, f.column)) + QStringLiteral(" → ") +
                     formatConflictValue(f, mapValue(notice.remote, f.column));
    }
    if (!lines.isEmpty()) body += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    return body;
}

QCoro::Task<std::optional<bool>> showDeletionNoticeSheet(SyncConflict notice, QWidget* screen) {
    KeepAsNewQuestion question;
    const bool here = notice.kind == ConflictKind::changedBeforeDelete;
    question.title = translate(here ? QStringLiteral("sync.changed_before_delete_title")
                                    : QStringLiteral("sync.deleted_editing_title"));
    const ConflictEntitySpec* spec = conflictEntitySpec(notice.table);
    QString subtitle = spec ? translate(spec->titleKey) : QString();
    // Takes the label from the same version tellDeletion would recreate: the remote one for
    // changedBeforeDelete, otherwise the local one.
    const QString label = conflictRecordLabel(notice.table, here ? notice.remote : notice.local);
    if (!label.isEmpty()) subtitle += QStringLiteral(" · ") + label;
    question.subtitle = subtitle;
    question.body = deletionNoticeBody(notice);
    question.bodyLines = 12;
    question.keepLabel = translate(QStringLiteral("sync.deleted_editing_recreate"));
    question.leaveLabel = translate(here ? QStringLiteral("sync.changed_before_delete_leave")
                                         : QStringLiteral("sync.deleted_edit_leave"));
    QCoro::Task<std::optional<bool>> shown = showKeepAsNewSheet(screen, std::move(question));
    co_return co_await std::move(shown);
}

// Writes the chosen version through applyChanges and then drops the conflict. Failures are handled
// here by putting the key off and showing a toast, so callers cannot tell from the return whether
// it worked.
QCoro::Task<void> ConflictQuestionHost::applyConflictChoice(SyncConflict conflict, std::vector<ConflictFieldDiff> diffs,
                                                            bool useThisDevice, bool silent) {
    const LifeGuard alive(this);
    const QString key = conflict.key();
    SyncConflictStore* kept = &store();  // outlives the host
    const Json changes = buildResolutionPatch(conflict.table, conflict.local, diffs, useThisDevice);
    if (!changes.is_object() || changes.empty()) {
        // The local row already holds the other device's version.
        forget(conflict);
        co_return;
    }
    try {
        QCoro::Task<void> apply = deps_.applyChanges(conflict.table, conflict.recordId, changes);
        co_await std::move(apply);
    } catch (...) {
        if (!alive) co_return;
        // The choice stays kept and is asked again once the connection returns.
        putOff_.insert(key);
        debugLog(kConflictTag + QStringLiteral("uygulanamadı ") + key + QStringLiteral(": ") +
                 errorText(std::current_exception()));
        toast(ToastType::error, QStringLiteral(QW_TR_KEY("sync.conflict_apply_failed")));
        co_return;
    }
    // Only now is the choice safe to forget. A newer version kept meanwhile stays.
    if (kept->containsConflict(conflict)) kept->removeByKey(key);
    if (!alive) co_return;
    if (useThisDevice && !silent) toast(ToastType::success, QStringLiteral(QW_TR_KEY("sync.conflict_applied")));
}

// Repeats the checks behind the sheet before applying anything, since time passed while the user
// was deciding. The choice is applied only if the conflict is still the kept version and the
// differences still match those shown.
QCoro::Task<void> ConflictQuestionHost::onConflictAnswer(SyncConflict conflict, Json otherRowSeen,
                                                         std::vector<ConflictFieldDiff> diffsSeen, bool useThisDevice) {
    const LifeGuard alive(this);
    const QString key = conflict.key();
    if (!store().containsConflict(conflict)) {
        // Another version under the same key means the record changed again and will be asked
        // about anew; no entry at all means it was settled elsewhere, and nothing is said.
        if (store().findByKey(key)) toast(ToastType::info, QStringLiteral(QW_TR_KEY("sync.conflict_changed_again")));
        co_return;
    }
    // The row the user saw is the fallback, so when the backend cannot be read the comparison
    // below runs against that same row and an offline choice can still go ahead.
    QCoro::Task<std::optional<Json>> reading = currentRemoteRow(deps_.fetchRemoteRow, conflict, otherRowSeen);
    const std::optional<Json> fresh = co_await std::move(reading);
    if (!alive) co_return;
    if (!fresh) {
        store().removeByKey(key);
        co_return;
    }
    const Json row = *fresh;
    try {
        QCoro::Task<JobConflictLock> locking = deps_.jobLock(conflict.table, row);
        const JobConflictLock lock = co_await std::move(locking);
        if (!alive) co_return;
        const std::vector<ConflictFieldDiff> fresh =
            buildConflictDiffs(conflict.table, conflict.local, row, conflict.base, lock.rights());
        if (!sameConflictDiffs(diffsSeen, fresh, otherRowSeen, row)) {
            // Kept: asked again with what the other device holds now.
            toast(ToastType::info, QStringLiteral(QW_TR_KEY("sync.conflict_changed_again")));
            co_return;
        }
    } catch (...) {
        if (!alive) co_return;
        debugLog(kConflictTag + QStringLiteral("seçim denetlenemedi ") + key + QStringLiteral(": ") +
                 errorText(std::current_exception()));
        co_return;
    }
    QCoro::Task<void> apply = applyConflictChoice(conflict, diffsSeen, useThisDevice, false);
    co_await std::move(apply);
}

// Shows one group per pass and returns true only after its sheet was opened, which keeps the
// number clash stage from following in the same pass.
QCoro::Task<bool> ConflictQuestionHost::warnDuplicateJobs() {
    const LifeGuard alive(this);
    const std::optional<QString> user = currentUser();
    if (!user || !deps_.duplicateGroups || !deps_.showDuplicateJobDialog) co_return false;
    QCoro::Task<std::vector<DuplicateJobGroup>> read = deps_.duplicateGroups(*user);
    const std::vector<DuplicateJobGroup> groups = co_await std::move(read);
    if (!alive) co_return false;
    const DuplicateJobGroup* group = nullptr;
    for (const DuplicateJobGroup& g : groups) {
        if (!warnedDuplicateJobs_.contains(g.jobId)) {
            group = &g;
            break;
        }
    }
    if (!group || !canAsk()) co_return false;
    // Marked before the sheet opens, so the wake-up after it closes moves on to the next group.
    // The mark lasts until the connection returns from offline.
    warnedDuplicateJobs_.insert(group->jobId);
    dialogOpen_ = true;
    try {
        QCoro::Task<void> sheet =
            deps_.showDuplicateJobDialog(this, group->invoices, group->jobTitle, group->clientName);
        co_await std::move(sheet);
    } catch (...) {
        if (!alive) co_return false;
        debugLog(kConflictTag + QStringLiteral("çift fatura uyarısı: ") + errorText(std::current_exception()));
    }
    if (!alive) co_return false;
    dialogOpen_ = false;
    wakeAfterFrame();
    co_return true;
}

// Asks about the first stuck invoice whose number clashes, and only while online. Invoices in any
// duplicate group are left out, including groups already warned about.
QCoro::Task<void> ConflictQuestionHost::askNumberClash() {
    const LifeGuard alive(this);
    const std::optional<QString> user = currentUser();
    if (!deps_.isOnline() || !user || !deps_.askNumberClash) co_return;
    QCoro::Task<std::vector<TakiliKayit>> readStuck = deps_.stuckRecords(*user);
    const std::vector<TakiliKayit> stuck = co_await std::move(readStuck);
    if (!alive) co_return;
    QSet<QString> inGroups;
    if (deps_.duplicateGroups) {
        QCoro::Task<std::vector<DuplicateJobGroup>> read = deps_.duplicateGroups(*user);
        const std::vector<DuplicateJobGroup> groups = co_await std::move(read);
        if (!alive) co_return;
        for (const DuplicateJobGroup& g : groups)
            for (const DuplicateInvoiceSummary& d : g.invoices) inGroups.insert(d.id);
    }
    std::optional<QString> invoiceId;
    for (const TakiliKayit& s : stuck) {
        // A clash inside a duplicate group is shown by the duplicate sheet instead.
        if (isInvoiceNumberConflict(s) && !inGroups.contains(s.kayit) && !askedNumberClashes_.contains(s.kayit)) {
            invoiceId = s.kayit;
            break;
        }
    }
    if (!invoiceId || !canAsk()) co_return;
    askedNumberClashes_.insert(*invoiceId);
    dialogOpen_ = true;
    bool askAgain = false;
    try {
        QCoro::Task<bool> ask = deps_.askNumberClash(this, *invoiceId);
        askAgain = co_await std::move(ask);
    } catch (...) {
        if (!alive) co_return;
        debugLog(kConflictTag + QStringLiteral("numara sorusu: ") + errorText(std::current_exception()));
        askAgain = false;
    }
    if (!alive) co_return;
    dialogOpen_ = false;
    // The mark set before the question is lifted when the callback asks for a repeat, so the pass
    // requested below can pick the same invoice again; otherwise it rests until a reconnect.
    if (askAgain) askedNumberClashes_.remove(*invoiceId);
    wakeAfterFrame();
}

}  // namespace qw
