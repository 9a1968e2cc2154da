#pragma once
// One unit of a property on a page: the jobs done in it, how many there are and what they are
// worth, and the links back to the property and its owner. Live on the local database; the
// page closes when the property is deleted elsewhere.
#include "core/job.h"
#include "features/properties/property_repo.h"
#include "ui/display/app_scaffold.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppRouter;
class AppText;
class UnitDetailsState;

// The jobs of the unit (its name matched exactly; an empty name matches jobs without unit),
// newest created first.
std::vector<Job> unitJobsOf(const std::vector<Job>& jobs, const QString& unit);
// The summed price of the jobs that are not cancelled.
double unitRevenue(const std::vector<Job>& jobs);

struct UnitDetailsDeps {
    PropertyRepo repo = PropertyRepo::instance();
    AppRouter* router = nullptr;
    std::function<void(const QString& location)> go;
    std::function<void()> leave;
};

class UnitDetailsScreen : public AppScaffold {
    Q_OBJECT
public:
    UnitDetailsScreen(QString propertyId, QString unit, UnitDetailsDeps deps, QWidget* parent = nullptr);
    ~UnitDetailsScreen() override;

    UnitDetailsState* state() const { return state_; }
    AppText* totalJobsText() const { return totalJobs_; }
    AppText* totalRevenueText() const { return totalRevenue_; }
    QWidget* linksCard() const { return links_; }
    QList<QWidget*> jobRows() const { return rows_; }

private:
    void rebuild();
    void go(const QString& location) const;

    QString propertyId_;
    QString unit_;
    UnitDetailsDeps deps_;
    UnitDetailsState* state_;
    QStackedLayout* stack_;
    QWidget* spinnerPage_;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* contentPage_ = nullptr;
    QPointer<QWidget> content_;
    AppText* totalJobs_ = nullptr;
    AppText* totalRevenue_ = nullptr;
    QWidget* links_ = nullptr;
    QList<QWidget*> rows_;
};

}  // namespace qw
