#pragma once
// The key base's sheets a vehicle screen opens: the key base's module registers them at start
// (wiring), so the vehicle screens include none of its screens. Nothing registered: nothing
// opens, and it is logged.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

class AppRouter;

struct VehicleKeySheets {
    // The sheet that reports a vehicle the key base lacks; completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context, QString make, QString model, QString year)> suggestVehicle;
    // Pushes the key helper page of a vehicle on `router`.
    std::function<void(AppRouter& router, QString make, QString model, std::optional<int> year)> openHelper;
};
void setVehicleKeySheets(VehicleKeySheets sheets);

QCoro::Task<void> showMissingVehicleSheet(QWidget* context, QString make, QString model, QString year);
void openKeyHelperPage(AppRouter& router, QString make, QString model, std::optional<int> year);

}  // namespace qw
