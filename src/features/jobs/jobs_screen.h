#pragma once
// The jobs module's list screen on "/jobs": the search field, the sort menu and the date chip
// over the status chips; the count summary (all jobs of the filter and the open ones) over the
// job cards of the filter, page by page; the add button, whose long press opens the refunded
// jobs; the "jobs" tour. The filters are held app-wide, so leaving and coming back finds them
// as they were.
#include "core/enums.h"
#include "features/framework/screen_tour.h"
#include "features/jobs/job_list_query.h"
#include "features/jobs/job_repo.h"
#include "features/lists/filtered_list_screen.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_count.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/list_state.h"
#include "features/lists/module_list_body.h"
#include "features/onboarding/tour_runner.h"
#include "ui/date_range_sheet.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class CollapsibleSection;
class OptionChip;
class SpeedDialFab;
class StuckRecordsProvider;

// The sort menu's orders in their order, with their label keys.
using JobSortChoice = ListSortChoice<JobSort>;
const QList<JobSortChoice>& jobSortChoices();

// The status chips in their order: the value a tap writes and the label key.
using JobStatusChip = ListFilterChip;
const QList<JobStatusChip>& jobStatusChips();

// The date chip's text: "jobs.date_filter" without dates, else the two days by
// formatShortDate joined by " – ", "..." for a missing one.
QString jobsDateChipText(const JobsListValues& values);

// The count card's amber note: "<open> <pending>/<active>", empty while nothing is open.
QString jobsOpenCountNote(qint64 open);

// The jobs count card: "common.jobs: <total>" with the amber note of the open jobs; the last
// counts stay while new ones load.
class JobsCountSummary : public ListCountCard {
    Q_OBJECT
public:
    JobsCountSummary(LiveCount* total, LiveCount* open, QWidget* parent = nullptr);
};

// The jobs list body: the count summary (folded away while the search has focus) over the
// job cards of the list state's query; a tap opens the job, a long press starts its delete.
// With `refunded` it is the refunded jobs' list: no summary, no long press.
class JobsListBody : public ModuleListBody<Job> {
public:
    struct Deps {
        JobRepo repo = JobRepo::instance();
        JobsListState* state = nullptr;                              // the process-wide one when unset
        ListProvider<lists::JobListQuery, Job>* provider = nullptr;  // the process-wide one when unset
        std::function<void(const QString& jobId)> openDetail;        // nothing when unset
        // The job delete's confirmation; the app's sheet when unset.
        ConfirmJobDelete confirmDelete;
        JobActionDeps checkDeps;
        StuckRecordsProvider* stuck = nullptr;
        // The local day the cards compare against; today when unset.
        std::function<QDate()> today;
    };
    JobsListBody(Deps deps, bool refunded = false, QWidget* parent = nullptr);
    ~JobsListBody() override;

    lists::JobListQuery query() const { return query_; }
    JobsCountSummary* countCard() const { return countCard_; }
    LiveCount* totalCount() const { return total_; }
    LiveCount* openCount() const { return open_; }
    QCoro::Task<void> requestDelete(Job job);

private:
    void followQuery();
    JobsListState& state() const;

    Deps deps_;
    bool refunded_;
    lists::JobListQuery query_;
    bool followed_ = false;
    std::optional<lists::JobListQuery> countedQuery_;
    LiveCount* total_ = nullptr;
    LiveCount* open_ = nullptr;
    JobsCountSummary* countCard_ = nullptr;
};

// Layout keys of the jobs tour's targets.
namespace JobsTourKeys {
inline const QString search = QStringLiteral("jobsSearch");
inline const QString sort = QStringLiteral("jobsSort");
inline const QString statusFilter = QStringLiteral("jobsStatusFilter");
inline const QString dateFilter = QStringLiteral("jobsDateFilter");
inline const QString add = QStringLiteral("jobsAdd");
}  // namespace JobsTourKeys

QList<TourStep> jobsTourSteps();

class JobsScreen : public FilteredListScreen {
    Q_OBJECT
public:
    struct Deps {
        JobsListBody::Deps body;
        // Replaces the page stack (the back button goes to "/dashboard").
        std::function<void(const QString& location)> go;
        // The new-job form as a page; completes when it closes. Without it the add button
        // does nothing on a tap.
        std::function<QCoro::Task<void>()> openAddJob;
        // A new-job form for the add tour that follows the list tour; none leaves it out.
        std::function<QWidget*()> addJobScreen;
        // The refunded jobs as a page (the add button's long press).
        std::function<QCoro::Task<void>()> openRefunded;
        // The range sheet; the app's date-range sheet when unset.
        ListRangePicker pickRange;
        std::function<Instant()> now;  // the app clock when unset
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        // The background look-up of detached card payments, started when the route gives a
        // search; none starts nothing.
        std::function<void()> prefetchDetached;
        TimerSource* timers = nullptr;
    };

    struct Route {
        std::optional<QString> action;   // "create" opens the add form first
        std::optional<QString> search;   // "q"
        std::optional<QString> client;   // "client"
        std::optional<QString> vehicle;  // "vehicle"
    };

    JobsScreen(Route route, Deps deps, QWidget* parent = nullptr);
    ~JobsScreen() override;

    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sort_; }
    const QList<OptionChip*>& statusChips() const { return chips_; }
    CollapsibleSection* statusSection() const { return chipsSection_; }
    JobsListBody* listBody() const { return list_; }
    SpeedDialFab* addButton() const { return fab_; }
    bool tourStarted() const { return tourStarted_; }
    JobsListState& state() const;

    // The date chip's action: the sheet within 1 January 2020 .. now + 365 days, starting on
    // the held range when both ends are held.
    QCoro::Task<void> pickJobsDateRange();
    void clearDateRange();

private:
    void refreshControls() override;
    void followFocus(bool focused) override;
    void afterFirstFrame() override;
    void startJobsTour();
    void endTour(bool completed);

    Route route_;
    Deps deps_;
    bool tourStarted_ = false;
    SearchInput* search_;
    ListSortMenu* sort_;
    ListDateChip* date_;
    QWidget* chipsRow_;
    QList<OptionChip*> chips_;
    CollapsibleSection* chipsSection_;
    JobsListBody* list_;
    SpeedDialFab* fab_;
};

// The refunded jobs as a page of their own: the jobs with a refund time, newest first; a tap
// opens the job.
class RefundedJobsScreen : public AppScaffold {
    Q_OBJECT
public:
    RefundedJobsScreen(JobsListBody::Deps deps, std::function<void()> back, QWidget* parent = nullptr);
    JobsListBody* listBody() const { return list_; }

private:
    JobsListBody* list_;
};

}  // namespace qw
