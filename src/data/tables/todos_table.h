#pragma once
// Tasks. due_date is never null: a todo without one stores a year-9999 marker.
#include "data/schema.h"

#define QW_TODOS_COLUMNS(X)                                                                                            \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(task, "task", Text, NotNull, QW_NONE, QW_NONE)                                                                   \
    X(notes, "notes", Text, NotNull, "''", QW_NONE)                                                                    \
    X(priority, "priority", Integer, NotNull, "1", QW_NONE)                                                            \
    X(isCompleted, "is_completed", Boolean, NotNull, "0", QW_NONE)                                                     \
    X(dueDate, "due_date", Text, NotNull, QW_NONE, QW_NONE)                                                            \
    X(userEmail, "user_email", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(searchTask, "search_task", Text, NotNull, "''", QW_NONE)                                                         \
    X(completedAt, "completed_at", Text, Nullable, QW_NONE, QW_NONE)                                                   \
    X(linkedType, "linked_type", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(linkedId, "linked_id", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(linkedName, "linked_name", Text, Nullable, QW_NONE, QW_NONE)                                                     \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)                                                           \
    X(deletedAt, "deleted_at", Text, Nullable, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(Todos, "todos", QW_TODOS_COLUMNS, WithRowid, "id")
