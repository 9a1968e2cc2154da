#include "features/todos/todo_form_logic.h"

#include "data/queries/todos_dao.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_tile.h"

namespace qw {

const QList<TodoPriorityOption>& todoPriorityOptions() {
    static const QList<TodoPriorityOption> options = {
        {1, "todo.none", todoPriorityIcon(1)},     {2, "todo.low", todoPriorityIcon(2)},
        {3, "todo.medium", todoPriorityIcon(3)},   {4, "todo.high", todoPriorityIcon(4)},
        {5, "todo.critical", todoPriorityIcon(5)},
    };
    return options;
}

const TodoPriorityOption& todoPriorityOptionFor(qint64 value) {
    for (const TodoPriorityOption& o : todoPriorityOptions())
        if (o.value == value) return o;
    return todoPriorityOptions()[2];
}

const QStringList& quickTaskTemplates() { return quickTaskTemplateKeys(); }

const QList<DueInPreset>& dueInPresets() {
    using namespace std::chrono;
    static const QList<DueInPreset> presets = {
        {"todo.due_in_1h", hours(1)},  {"todo.due_in_2h", hours(2)},  {"todo.due_in_6h", hours(6)},
        {"todo.due_in_1d", hours(24)}, {"todo.due_in_2d", hours(48)}, {"todo.due_in_1w", hours(24 * 7)},
    };
    return presets;
}

std::optional<QString> tableForLinkType(TodoLinkType type) { return linkTypeTable(type); }

const QList<TodoLinkType>& linkableTodoKinds() {
    static const QList<TodoLinkType> kinds = {TodoLinkType::client,  TodoLinkType::job,      TodoLinkType::invoice,
                                              TodoLinkType::vehicle, TodoLinkType::property, TodoLinkType::inventory,
                                              TodoLinkType::expense, TodoLinkType::inbound,  TodoLinkType::vault};
    return kinds;
}

QColor linkTypeColor(TodoLinkType type) { return linkTypeColor(tableForLinkType(type).value_or(QString())); }

TodoFormDue todoFormDueOf(const Todo& todo) {
    if (!todo.dueDate) return {};
    const Instant due = todo.dueDate->toLocal();
    const Instant created = todo.createdAt.toLocal();
    // 23:59 on the creation day is how tasks without a date were once stored.
    if (due.hour() == 23 && due.minute() == 59 && due.date() == created.date()) return {};
    return {due.date(), QTime(due.hour(), due.minute())};
}

Instant todoDueInstant(const std::optional<QDate>& date, const std::optional<QTime>& time) {
    if (!date) return Instant::utc(9999, 12, 31, 23, 59);
    const QTime t = time.value_or(QTime(0, 0));
    return Instant::local(date->year(), date->month(), date->day(), t.hour(), t.minute());
}

bool todoDueIsPast(const std::optional<QDate>& date, const std::optional<QTime>& time, const Instant& now) {
    if (!date) return false;
    if (!time) return *date < now.toLocal().date();
    return todoDueInstant(date, time) < now.addSeconds(-60);
}

Json todoFormValues(const TodoFormInput& input) {
    const QString task = input.templateKey.value_or(input.title.trimmed());
    Json v = Json::object();
    v["task"] = task.toStdString();
    v["search_task"] = task.toLower().toStdString();
    v["notes"] = input.notes.trimmed().toStdString();
    v["priority"] = input.priority;
    if (input.dueDate) v["due_date"] = input.dueDate->toStdString();
    auto text = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); };
    v["linked_type"] = text(input.linkedType);
    v["linked_id"] = text(input.linkedId);
    v["linked_name"] = text(input.linkedName);
    return v;
}

}  // namespace qw
