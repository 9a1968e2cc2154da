/*
 * Builds and runs the SQL for jobs: one shared select feeds the live list and its counters, and
 * small one-shot statements read or restamp groups of jobs. List data flows from a JobListQuery
 * through searchFilter and applyListFilter into listStatement, and that statement goes to a live
 * reader together with the search index when there is search text. Several updates work in two
 * steps: a cascade writes a stamp into updated_at, and a later call swaps that stamp for the
 * backend's only where it is still in place. Callers therefore have to keep the stamp they passed
 * in until the backend has answered.
 */
#include "data/queries/jobs_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/searched_list.h"
#include "data/queries/user_rows.h"

#include "core/job.h"
#include "core/timestamps.h"
#include "search/search_predicates.h"

namespace qw {

SortOrder<JobSortColumn> jobSortOrder(JobSort sort) {
    switch (sort) {
    case JobSort::nameAz: return {JobSortColumn::title, false};
    case JobSort::nameZa: return {JobSortColumn::title, true};
    case JobSort::recent: return {JobSortColumn::scheduledDate, true};
    case JobSort::priceHigh: return {JobSortColumn::price, true};
    }
    // Reached only by a value outside the enumerators, for instance one cast from a stored number;
    // it falls back to the same order as recent.
    return {JobSortColumn::scheduledDate, true};
}

// The spec is built on the first call and then shared, so the pointers handed to the live readers
// stay valid for the life of the program. searchFilter takes its columns from here too, which
// keeps the indexed text and the searched text on the same list.
const SearchIndexSpec& JobsDao::searchIndex() {
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("jobs");
        s.columns = {
            QStringLiteral("title"),        QStringLiteral("client_name"),
            QStringLiteral("vehicle_info"), QStringLiteral("property_info"),
            QStringLiteral("id"),           QStringLiteral("description"),
            QStringLiteral("notes"),        QStringLiteral("payment_method"),
            QStringLiteral("images"),       QStringLiteral("pdfs"),
        };
        s.jsonColumns = {QStringLiteral("used_items")};
        s.compactColumns = {QStringLiteral("vehicle_info")};
        // vehicle_info is already among the columns, so the compact list needs no separate entry
        // here. A column that is compact only would have to be added to this sum.
        s.watchedColumns = s.columns + s.jsonColumns;
        return s;
    }();
    return spec;
}

// Combines the plain columns with the matches they can't express: the record number, names inside
// the used_items JSON, and words read as a date, an amount or a quick title. The result is only a
// condition; nothing is run here.
std::optional<SearchFilter> JobsDao::searchFilter(const std::optional<QString>& text,
                                                  const QMap<QString, QStringList>& quickTitleMatches,
                                                  const SearchSettings& settings, bool indexed) {
    const QStringList& columns = searchIndex().columns;
    SearchFilterOptions o = baseSearchOptions(settings);
    o.recordNumberColumn = QStringLiteral("record_no");
    o.recordPrefix = translatedRecordPrefix(recordPrefixKey(), settings.translate);
    o.jsonListColumns = {{QStringLiteral("jobs.used_items"), {QStringLiteral("name")}}};
    o.compactColumns = searchIndex().compactColumns;
    // Without these two fields the condition reads table jobs alone. With them it depends on the
    // index table being current, so pass true only where the reader is also given searchIndex().
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("jobs.rowid");
    }
    // The order matters: extraCandidates below has three entries in step with these three, and
    // only the last, the title predicate, brings a rowid query. A predicate added or moved here
    // needs the same change there.
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("scheduled_date"), QStringLiteral("completed_date")}, settings.dayFirst),
        amountWordPredicate({QStringLiteral("price"), QStringLiteral("manual_cost")}),
        titleInPredicate(QStringLiteral("title"), quickTitleMatches),
    };
    // Every job search reads live rows only.
    o.extraCandidates = {{}, {}, liveTitleRowids(QStringLiteral("jobs"), QStringLiteral("title"), quickTitleMatches)};
    return buildSearchFilter(columns, text, o);
}

