#pragma once
// A todo as the screens read it.
#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/todos_table.h"

#include <QString>
#include <functional>
#include <optional>

namespace qw {

struct Todo {
    QString id;
    QString userId;
    QString userEmail;
    // Typed text, or a quick-task template key starting with "todo." (shown translated).
    QString task;
    QString notes;
    // None also for the year-9999 date that marks a todo without a due date.
    std::optional<Instant> dueDate;
    qint64 priority = 1;
    bool isCompleted = false;
    std::optional<Instant> completedAt;
    Instant createdAt;
    std::optional<Instant> updatedAt;
    std::optional<QString> linkedType;
    std::optional<QString> linkedId;
    std::optional<QString> linkedName;

    bool hasLink() const;
    // The backend row map, keys in the backend's column order; a missing due
    // date, completion or update time is null.
    Json toJson() const;
    // Never fails on bad date text.
    static Todo fromRow(const TodosTableData& row);
};

// Whether the task text is a quick-task template key (it starts with "todo.").
bool isTodoTemplateKey(const QString& text);
// A template key ("todo....") in the current language; other text unchanged.
QString translateIfTodoKey(const QString& text, const std::function<QString(const QString&)>& translate = {});

}  // namespace qw
