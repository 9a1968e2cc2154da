#pragma once
// Column rules behind the per-table row mappings of InitialSync (mapClients, ...),
// which turn one backend row into a partial row of its local table.
#include "core/json_fwd.h"
#include "data/sql_value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// The columns one table's mapping writes (is_synced included); empty for an unknown table.
QStringList mappedColumnsForTest(const QString& table);

// The other way: a local row (column name -> value) as the backend row the
// mapping came from, for the mapped columns; JSON kept as text becomes JSON
// again. None for an unknown table and for the vault, whose local secrets are
// not the server's form.
std::optional<Json> remoteRowOfLocal(const QString& table, const QHash<QString, SqlValue>& local);

// A remote client, vehicle or property row that carries its name (a vehicle: make and model)
// gets the search key derived from it, as a local edit derives it; the key the row was sent
// with may be an older name's. Other rows are left as they are.
void deriveSearchName(const QString& table, Json& row);

}  // namespace qw
