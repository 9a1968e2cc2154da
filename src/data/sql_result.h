#pragma once
#include "data/sql_value.h"

#include <QStringList>
#include <vector>

namespace qw {

// The rows a statement returned: column labels plus row-major cells.
class SqlResult {
public:
    SqlResult() = default;
    explicit SqlResult(QStringList columns) : columns_(std::move(columns)) {}

    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return columns_.isEmpty() ? 0 : int(cells_.size() / columns_.size()); }
    bool isEmpty() const { return rowCount() == 0; }
    // -1 when no result column has that label.
    int columnIndex(QStringView label) const;

    const SqlValue& at(int row, int column) const { return cells_[size_t(row) * columns_.size() + column]; }
    // The cell under a label, or NULL when the label is missing.
    SqlValue value(int row, QStringView label) const;

    // Building (the worker fills results this way).
    void reserveRows(int rows) { cells_.reserve(size_t(rows) * columns_.size()); }
    void append(SqlValue v) { cells_.push_back(std::move(v)); }
    void appendRow(std::vector<SqlValue> row);

private:
    QStringList columns_;
    std::vector<SqlValue> cells_;
};

// One row of a result, addressed by label.
struct SqlRowRef {
    const SqlResult* result = nullptr;
    int row = 0;

    SqlValue value(QStringView label) const { return result->value(row, label); }
};

}  // namespace qw
