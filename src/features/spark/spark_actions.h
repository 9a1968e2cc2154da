#pragma once
// The short action list under a record row of the search overlay: calling or messaging a
// client, the maps search of the address, a new job for a client, vehicle or property, the
// customer form links, the invoice of a job, completing or snoozing a task, and adding a
// task for the record.
#include "core/json_fwd.h"
#include "features/records/feature_repo.h"
#include "features/records/spark_target.h"
#include "features/spark/spark_module_search.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppRouter;
class DesktopOpener;

struct SparkAction {
    QString icon;
    QString label;
    std::function<QCoro::Task<void>(QWidget* context)> run;
    // Only the snooze action: choosing it unfolds the due presets, each running this.
    std::function<QCoro::Task<void>(QWidget* context, std::chrono::seconds delay)> runWithDelay;
};

struct SparkDuePreset {
    const char* labelKey;
    std::chrono::seconds delay;
};
const std::array<SparkDuePreset, 6>& sparkDuePresets();

// What a new job opened from a search row starts with.
struct SparkJobPreset {
    QString clientId;
    QString clientName;
    std::optional<QString> vehicleId;
    std::optional<QString> vehicleText;
    std::optional<QString> propertyId;
    std::optional<QString> propertyText;
};

// The forms the actions open, put in by their modules; an action whose form is missing is
// not offered.
struct SparkActionForms {
    std::function<QWidget*(const SparkJobPreset&)> jobForm;
    // The invoice form filled from a job's column map.
    std::function<QWidget*(const Json& jobMap)> invoiceFromJob;
};
void setSparkActionForms(SparkActionForms forms);
const SparkActionForms& sparkActionForms();

struct SparkActionDeps {
    FeatureRepo::Deps repo;
    // AppModules when unset.
    std::function<bool(const QString&)> moduleEnabled;
    // DesktopOpener::instance() when unset.
    DesktopOpener* opener = nullptr;
    // choosePhoneNumber when unset.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QStringList, QString)> choosePhone;
    // Pushes a form page and completes when it is closed; over `router` when unset.
    std::function<QCoro::Task<void>(QWidget* context, QWidget* form)> openForm;
    QPointer<AppRouter> router;
    // Local now for the snooze presets; the clock when unset.
    std::function<QDateTime()> now;
};

std::vector<SparkAction> todoQuickActions(SparkActionDeps deps, QString todoId);
std::optional<SparkAction> addTaskAction(SparkActionDeps deps, const SparkTarget& target);

}  // namespace qw
