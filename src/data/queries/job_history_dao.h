#pragma once
// The local job_history rows.
#include "data/database_accessor.h"
#include "data/tables/job_history_table.h"

namespace qw {

class JobHistoryDao : public TableDao<JobHistoryTable> {
public:
    using TableDao::TableDao;

    // Writes the entry whole (insert or replace); returns the row id.
    QCoro::Task<qint64> upsert(JobHistoryTableCompanion entry);
};

}  // namespace qw
