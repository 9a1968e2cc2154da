#pragma once
// The kinds of record a todo can point at: each kind's table, menu label, icon and route.
#include "core/enums.h"

#include <QString>
#include <functional>
#include <optional>

namespace qw {

// The kind stored under this table name; none for "todos" (a todo never links a todo),
// any other text, or none.
std::optional<TodoLinkType> linkTypeForTable(const std::optional<QString>& table);
// The table a kind is stored under; none for todo.
std::optional<QString> linkTypeTable(TodoLinkType type);
// The menu label of the kind's module, translated.
QString linkTypeMenuLabel(TodoLinkType type, const std::function<QString(const QString&)>& translate = {});
// The Material icon name of the kind.
QString linkTypeIconName(TodoLinkType type);
// The route of one record of the kind ("/clients/" + id, ...).
QString linkTypeRoute(TodoLinkType type, const QString& id);

}  // namespace qw
