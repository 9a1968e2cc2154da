#pragma once
// The rules of the todo form that hold without a screen: the priority options, the quick-task
// templates, the due-in presets, the linkable kinds, how a stored due date opens in the form,
// the due instant a save stores, the past check of a new task and the value map of a save.
#include "core/enums.h"
#include "core/json.h"
#include "core/timestamps.h"
#include "features/records/todo.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <chrono>
#include <optional>

namespace qw {

struct TodoPriorityOption {
    qint64 value;
    const char* labelKey;
    QString icon;
};
// 1 none .. 5 critical, in display order; the colour is todoPriorityColor of the value.
const QList<TodoPriorityOption>& todoPriorityOptions();
// The option of a value; the medium one for a value no option has.
const TodoPriorityOption& todoPriorityOptionFor(qint64 value);

// The template keys in display order ("todo.quick_task_templates.<name>").
const QStringList& quickTaskTemplates();

struct DueInPreset {
    const char* labelKey;
    std::chrono::minutes duration;
};
const QList<DueInPreset>& dueInPresets();

// The table a task's link to this kind is stored under; none for a todo.
std::optional<QString> tableForLinkType(TodoLinkType type);
// The nine kinds a task can link, in the picker's order.
const QList<TodoLinkType>& linkableTodoKinds();
// The accent of a kind (never none).
QColor linkTypeColor(TodoLinkType type);

// The date and time a stored task opens with: its due day and time, except for a task due at
// 23:59 on its creation day and a task without due date, which open without a date.
struct TodoFormDue {
    std::optional<QDate> date;
    std::optional<QTime> time;
    bool operator==(const TodoFormDue&) const = default;
};
TodoFormDue todoFormDueOf(const Todo& todo);

// The instant a save stores: 9999-12-31 23:59 UTC without a date, else the local day at the
// time (00:00 without one).
Instant todoDueInstant(const std::optional<QDate>& date, const std::optional<QTime>& time);
// Whether a new task's due moment is refused as past at `now`: a timed one more than a minute
// before now; one without a time of day when its day is before today (a task due today without
// a time is stored at local midnight and is not overdue, since overdue goes by day).
bool todoDueIsPast(const std::optional<QDate>& date, const std::optional<QTime>& time, const Instant& now);

// What a save sends. `dueDate` none leaves the stored due date alone (an edit whose date the
// user did not touch).
struct TodoFormInput {
    std::optional<QString> templateKey;
    QString title;
    QString notes;
    qint64 priority = 3;
    std::optional<QString> dueDate;  // UTC ISO text
    std::optional<QString> linkedType;
    std::optional<QString> linkedId;
    std::optional<QString> linkedName;
};
// "task" (the template key when set, else the trimmed title), "search_task", "notes",
// "priority", "due_date" (when given), "linked_type", "linked_id", "linked_name".
Json todoFormValues(const TodoFormInput& input);

}  // namespace qw
