#pragma once
// The job repository: every write of a job and of its history entries, with
// the stock that follows the job's status, and the jobs list and look-ups,
// all limited to the signed-in user's records. Local rows are written first;
// the backend gets the same change when online, else the offline queue keeps it.
#include "core/enums.h"
#include "core/job.h"
#include "core/timestamps.h"
#include "data/queries/list_stream.h"
#include "data/queries/live_count.h"
#include "data/tables/job_history_table.h"
#include "data/tables/jobs_table.h"
#include "features/records/feature_repo.h"
#include "features/records/write_road.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <QMap>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

class InventoryRepo;
class OfflineQueue;
class PaymentRepo;
class SyncEngine;
class Transaction;

// The optional filters of the jobs list; an absent one adds no condition.
struct JobListFilters {
    std::optional<QString> status;
    std::optional<QString> clientId;
    std::optional<QString> vehicleId;
    // true: only refunded jobs; false: only jobs without a refund.
    std::optional<bool> refunded;
    // Inclusive bounds on the scheduled date, compared exactly as given.
    std::optional<Instant> dateFrom;
    std::optional<Instant> dateTo;
    JobSort sort = JobSort::recent;
};

struct JobUpdateOptions {
    // Start the push at once for what gets queued.
    bool wake = true;
    // Send no expected_updated_at: the repository's own follow-up writes.
    bool skipStamp = false;
    // The job map as the edit form loaded it: the base of the conflict check.
    std::optional<Json> formBase;
};

struct JobHistoryOptions {
    std::optional<QString> note;
    std::optional<QString> oldStatus;
    std::optional<QString> newStatus;
    std::optional<Json> details;
    bool wake = true;
};

// The reason words of a stock restore; the stock note is "jobs." + the word.
inline constexpr const char* kRestoredFromJobEdit = "restored_from_job_edit";
inline constexpr const char* kRestoredFromJobStatusChange = "restored_from_job_status_change";
inline constexpr const char* kRestoredFromJobDeletion = "restored_from_job_deletion";

class JobRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static JobRepo& instance();
    // Sign-out and tests: the next instance() is a fresh repository.
    static void resetInstance();
    // Makes updateJob the conflict answers' road for "jobs".
    static void registerConflictUpdate(JobRepo repo);

    // Besides the write road, the engine's answer handling applies the stock procedures' answers.
    // The stock and payment repositories over the same client, database and queue.
    InventoryRepo inventory() const;
    PaymentRepo payments() const;

    // The transition table with both statuses upper-cased; false for an unknown status.
    static bool isAllowedTransition(const QString& from, const QString& to);
    // The target upper-cased, when the job is not refunded or the target is its
    // current status; otherwise throws StatusTransitionException ("refunded").
    static QString checkRefundLock(const Job& job, const QString& target);

    // ---- rows (job_writes.cpp) ----

    // A new job's full row from its map: every column present but deleted_at
    // and record_no; null values count as absent.
    static JobsTableCompanion rowFromMap(const Json& map, bool synced);
    // The stored row with the change map's present keys winning.
    static JobsTableCompanion rowWithChanges(const JobsTableData& row, const Json& changes, bool synced);
    static JobHistoryTableCompanion historyRowFromMap(const Json& entry, bool synced);
    // A stored history row as the history timeline shows it.
    static HistoryEntry historyEntryFromRow(const JobHistoryTableData& row);

    // ---- reads ----

    // The signed-in user's jobs that are not deleted, live. Nobody signed in:
    // one empty list and no query. User, quick-title matches, record prefix
    // and date reading are fixed here; another search or filter needs a new stream.
    // Jobs in their list form (jobFromRowForList).
    ListStream<Job> watchJobs(qint64 limit, std::optional<QString> searchText = {}, JobListFilters filters = {}) const;
    // Every job of that list as a ranked search reads it (title, client name, created and
    // updated stamps), in the list's order, live; jobOfMatch gives the job those fields make.
    ListStream<RankedMatch> watchJobMatches(std::optional<QString> searchText, JobListFilters filters) const;
    static Job jobOfMatch(const RankedMatch& match);
    // The signed-in user's live jobs with these rowids, in the order given, in their list form.
    QCoro::Task<std::vector<Job>> jobsByRowid(std::vector<qint64> rowids) const;
    // How many jobs that list holds without its limit, live; with `openOnly` only those not
    // COMPLETED, DONE or CANCEL. Nobody signed in: 0.
    ListStream<qint64> countJobs(std::optional<QString> searchText, JobListFilters filters, bool openOnly) const;
    // The signed-in user's job with this id unless it is deleted; none for
    // another user's id or when nobody is signed in.
    QCoro::Task<std::optional<Job>> getJob(QString id) const;
    // The job with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Job> watchJob(QString id) const;
    // All the signed-in user's jobs that are not deleted, in no set order, live, in their list
    // form (the calendar reads every job on each change). Nobody signed in: one empty list.
    ListStream<Job> watchAll() const;
    // The same, only the jobs scheduled on `fromDay` or later (see JobsDao::watchScheduledFrom).
    ListStream<Job> watchScheduledFrom(const QDate& fromDay) const;
    // The signed-in user's history entries of the job, newest first, live. Nobody signed in:
    // one empty list.
    ListStream<HistoryEntry> watchHistory(QString jobId) const;
    // The signed-in user's live jobs in table order; with a non-empty status
    // only those of that status (any case). Signed out: none. In their list form:
    // a picked one goes on through wholeJobMap.
    QCoro::Task<std::vector<Job>> listJobs(std::optional<QString> status = std::nullopt) const;
    // The signed-in user's live jobs of the client, in no set order, in their list form. Signed out: none.
    QCoro::Task<std::vector<Job>> jobsForClient(QString clientId) const;
    // A listed job's map with what the list form leaves out (used stock, deductions, photos and
    // files) read from its stored row; every other key stays as given. As given when the job
    // is gone or is not the signed-in user's.
    QCoro::Task<Json> wholeJobMap(Json listed) const;

    // ---- writes (job_writes.cpp) ----

    // Stores a new job and gives its id; `map` gains "id" (kept when given),
    // "user_id", "created_at" and "updated_at". An ACTIVE job takes its used
    // items out of stock in the same transaction: short stock throws
    // InsufficientStockException and leaves nothing behind. Writes no history.
    // Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertJob(Json& map) const;
    // Writes `changes` over the user's job (a missing job: nothing). `changes`
    // gains "updated_at" and, unless skipped, "expected_updated_at". New used
    // items of a started job move the stock (the backend's procedure online,
    // else locally with a queued JOB_INVENTORY_ADJUST).
    QCoro::Task<void> updateJob(QString id, Json& changes, JobUpdateOptions options = {}) const;
    // Appends a history entry (nothing when nobody is signed in).
    QCoro::Task<void> addHistory(QString jobId, QString type, JobHistoryOptions options = {}) const;
    // Stores a job's file under the user's folder of "job-files" (queued as a
    // local copy while offline or when the upload fails) and gives the URL or
    // the local path; the parent column is "images", "pdfs" or "signature_url".
    // Nobody signed in: "Not authenticated", nothing written.
    QCoro::Task<QString> uploadFile(QString fileName, QByteArray bytes, QString contentType,
                                    QString parentColumn = QStringLiteral("images"),
                                    std::optional<QString> parentId = std::nullopt) const;
    // Removes a stored job file from the user's own folder of "job-files"; a
    // local path or another folder's object is left alone. Never throws.
    QCoro::Task<void> deleteStoredFile(QString url) const;
    // Gives queued uploads of this local file their new job. Never throws.
    QCoro::Task<void> fixUploadQueueParentId(QString localPath, QString jobId) const;
    // Queues an operation on "jobs" for the signed-in user ("" when none).
    QCoro::Task<void> enqueue(QString operation, QString recordId, Json payload, bool wake = true,
                              std::optional<QString> opId = std::nullopt) const;
    QCoro::Task<void> enqueueHistoryInsert(QString entryId, Json entry, bool wake = true) const;

    // ---- status and stock (job_stock.cpp) ----

    // Moves the job along the status table with its stock. Throws "Job not
    // found", StatusTransitionException, JobHasPaymentException (cancelling
    // or leaving DONE with an open payment) and InsufficientStockException
    // (starting short of stock) before anything is written.
    QCoro::Task<void> changeStatus(QString id, QString newStatus) const;
    // "name (needed > available)" for each used item short of stock, in item order; unknown
    // items, items without an id and quantities below 1 are passed over.
    QCoro::Task<QStringList> stockShortages(QList<JobUsedItem> items) const;
    // Throws InsufficientStockException listing the stock shortages when there are any.
    QCoro::Task<void> checkStock(QList<JobUsedItem> items) const;
    // The stock history entries of a procedure's answer.
    QCoro::Task<void> recordInventoryResult(Json answer, QString jobId, QString jobTitle, QString deductNote,
                                            std::optional<QString> restoreNote = std::nullopt) const;
    // Item id -> units that the user's PENDING jobs have in their used items.
    QCoro::Task<QMap<QString, qint64>> reservedQuantities(std::optional<QString> excludeJobId = std::nullopt) const;

    // ---- deletion (job_delete.cpp) ----

    // Soft-deletes the job, gives back its recorded stock and queues the
    // DELETE with its stored files and history. Throws "Not authenticated",
    // JobHasInvoiceException and JobHasPaymentException.
    QCoro::Task<void> deleteJob(QString id) const;

    // What one stock cascade moved (job_repo_parts.h).
    struct StockMoves;

