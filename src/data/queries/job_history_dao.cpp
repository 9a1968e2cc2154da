#include "data/queries/job_history_dao.h"

namespace qw {

QCoro::Task<qint64> JobHistoryDao::upsert(JobHistoryTableCompanion entry) {
    QCoro::Task<qint64> task = insertRow<JobHistoryTable>(entry, InsertMode::InsertOrReplace);
    co_return co_await std::move(task);
}

}  // namespace qw
