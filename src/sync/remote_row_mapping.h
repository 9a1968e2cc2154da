#pragma once
// Column rules that turn one backend row into a partial row of its local
// table (used by the table pulls and the settings pull).
#include "core/json_fwd.h"
#include "data/sql_value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// The columns one table's mapping writes (is_synced included); empty for an unknown table.
QStringList mappedColumns(const QString& table);
// The mapped columns of one remote row of `table`; throws RowMappingError on a
// value of the wrong type and std::invalid_argument for an unknown table.
ColumnMap mapRemoteColumns(const QString& table, const Json& row);

// The other way: a local row (column name -> value) as the backend row the
// mapping came from, for the mapped columns; JSON kept as text becomes JSON
// again. None for an unknown table and for the vault, whose local secrets are
// not the server's form.
std::optional<Json> remoteRowOfLocal(const QString& table, const QHash<QString, SqlValue>& local);

}  // namespace qw
