#pragma once
// What the property unit details screen keeps while it is open: the property and
// its jobs live, a loading flag that ends once both have arrived, and a guard
// that closes the screen (with the unit's name on the card) when the property is
// deleted elsewhere. The screen never deletes the property, so it has no grace.
#include "core/job.h"
#include "features/framework/deleted_record_guard.h"
#include "features/records/property.h"

#include <QObject>
#include <optional>
#include <vector>

namespace qw {

class UnitDetailsState : public QObject {
    Q_OBJECT
public:
    UnitDetailsState(QWidget* screen, QString propertyId, QString unitName, GuardedRoute route);

    void start(ListStream<Property> property, ListStream<Job> jobs);

    const std::optional<Property>& property() const { return property_; }
    const std::vector<Job>& jobs() const { return jobs_; }
    bool loading() const { return loading_; }
    bool propertyLoaded() const { return propertyLoaded_; }
    bool jobsLoaded() const { return jobsLoaded_; }
    DetailRecordGuard* guard() const { return guard_; }

signals:
    void changed();

private:
    void checkLoading();

    QString unitName_;
    DetailRecordGuard* guard_;
    ListStream<Property> propertyStream_;
    ListStream<Job> jobsStream_;
    std::optional<Property> property_;
    std::vector<Job> jobs_;
    bool propertyLoaded_ = false;
    bool jobsLoaded_ = false;
    bool loading_ = true;
};

}  // namespace qw