private:
    QString userIdOrEmpty() const;
    Json newHistoryMap(const QString& jobId, const QString& type, const JobHistoryOptions& options) const;
    QCoro::Task<void> changeStatusLocally(Job job, QString target, QString opId) const;
    QCoro::Task<void> updateUsedItems(JobsTableData stored, Json changes, std::optional<Json> base, bool wake) const;
    QCoro::Task<void> adjustUsedItemsLocally(JobsTableData stored, Json changes, std::optional<Json> base, QString opId,
                                             bool wake) const;
    QCoro::Task<void> updateRemotely(JobsTableData stored, Json changes, std::optional<Json> base, bool wake) const;
    // Inside a transaction: no backend call, no lock waits.
    QCoro::Task<void> insertStartedIn(Transaction& tx, Json map, std::shared_ptr<StockMoves> moves) const;
    QCoro::Task<void> checkStockIn(Transaction& tx, QList<JobUsedItem> items) const;
    QCoro::Task<void> deductIn(Transaction& tx, Job job, std::shared_ptr<StockMoves> moves) const;
    // deductIn, then the taken amounts written to the job row (and queued).
    QCoro::Task<void> deductStock(Transaction& tx, Job job, std::shared_ptr<StockMoves> moves) const;
    QCoro::Task<void> restoreStock(Transaction& tx, Job job, QString reason, std::shared_ptr<StockMoves> moves) const;
    QCoro::Task<void> changeStatusIn(Transaction& tx, Job job, QString target, QString opId, Json changes, bool deduct,
                                     bool restore, std::shared_ptr<StockMoves> moves) const;
    QCoro::Task<void> adjustUsedItemsIn(Transaction& tx, JobsTableData stored, Json changes, std::optional<Json> base,
                                        QString opId, std::shared_ptr<StockMoves> moves) const;
    QCoro::Task<void> writeChangeIn(Transaction& tx, QString id, Json changes, std::optional<Json> base) const;
    QCoro::Task<void> historyIn(Transaction& tx, Json entry) const;
    QCoro::Task<void> deleteIn(Transaction& tx, Job job, bool started, QString userId, QString time, Json payload,
                               std::shared_ptr<StockMoves> moves) const;
    QCoro::Task<void> announce(std::shared_ptr<StockMoves> moves) const;
};

}  // namespace qw
