#pragma once
// What a list screen does after its first frame when its route names an action: "create"
// opens its add form and, once the form is closed, the tour step; anything else (or none) the
// tour step at once. Nothing runs after the screen is gone.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace qw {

void runListStartAction(QObject* screen, const QString& action, std::function<QCoro::Task<void>()> openAddForm,
                        std::function<void()> tourStep, const QString& tag);

}  // namespace qw
