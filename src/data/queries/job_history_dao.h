#pragma once
// The local job_history rows.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/tables/job_history_table.h"

#include <vector>

namespace qw {

class JobHistoryDao : public TableDao<JobHistoryTable> {
public:
    using TableDao::TableDao;

    // Writes the entry whole (insert or replace); returns the row id.
    QCoro::Task<qint64> upsert(JobHistoryTableCompanion entry);

    // The user's history rows of the job, newest first, live; another user's
    // rows of the same job id never show.
    ListStream<JobHistoryTableData> watchForJob(QString userId, QString jobId);
    // The same rows read once.
    QCoro::Task<std::vector<JobHistoryTableData>> entriesForJob(QString userId, QString jobId);
};

}  // namespace qw
