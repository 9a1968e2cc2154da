#pragma once
// The job history of a vehicle or a property on its detail page: a card with sort headers
// (date, status and, for a property, unit), the number of jobs and one slim job card per job;
// a tap opens the job. It follows the jobs table and takes no room while there are no jobs.
#include "core/job.h"
#include "data/queries/list_stream.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace qw {

class SortHeaderColumn;

// The rank of each status in the status sort; any other status ranks 99.
inline constexpr std::pair<const char*, int> JOB_STATUS_SORT_RANK[] = {
    {"PENDING", 0}, {"ACTIVE", 1}, {"DONE", 2}, {"CANCEL", 3}};
// The rank of a status, upper-cased first.
int jobStatusSortRank(const QString& status);

// Whether a comes before b in a vehicle's history: by "date" (created_at) or "status" (rank).
// Another column: equal.
bool compareVehicleHistoryJobs(const Job& a, const Job& b, const QString& column, bool ascending);
// A property's history: the same, and by "unit", where jobs without a unit go last both ways.
bool comparePropertyHistoryJobs(const Job& a, const Job& b, const QString& column, bool ascending);
// The jobs sorted (stably) by the property order with `withUnit`, else the vehicle order.
std::vector<Job> sortedJobHistory(std::vector<Job> jobs, const QString& column, bool ascending, bool withUnit);

// The count row above the jobs: the history icon, the number of jobs and "common.job_history".
QWidget* jobHistoryCountHeader(int count, QWidget* parent = nullptr);

class JobHistorySection : public QWidget {
    Q_OBJECT
public:
    // `withUnit` makes it the property's section: a unit header and unit badges.
    JobHistorySection(ListStream<Job> jobs, bool withUnit, std::function<void(const QString& jobId)> open,
                      QWidget* parent = nullptr);
    ~JobHistorySection() override;

    bool loading() const { return loading_; }
    const QString& sortColumn() const { return column_; }
    bool ascending() const { return ascending_; }
    // The header's tap: the same column flips the direction, another starts descending.
    void tapHeader(const QString& column);
    // The shown jobs' ids in order.
    QStringList shownIds() const { return shown_; }
    QList<SortHeaderColumn*> headers() const { return headers_; }

private:
    void rebuild();

    bool withUnit_;
    std::function<void(const QString&)> open_;
    ListStream<Job> stream_;
    std::vector<Job> jobs_;
    bool loading_ = true;
    QString column_ = QStringLiteral("date");
    bool ascending_ = false;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    QStringList shown_;
    QList<SortHeaderColumn*> headers_;
};

// The vehicle's section (no unit) and the property's (with units).
class VehicleJobHistorySection : public JobHistorySection {
    Q_OBJECT
public:
    VehicleJobHistorySection(ListStream<Job> jobs, std::function<void(const QString&)> open, QWidget* parent = nullptr)
        : JobHistorySection(std::move(jobs), false, std::move(open), parent) {}
};
class PropertyJobHistorySection : public JobHistorySection {
    Q_OBJECT
public:
    PropertyJobHistorySection(ListStream<Job> jobs, std::function<void(const QString&)> open, QWidget* parent = nullptr)
        : JobHistorySection(std::move(jobs), true, std::move(open), parent) {}
};

}  // namespace qw
