/*
 * Writes job history entries and reads them back for one job, either live or once. Both reads
 * share one SQL text, so their filter and order stay the same.
 */
#include "data/queries/job_history_dao.h"

namespace qw {

QCoro::Task<qint64> JobHistoryDao::upsert(JobHistoryTableCompanion entry) {
    QCoro::Task<qint64> task = insertRow<JobHistoryTable>(entry, InsertMode::InsertOrReplace);
    co_return co_await std::move(task);
}

namespace {

// Takes the job id first and the user id second, the reverse of the methods' parameters; both are
// QString, so a swap would still compile. On equal created_at the higher rowid comes first.
const QString& jobHistorySql() {
    static const QString sql = QStringLiteral(
        "SELECT * FROM job_history WHERE job_id = ? AND user_id = ? ORDER BY created_at DESC, rowid DESC");
    return sql;
}

}  // namespace

ListStream<JobHistoryTableData> JobHistoryDao::watchForJob(QString userId, QString jobId) {
    return liveList<JobHistoryTableData>(
        attachedDatabase(), {QStringLiteral("job_history")},
        [userId = std::move(userId), jobId = std::move(jobId)](SqlConnection& c) {
            return JobHistoryTable::query(c, jobHistorySql(), {jobId, userId});
        },
        std::chrono::milliseconds(0));
}

QCoro::Task<std::vector<JobHistoryTableData>> JobHistoryDao::entriesForJob(QString userId, QString jobId) {
    QCoro::Task<std::vector<JobHistoryTableData>> read =
        selectRecords<JobHistoryTable>(jobHistorySql(), {std::move(jobId), std::move(userId)});
    co_return co_await std::move(read);
}

}  // namespace qw
