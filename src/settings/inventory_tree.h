#pragma once
// The changes of the stock category tree, as pure functions over a settings row: each takes
// the row (the defaults stand in for unset keys) and gives the fields to write, so the same
// change can be applied again to the backend's current row after a stale refusal.
#include "core/json_fwd.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// The fields {"inventory_structure", "inventory_structure_order"} (or only the first) to
// write; none when the change finds nothing to do (a duplicate, a missing category).
using TreeChange = std::optional<Json>;

TreeChange addCategoryChange(const Json& row, const QString& key);
TreeChange addSubcategoryChange(const Json& row, const QString& category, const QString& key);
TreeChange removeCategoryChange(const Json& row, const QString& key);
TreeChange removeSubcategoryChange(const Json& row, const QString& category, const QString& key);
// The categories in the given order; keys the tree lacks are skipped, and categories the
// list lacks (added elsewhere meanwhile) keep their place after the given ones.
TreeChange reorderCategoriesChange(const Json& row, const QStringList& keys);
TreeChange setSubcategoriesChange(const Json& row, const QString& category, const QStringList& keys);

}  // namespace qw
