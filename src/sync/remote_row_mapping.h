#pragma once
// Column rules that turn one backend row into a partial row of its local
// table (used by the table pulls and the settings pull).
#include "core/json.h"
#include "data/sql_value.h"

#include <QString>
#include <QStringList>

namespace qw {

// The columns one table's mapping writes (is_synced included); empty for an unknown table.
QStringList mappedColumns(const QString& table);
// The mapped columns of one remote row of `table`; throws RowMappingError on a
// value of the wrong type and std::invalid_argument for an unknown table.
ColumnMap mapRemoteColumns(const QString& table, const Json& row);

}  // namespace qw