// Each addWhere carries its own bound values, so a condition and its arguments stay together
// whichever filters are present. Because the search is requested as indexed, whoever runs the
// statement has to supply the index, as the list and both counters do.
void JobsDao::applyListFilter(SelectStatement& s, const JobListQuery& q) {
    const std::optional<SearchFilter> search = searchFilter(q.searchText, q.quickTitleMatches, q.settings, true);
    s.addWhere(searchedListUserCondition(search, q.limit), {q.userId});
    // The outer test asks whether the filter is set, the inner one what it says: an optional
    // holding false still adds a condition, refunded_at IS NULL.
    if (q.refunded)
        s.addWhere(*q.refunded ? QStringLiteral("refunded_at IS NOT NULL") : QStringLiteral("refunded_at IS NULL"));
    if (search) s.addWhere(*search);
    if (q.status) s.addWhere(QStringLiteral("status = ?"), {*q.status});
    if (q.clientId) s.addWhere(QStringLiteral("client_id = ?"), {*q.clientId});
    if (q.vehicleId) s.addWhere(QStringLiteral("vehicle_id = ?"), {*q.vehicleId});
    // Both bounds compare as text, which follows time only while the formats agree. A dateTo of
    // 2024-03-10 would drop a job at 2024-03-10T08:00, since the longer text sorts after it. A job
    // with a null scheduled_date fails either bound.
    if (q.dateFrom) s.addWhere(QStringLiteral("scheduled_date >= ?"), {*q.dateFrom});
    if (q.dateTo) s.addWhere(QStringLiteral("scheduled_date <= ?"), {*q.dateTo});
}

// The list and the counters both start from this statement, so a filter added to applyListFilter
// reaches all of them at once.
SelectStatement JobsDao::listStatement(const JobListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("jobs");
    applyListFilter(s, q);
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    case JobSortColumn::title: s.orderBy << QStringLiteral("title") + dir; break;
    case JobSortColumn::scheduledDate: s.orderBy << QStringLiteral("scheduled_date") + dir; break;
    case JobSortColumn::price: s.orderBy << QStringLiteral("price") + dir; break;
    }
    // Equal keys keep id order in both directions.
    s.orderBy << QStringLiteral("id ASC");
    // The id tie-break above makes the cut repeatable: with 40 jobs on one date and a limit of 30,
    // each read keeps the same 30.
    s.limit = q.limit;
    return s;
}

ListStream<JobsTableData> JobsDao::watchForList(const JobListQuery& query) {
    // The index goes along only when there is search text, so an unsearched list doesn't pay for
    // refreshing it.
    return liveRows<JobsTable>(attachedDatabase(), listStatement(query), query.searchText ? &searchIndex() : nullptr);
}

ListStream<qint64> JobsDao::countJobs(const JobListQuery& query) {
    return liveCount(attachedDatabase(), listStatement(query), query.searchText ? &searchIndex() : nullptr);
}

ListStream<qint64> JobsDao::countOpenJobs(const JobListQuery& query) {
    SelectStatement s = listStatement(query);
    // Added on top of the query's own status filter, not in place of it: a query for DONE counts
    // zero here.
    s.addWhere(QStringLiteral("status NOT IN ('COMPLETED', 'DONE', 'CANCEL')"));
    return liveCount(attachedDatabase(), std::move(s), query.searchText ? &searchIndex() : nullptr);
}

ListStream<JobsTableData> JobsDao::watchForUser(QString userId) {
    return watchLiveRowsOfUser<JobsTable>(attachedDatabase(), std::move(userId));
}

ListStream<JobsTableData> JobsDao::watchScheduledFrom(QString userId, QString fromDay) {
    return watchLiveRowsOfUserDatedFrom<JobsTable>(attachedDatabase(), std::move(userId), "scheduled_date",
                                                   std::move(fromDay));
}

