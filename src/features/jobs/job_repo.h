#pragma once
// The job repository: the jobs list and the look-up of one job, both limited
// to the signed-in user's records.
#include "core/enums.h"
#include "core/job.h"
#include "core/timestamps.h"
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"

#include <QCoroTask>
#include <optional>

namespace qw {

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

class JobRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static JobRepo& instance();

    // The transition table with both statuses upper-cased; false for an unknown status.
    static bool isAllowedTransition(const QString& from, const QString& to);
    // The target upper-cased, when the job is not refunded or the target is its
    // current status; otherwise throws StatusTransitionException ("refunded").
    static QString checkRefundLock(const Job& job, const QString& target);
    // Sign-out and tests: the next instance() is a fresh repository.
    static void resetInstance();

    // The signed-in user's jobs that are not deleted, live. Nobody signed in:
    // one empty list and no query. User, quick-title matches, record prefix
    // and date reading are fixed here; another search or filter needs a new stream.
    ListStream<Job> watchJobs(qint64 limit, std::optional<QString> searchText = {}, JobListFilters filters = {}) const;

    // The signed-in user's job with this id unless it is deleted; none for
    // another user's id or when nobody is signed in.
    QCoro::Task<std::optional<Job>> getJob(QString id) const;

    // The job with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Job> watchJob(QString id) const;
};

}  // namespace qw
