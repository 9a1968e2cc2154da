#pragma once
// The "replace by primary key" write: an UPDATE of the row with the key of the
// given columns, where every column that has a default and is not given goes
// back to that default, and every other column not given keeps its value.
#include "data/schema.h"

namespace qw {

struct SqlStatement {
    QString sql;
    SqlParams params;
};

// UPDATE "t" SET "a" = ?, "b" = <default>, ... WHERE "pk" = ? [AND ...].
// Throws std::invalid_argument when a key is no column of the table or a key
// column is missing. Only our own column names and default literals reach the text.
SqlStatement replaceByPrimaryKeySql(const TableBase& table, const ColumnMap& columns);

// The same after the integrity check of an insert (InvalidRowException).
template <class Table> SqlStatement replaceByPrimaryKey(const Table& table, const typename Table::Companion& row) {
    RowValidation v = table.validateRow(row, true);
    if (!v.isEmpty()) throw InvalidRowException(row.toString(), std::move(v));
    return replaceByPrimaryKeySql(table, row.toColumns());
}

}  // namespace qw
