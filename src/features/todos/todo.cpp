#include "features/todos/todo.h"

#include "core/translations.h"
#include "features/feature_repo.h"

namespace qw {

// A link needs both halves; a type without an id, or an empty string in either, counts as none.
bool Todo::hasLink() const { return linkedType && !linkedType->isEmpty() && linkedId && !linkedId->isEmpty(); }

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
    t.createdAt = storedTimeOrNow(r.createdAt);
    t.updatedAt = storedTime(r.updatedAt);
    t.linkedType = r.linkedType;
    t.linkedId = r.linkedId;
    t.linkedName = r.linkedName;
    return t;
}

bool isTodoTemplateKey(const QString& text) { return text.startsWith(QLatin1String("todo.")); }

// Text without the prefix comes back as it is. The qw:: is needed because the parameter hides the
// function of the same name.
QString translateIfTodoKey(const QString& text, const std::function<QString(const QString&)>& translate) {
    if (!isTodoTemplateKey(text)) return text;
    return translate ? translate(text) : qw::translate(text);
}

}  // namespace qw
