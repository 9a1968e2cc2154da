#pragma once
// The jobs list and the refunded jobs page: their query and list state, their ranking, their
// paged controllers, their bodies' layout, their empty views and the delete of a job.
#include "core/enums.h"
#include "core/job.h"
#include "core/timestamps.h"
#include "features/jobs/job_delete.h"
#include "features/jobs/job_repo.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_state.h"
#include "features/lists/module_lists.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

namespace lists {
struct JobListQuery {
    QString searchText;
    std::optional<QString> status;
    std::optional<QString> clientId;
    std::optional<QString> vehicleId;
    std::optional<Instant> from;
    std::optional<Instant> to;
    JobSort sort = JobSort::recent;
    // true lists only jobs that have a refund time, false only jobs that have none.
    bool refunded = false;
    bool operator==(const JobListQuery&) const = default;
};
}  // namespace lists

struct JobsListValues {
    QString searchText;
    QString status = QStringLiteral("all");
    std::optional<QString> clientId;
    std::optional<QString> vehicleId;
    std::optional<Instant> fromDay;
    std::optional<Instant> toDay;
    JobSort sort = JobSort::recent;
    bool operator==(const JobsListValues&) const = default;
};
using JobsListState = ListState<JobsListValues>;
// Status "all" is none, the to day ends at 23:59:59, refunded jobs never show.
lists::JobListQuery jobListQueryOf(const JobsListValues& state);
// The refunded jobs page's fixed query.
lists::JobListQuery refundedJobsQuery();
// The repository filters of a list query.
JobListFilters jobListFiltersOf(const lists::JobListQuery& q);

RelevanceDescriptor jobSearchFields(const Job& job);

std::unique_ptr<PagedListController<Job>> jobsListController(const lists::JobListQuery& q, const JobRepo& repo);
// Over the process-wide repository; the jobs list and the refunded page share it.
ListProvider<lists::JobListQuery, Job>& jobsListProvider();

const ListBodyConfig& jobsListBodyConfig();
const ListBodyConfig& refundedJobsListBodyConfig();

// Only the search text and the status count: other filters show the status texts.
ListEmptySpec jobsEmptyView(const lists::JobListQuery& q);
ListEmptySpec refundedJobsEmptyView();

std::optional<ListToast> jobDeleteRefusal(const std::exception_ptr& error);

// The confirmation sheet of a job delete; true when confirmed.
using ConfirmJobDelete = std::function<QCoro::Task<bool>(QWidget* list, QString title, QString message)>;

namespace JobsList {
// Runs the job delete check; blocked: the reason's text; cancelled: nothing; else asks
// "jobs.delete_confirm" for a started job (its stock goes back) or
// "jobs.delete_confirm_no_stock", and deletes. The started flag taken when asking decides
// both texts. Without a sheet given, the app's confirmation sheet asks.
QCoro::Task<void> requestDelete(QPointer<QWidget> list, Job job, JobRepo repo, ConfirmJobDelete confirm = {},
                                JobActionDeps checkDeps = {});
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, JobRepo repo, QString jobId, bool started);
}  // namespace JobsList

}  // namespace qw
