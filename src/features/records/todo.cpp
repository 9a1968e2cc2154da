#include "features/records/todo.h"

#include "core/translations.h"
#include "features/records/feature_repo.h"

namespace qw {

// Both halves must be present and not empty; a type without an id is no link.
bool Todo::hasLink() const { return linkedType && !linkedType->isEmpty() && linkedId && !linkedId->isEmpty(); }

Json Todo::toJson() const {
    auto text = [](const QString& v) { return Json(v.toStdString()); };
    // Keeps none apart from empty text: none becomes JSON null, an empty string stays "".
    auto orNull = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); };
    Json m = Json::object();
    m["id"] = text(id);
    m["user_id"] = text(userId);
    m["user_email"] = text(userEmail);
    m["task"] = text(task);
    m["notes"] = text(notes);
    // A due date that fromRow dropped as the year-9999 marker goes out as null, not as that date.
    m["due_date"] = orNull(toUtcIsoOrNull(dueDate));
    m["priority"] = priority;
    m["is_completed"] = isCompleted;
    m["completed_at"] = orNull(toUtcIsoOrNull(completedAt));
    m["created_at"] = text(toUtcIso(createdAt));
    m["updated_at"] = orNull(toUtcIsoOrNull(updatedAt));
    m["linked_type"] = orNull(linkedType);
    m["linked_id"] = orNull(linkedId);
    m["linked_name"] = orNull(linkedName);
    return m;
}

Todo Todo::fromRow(const TodosTableData& r) {
    Todo t;
    t.id = r.id;
    t.userId = r.userId;
    t.userEmail = r.userEmail.value_or(QString());
    t.task = r.task;
    t.notes = r.notes;
    t.dueDate = storedTime(r.dueDate);
    // A todo without a due date is stored with one in the year 9999.
    if (t.dueDate && t.dueDate->year() >= 9999) t.dueDate.reset();
    t.priority = r.priority;
    t.isCompleted = r.isCompleted;
    t.completedAt = storedTime(r.completedAt);
    // The creation time is not optional, so it falls back to the current time where the other
    // dates become none.
    t.createdAt = storedTimeOrNow(r.createdAt);
    t.updatedAt = storedTime(r.updatedAt);
    t.linkedType = r.linkedType;
    t.linkedId = r.linkedId;
    t.linkedName = r.linkedName;
    return t;
}

bool isTodoTemplateKey(const QString& text) { return text.startsWith(QLatin1String("todo.")); }

QString translateIfTodoKey(const QString& text, const std::function<QString(const QString&)>& translate) {
    if (!isTodoTemplateKey(text)) return text;
    // The qw:: is needed: the parameter of the same name hides the function, and an empty
    // parameter is what leads here.
    return translate ? translate(text) : qw::translate(text);
}

}  // namespace qw
