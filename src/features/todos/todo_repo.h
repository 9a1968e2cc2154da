#pragma once
// The todo repository: the todo lists, limited to the signed-in user's records.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "features/feature_repo.h"
#include "features/todos/todo.h"

#include <optional>

namespace qw {

class TodoRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static TodoRepo& instance();
    static void resetInstance();

    // Search word -> quick-task template keys whose translated label holds it.
    QMap<QString, QStringList> templateMatches(const std::optional<QString>& searchText) const;

    // The signed-in user's open (or completed) todos that are not deleted,
    // live; the due bounds are inclusive. Nobody signed in: one empty list, no query.
    ListStream<Todo> watchTodos(bool completed, qint64 limit, std::optional<QString> searchText = {},
                                std::optional<Instant> dueFrom = {}, std::optional<Instant> dueUntil = {},
                                TodoSort sort = TodoSort::recent) const;

    // The todo with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Todo> watchTodo(QString id) const;

    // The signed-in user's open todos that are not deleted and are linked to
    // the record (its table name and id), by due date then id, live. Nobody
    // signed in: one empty list, no query.
    ListStream<Todo> watchLinkedTasks(QString linkedType, QString linkedId) const;
};

}  // namespace qw
