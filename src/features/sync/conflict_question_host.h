#pragma once
// The host in the main shell that puts sync's open questions to the user one
// at a time: kept conflicts first, then jobs with several invoices, then
// invoice numbers taken on another device. Wake-ups while a flow runs fold
// into one more pass; nothing is asked while a sheet is open or another view
// covers the shell.
#include "core/errors.h"
#include "core/json_fwd.h"
#include "features/sync/conflict_dialog.h"
#include "sync/conflicts/job_conflict_lock.h"
#include "sync/conflicts/renumber_pieces.h"
#include "sync/conflicts/sync_conflict.h"
#include "ui/toast.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppDatabase;
class BackendClient;
class ConnectivityMonitor;
class SyncEngine;

// The active invoices of one job that has more than one, oldest first.
struct DuplicateJobGroup {
    QString jobId;
    QString jobTitle;    // of the first invoice; empty when absent
    QString clientName;  // of the first invoice; empty when absent
    std::vector<DuplicateInvoiceSummary> invoices;
};

// The user's jobs with more than one active invoice, from the local database.
QCoro::Task<std::vector<DuplicateJobGroup>> readDuplicateJobGroups(AppDatabase& db, QString userId);

// What the host reads and opens; each part left empty falls back to the app's own.
struct SyncQuestionDeps {
    SyncConflictStore* store = nullptr;  // the process-wide store
    std::function<std::optional<QString>()> userId;
    std::function<bool()> isOnline;
    using RemoteRowReader = std::function<QCoro::Task<std::optional<Json>>(QString table, QString recordId)>;
    RemoteRowReader fetchRemoteRow;
    std::function<QCoro::Task<bool>(QString table, QString recordId)> hasPendingOp;
    std::function<QCoro::Task<JobConflictLock>(QString table, Json otherRow)> jobLock;
    std::function<QCoro::Task<void>(QString table, QString recordId, Json changes)> applyChanges;
    std::function<QCoro::Task<void>(SyncConflict conflict, QWidget* screen, std::vector<ConflictFieldDiff> shown,
                                    ConflictAnswerAction answer, int position, int count, bool partial)>
        showConflictDialog;
    // Tells of a record deleted on one side while changed on the other; true: keep the
    // changed values as a new record, false: let them go, none: closed otherwise.
    std::function<QCoro::Task<std::optional<bool>>(SyncConflict notice, QWidget* screen)> showDeletionNotice;
    // Makes the new record from the kept values (table, values); answers its id.
    std::function<QCoro::Task<QString>(QString table, Json values)> recreateRecord;
    std::function<QCoro::Task<void>(QWidget* screen, std::vector<DuplicateInvoiceSummary> entries, QString jobTitle,
                                    QString clientName)>
        showDuplicateJobDialog;
    std::function<QCoro::Task<bool>(QWidget* screen, QString invoiceId)> askNumberClash;
    std::function<QCoro::Task<std::vector<TakiliKayit>>(QString userId)> stuckRecords;
    std::function<QCoro::Task<std::vector<DuplicateJobGroup>>(QString userId)> duplicateGroups;
    // Another page or sheet lies over the shell.
    std::function<bool()> isCovered;
    std::function<void(ToastType kind, QString message)> toast;
    // Runs after the next frame.
    std::function<void(std::function<void()>)> postFrame;
};

// The deletion notice's sheet: what was deleted, what the other side changed, and the
// choice to keep the changed values as a new record.
QCoro::Task<std::optional<bool>> showDeletionNoticeSheet(SyncConflict notice, QWidget* screen);
// The notice's body text.
QString deletionNoticeBody(const SyncConflict& notice);

class ConflictQuestionHost : public QWidget {
    Q_OBJECT
public:
    using Deps = SyncQuestionDeps;

    explicit ConflictQuestionHost(Deps deps = {}, QWidget* parent = nullptr);
    ~ConflictQuestionHost() override;

    // Listens to everything that can bring a question and wakes once after the first frame.
    void attach(SyncEngine* engine = nullptr, BackendClient* client = nullptr, ConnectivityMonitor* monitor = nullptr);
    // A wake-up: starts the flow, or asks for one more pass while it runs.
    void tryStart();
    void onConnectivityChanged();
    // Stops asking; a running flow ends at its next step.
    void unmount();
    bool mounted() const { return mounted_; }

    QCoro::Task<void> runConflictQuestions();
    QCoro::Task<bool> askKeptConflicts();
    QCoro::Task<bool> askConflict(SyncConflict conflict, int position, int count);
    // A deleted record's notice, told once whatever the answer.
    QCoro::Task<bool> tellDeletion(SyncConflict notice);
    QCoro::Task<void> applyConflictChoice(SyncConflict conflict, std::vector<ConflictFieldDiff> diffs,
                                          bool useThisDevice, bool silent = false);
    QCoro::Task<void> onConflictAnswer(SyncConflict conflict, Json otherRowSeen,
                                       std::vector<ConflictFieldDiff> diffsSeen, bool useThisDevice);
    QCoro::Task<bool> warnDuplicateJobs();
    QCoro::Task<void> askNumberClash();

    bool dialogOpen() const { return dialogOpen_; }
    bool flowRunning() const { return flowRunning_; }
    bool rerunRequested() const { return rerunRequested_; }
    int answeredCount() const { return answeredCount_; }
    int passCount() const { return passes_; }
    const QSet<QString>& askedNumberClashes() const { return askedNumberClashes_; }
    const QSet<QString>& warnedDuplicateJobs() const { return warnedDuplicateJobs_; }
    // Conflicts whose chosen change could not be written; asked again once the connection returns.
    const QSet<QString>& putOffConflicts() const { return putOff_; }

private:
    SyncConflictStore& store() const;
    std::optional<QString> currentUser() const;
    bool covered() const;
    bool canAsk() const { return mounted_ && !dialogOpen_ && !covered(); }
    void wakeAfterFrame();
    // Drops the conflict only while the store still holds this very version:
    // a newer one kept meanwhile under the same key is asked in its turn.
    void forget(const SyncConflict& conflict);
    void toast(ToastType kind, const QString& key);

    Deps deps_;
    bool mounted_ = true;
    bool dialogOpen_ = false;
    bool flowRunning_ = false;
    bool rerunRequested_ = false;
    int answeredCount_ = 0;
    int passes_ = 0;
    bool wasOnline_ = false;
    QSet<QString> askedNumberClashes_;
    QSet<QString> warnedDuplicateJobs_;
    QSet<QString> putOff_;
    std::optional<QString> lastUser_;
};

}  // namespace qw