QCoro::Task<std::optional<JobsTableData>> JobsDao::findById(QString userId, QString id) {
    return selectFirstOrNull<JobsTable>(
        QStringLiteral("SELECT * FROM jobs WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<std::vector<JobsTableData>> JobsDao::fetchForUser(QString userId) {
    return liveRowsOfUser<JobsTable>(executor(), std::move(userId));
}

QCoro::Task<std::vector<JobsTableData>> JobsDao::forClient(QString userId, QString clientId) {
    return liveRowsOfClient<JobsTable>(executor(), std::move(userId), std::move(clientId));
}

// Counts whatever rows it is given and doesn't look at deleted_at, so pass live rows. Statuses of
// active, Pending and DONE give 2.
int activeOrPendingJobCount(const std::vector<JobsTableData>& jobs) {
    int count = 0;
    for (const JobsTableData& job : jobs) {
        const QString status = job.status.toUpper();
        if (status == QLatin1String("ACTIVE") || status == QLatin1String("PENDING")) ++count;
    }
    return count;
}

QCoro::Task<std::vector<JobsTableData>> JobsDao::forProperty(QString userId, QString propertyId) {
    return liveRowsOfUserWhere<JobsTable>(executor(), std::move(userId), "property_id", std::move(propertyId));
}

// The caller's updatedAt goes into updated_at, while local_updated_at takes the device's current
// time. Keep updatedAt: it is the value confirmCascadeStamp needs as cascadeStamp to recognise
// these rows.
QCoro::Task<int> JobsDao::stampPropertyInfo(QString userId, QString propertyId, QString info, QString updatedAt) {
    return executor().execute(
        QStringLiteral("UPDATE jobs SET property_info = ?, updated_at = ?, local_updated_at = ?, is_synced = 0 WHERE "
                       "user_id = ? AND property_id = ? AND deleted_at IS NULL"),
        {std::move(info), std::move(updatedAt), nowUtcIso(), std::move(userId), std::move(propertyId)});
}

// The placeholders bind the new name first and the old one last. If other jobs of the property
// already carry newName, the two groups merge and a reverse rename would take both.
QCoro::Task<int> JobsDao::renameUnit(QString userId, QString propertyId, QString oldName, QString newName,
                                     QString updatedAt) {
    return executor().execute(
        QStringLiteral("UPDATE jobs SET unit = ?, updated_at = ?, local_updated_at = ?, is_synced = 0 WHERE "
                       "user_id = ? AND property_id = ? AND unit = ? AND deleted_at IS NULL"),
        {std::move(newName), std::move(updatedAt), nowUtcIso(), std::move(userId), std::move(propertyId),
         std::move(oldName)});
}

QCoro::Task<std::vector<JobsTableData>> JobsDao::forPropertyUnit(QString userId, QString propertyId, QString unit) {
    // The lambda owns its strings because it may run on the database worker after this function
    // has returned.
    return executor().run([userId = std::move(userId), propertyId = std::move(propertyId),
                           unit = std::move(unit)](SqlConnection& c) {
        return JobsTable::query(c,
                                QStringLiteral("SELECT * FROM jobs WHERE user_id = ? AND property_id = ? AND unit = ? "
                                               "AND deleted_at IS NULL"),
                                {userId, propertyId, unit});
    });
}

// A compare-and-set on updated_at: if the cascade wrote T1 and an edit has since written T2,
// nothing matches and 0 comes back. A repeated call also gives 0, as the first one set is_synced
// to 1.
QCoro::Task<int> JobsDao::confirmCascadeStamp(QString jobId, QString serverStamp, QString cascadeStamp) {
    return executor().execute(
        QStringLiteral("UPDATE jobs SET updated_at = ?, is_synced = 1 WHERE id = ? AND updated_at = ? AND "
                       "is_synced = 0"),
        {std::move(serverStamp), std::move(jobId), std::move(cascadeStamp)});
}

// Unlike stampPropertyInfo, this leaves is_synced alone, so a job that was synced still counts as
// synced under its new client name.
QCoro::Task<int> JobsDao::setClientName(QString userId, QString clientId, QString name, QString updatedAt) {
    return executor().execute(
        QStringLiteral("UPDATE jobs SET client_name = ?, updated_at = ?, local_updated_at = ? "
                       "WHERE user_id = ? AND client_id = ? AND deleted_at IS NULL"),
        {std::move(name), std::move(updatedAt), nowUtcIso(), std::move(userId), std::move(clientId)});
}

QCoro::Task<std::vector<JobsTableData>> JobsDao::forVehicle(QString userId, QString vehicleId) {
    return executor().run([userId = std::move(userId), vehicleId = std::move(vehicleId)](SqlConnection& c) {
        return JobsTable::query(c,
                                QStringLiteral("SELECT * FROM jobs WHERE user_id = ? AND vehicle_id = ? AND "
                                               "deleted_at IS NULL"),
                                {userId, vehicleId});
    });
}

QCoro::Task<int> JobsDao::setVehicleInfo(QString userId, QString vehicleId, QString label, QString updatedAt) {
    return executor().execute(
        QStringLiteral("UPDATE jobs SET vehicle_info = ?, updated_at = ?, local_updated_at = ? "
                       "WHERE user_id = ? AND vehicle_id = ? AND deleted_at IS NULL"),
        {std::move(label), std::move(updatedAt), nowUtcIso(), std::move(userId), std::move(vehicleId)});
}

// The second step after setVehicleInfo: label and oldUpdatedAt must be exactly what that call
// wrote. Checking both means a job relabelled or restamped in between is left as it is. Only
// updated_at changes, so is_synced and local_updated_at keep their values.
QCoro::Task<int> JobsDao::adoptVehicleInfoStamp(QString userId, QString jobId, QString label, QString newUpdatedAt,
                                                QString oldUpdatedAt) {
    return executor().execute(
        QStringLiteral("UPDATE jobs SET updated_at = ? WHERE id = ? AND user_id = ? AND vehicle_info = ? AND "
                       "updated_at = ?"),
        {std::move(newUpdatedAt), std::move(jobId), std::move(userId), std::move(label), std::move(oldUpdatedAt)});
}

QCoro::Task<std::optional<JobsTableData>> JobsDao::latestJobRow(QString userId) {
    return latestLiveRow<JobsTable>(executor(), std::move(userId));
}

QCoro::Task<void> JobsDao::upsert(JobsTableCompanion row) {
    std::vector<JobsTableCompanion> rows;
    // Moved in with push_back because a braced list would copy the row. A single row then follows
    // the same path as a batch.
    rows.push_back(std::move(row));
    return upsertRows<JobsTable>(std::move(rows));
}

// Both sides are upper-cased, so a stored Pending is found by pending or PENDING.
QCoro::Task<std::vector<JobsTableData>> JobsDao::fetchForUserWithStatus(QString userId, QString status) {
    return selectRecords<JobsTable>(
        QStringLiteral("SELECT * FROM jobs WHERE user_id = ? AND deleted_at IS NULL AND upper(status) = ?"),
        {std::move(userId), status.toUpper()});
}

QCoro::Task<QMap<QString, qint64>> JobsDao::pendingReservations(QString userId, QString excludeId) {
    return executor().run([userId = std::move(userId), excludeId = std::move(excludeId)](SqlConnection& c) {
        // Jobs whose list is the literal [] are dropped in SQL, which saves parsing texts that
        // would add nothing.
        const SqlResult r =
            c.select(QStringLiteral("SELECT used_items FROM jobs WHERE user_id = ? AND deleted_at IS NULL "
                                    "AND upper(status) = 'PENDING' AND id != ? AND used_items != '[]'"),
                     {userId, excludeId});
        // A new key starts at 0, so quantities add up across jobs: 2 of an item in one job and 3
        // in another give 5.
        QMap<QString, qint64> units;
        for (int i = 0; i < r.rowCount(); ++i)
            for (const JobUsedItem& item : usedItemsFromText(r.at(i, 0).toText()))
                if (!item.id.isEmpty()) units[item.id] += item.quantity;
        return units;
    });
}

// The row stays in the table, and reads that test deleted_at stop returning it. Deleting again
// overwrites the time and still counts the row, so a result of 1 doesn't show that the job was
// live before.
QCoro::Task<int> JobsDao::softDelete(QString id, QString userId, QString time) {
    return executor().execute(
        QStringLiteral(
            "UPDATE jobs SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND user_id = ?"),
        {time, time, std::move(id), std::move(userId)});
}

}  // namespace qw
