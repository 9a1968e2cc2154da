#pragma once
// The record picker of the task form and the search dialog a typed query goes on in. The
// search overlay builds both and sits above this module, so it puts its own in at start.
#include "features/records/spark_target.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppRouter;
class TimerSource;

// The picker laid out in the form.
class TodoLinkPicker : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Empties the typed query (it went on in the dialog).
    virtual void clearQuery() = 0;
};

struct TodoLinkPickerSetup {
    // A listed record was picked.
    std::function<void(const SparkTarget&)> onPick;
    // A typed query found rows.
    std::function<void(const QString&)> onQuery;
    // Escape in the box.
    std::function<void()> onEscape;
    TimerSource* timers = nullptr;  // the box's debounce; the real timers when unset
    QPointer<AppRouter> router;
};

using TodoLinkPickerFactory = std::function<TodoLinkPicker*(TodoLinkPickerSetup)>;
// The dialog opened with a query, completing with the picked record.
using TodoLinkDialog = std::function<QCoro::Task<std::optional<SparkTarget>>(QWidget* form, QString query,
                                                                             TimerSource* timers, AppRouter* router)>;

// What a form uses that brings none of its own; without them the form has no picker.
void setTodoLinkSearch(TodoLinkPickerFactory picker, TodoLinkDialog dialog);
const TodoLinkPickerFactory& todoLinkPickerFactory();
const TodoLinkDialog& todoLinkDialog();

}  // namespace qw
