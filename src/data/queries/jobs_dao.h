#pragma once
// Jobs: the live jobs list with its filters, search and sort, and the look-up
// of one job.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/jobs_table.h"
#include "search/search_index.h"

#include <QMap>

namespace qw {

// nameAz is the only ascending choice.
SortOrder<JobSortColumn> jobSortOrder(JobSort sort);

// Arguments of the jobs list; an absent filter adds no condition.
struct JobListQuery {
    QString userId;
    qint64 limit = 30;
    bool descending = true;
    JobSortColumn sortColumn = JobSortColumn::scheduledDate;
    std::optional<QString> searchText;
    // Search word -> stored quick-title values whose label holds it (matchQuickJobTitles).
    QMap<QString, QStringList> quickTitleMatches;
    std::optional<QString> status;
    std::optional<QString> clientId;
    std::optional<QString> vehicleId;
    // true: only refunded jobs; false: only jobs without a refund.
    std::optional<bool> refunded;
    // Inclusive bounds on scheduled_date, as UTC ISO-8601 texts.
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    SearchSettings settings;
};

// How many of the jobs are in progress or waiting (ACTIVE or PENDING in any letter case):
// the ones that keep a vehicle or a property from being deleted.
int activeOrPendingJobCount(const std::vector<JobsTableData>& jobs);

class JobsDao : public TableDao<JobsTable> {
public:
    using TableDao::TableDao;

    static QString recordPrefixKey() { return QStringLiteral("common.record_prefix_job"); }

    // Adds the query's conditions (the user's live rows, refunded or not, search, status, client,
    // vehicle and the scheduled range) to a select of table jobs.
    static void applyListFilter(SelectStatement& statement, const JobListQuery& query);
    // The select of the jobs list (exposed for the counters and benchmarks).
    static SelectStatement listStatement(const JobListQuery& query);
    ListStream<JobsTableData> watchForList(const JobListQuery& query);
    // COUNT(*) of the list's rows without its limit, live.
    ListStream<qint64> countJobs(const JobListQuery& query);
    // The same without the COMPLETED, DONE and CANCEL jobs.
    ListStream<qint64> countOpenJobs(const JobListQuery& query);

    // The jobs search condition, or none when the text gives nothing to filter by.
    // `indexed`: narrowed through the search index first (its caller refreshes
    // the index in the same database job; see watchForList).
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const QMap<QString, QStringList>& quickTitleMatches,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();

    // The job with this id unless it is deleted. Only the given user's record: what one account left on the device stays out of
    // the next account's reach.
    QCoro::Task<std::optional<JobsTableData>> findById(QString userId, QString id);
    // The user's live rows in no set order, read again on every change of the table.
    ListStream<JobsTableData> watchForUser(QString userId);
    // The same, only the jobs scheduled on `fromDay` (YYYY-MM-DD) or later by the text of
    // their date; a date not written year first is kept whatever it says.
    ListStream<JobsTableData> watchScheduledFrom(QString userId, QString fromDay);
    // Every live row of the user, in database order.
    QCoro::Task<std::vector<JobsTableData>> fetchForUser(QString userId);
    // The user's live jobs of a client, in stored order.
    QCoro::Task<std::vector<JobsTableData>> forClient(QString userId, QString clientId);
    // Gives the user's live jobs of a client the name and stamp; returns the rows changed.
    QCoro::Task<int> setClientName(QString userId, QString clientId, QString name, QString updatedAt);
    // The user's live jobs of a vehicle, in stored order.
    QCoro::Task<std::vector<JobsTableData>> forVehicle(QString userId, QString vehicleId);
    // Gives the user's live jobs of a vehicle the label and stamp; is_synced
    // stays as it is. Returns the rows changed.
    QCoro::Task<int> setVehicleInfo(QString userId, QString vehicleId, QString label, QString updatedAt);
    // The backend's stamp on the user's job that still shows the label and
    // the stamp written with it, so its next edit is not refused as stale.
    QCoro::Task<int> adoptVehicleInfoStamp(QString userId, QString jobId, QString label, QString newUpdatedAt,
                                           QString oldUpdatedAt);
    // The user's newest live job (latestLiveRow, user_rows.h), or none.
    QCoro::Task<std::optional<JobsTableData>> latestJobRow(QString userId);

    // Writes a job row: the present columns over the stored row of the same
    // id, or a new row. A row without record_no keeps the stored number (the
    // backend's human number survives every local rewrite), and a row
    // without deleted_at never brings a deleted job back.
    QCoro::Task<void> upsert(JobsTableCompanion row);
    // The user's live jobs whose status, upper-cased, is `status`, in database order.
    QCoro::Task<std::vector<JobsTableData>> fetchForUserWithStatus(QString userId, QString status);
    // Stock item id -> the units the used items of the user's live PENDING jobs
    // name, leaving out `excludeId`; summed on the database worker from the
    // used_items texts alone, without building a job per row. An unreadable
    // list and entries without an id count for nothing.
    QCoro::Task<QMap<QString, qint64>> pendingReservations(QString userId, QString excludeId);
    // deleted_at = local_updated_at = `time`, unsynced; returns the rows changed.
    QCoro::Task<int> softDelete(QString id, QString userId, QString time);
    // The user's live jobs of a property, in stored order.
    QCoro::Task<std::vector<JobsTableData>> forProperty(QString userId, QString propertyId);
    // The property's info text with the stamp on the user's live jobs of it, changed locally
    // now and unsynced. Returns the rows changed.
    QCoro::Task<int> stampPropertyInfo(QString userId, QString propertyId, QString info, QString updatedAt);
    // The user's live jobs of the property that name the unit `oldName` take `newName`, changed
    // locally now and unsynced. Returns the rows changed.
    QCoro::Task<int> renameUnit(QString userId, QString propertyId, QString oldName, QString newName,
                                QString updatedAt);
    // The user's live jobs of the property whose unit is `unit`, in stored order.
    QCoro::Task<std::vector<JobsTableData>> forPropertyUnit(QString userId, QString propertyId, QString unit);
    // A job the cascade left unsynced at `cascadeStamp` takes the backend's stamp and counts as
    // synced; a job written again since keeps its own change. Returns the rows changed.
    QCoro::Task<int> confirmCascadeStamp(QString jobId, QString serverStamp, QString cascadeStamp);
};

}  // namespace qw
