/*
 * Looks cells up by label and appends whole rows to the flat cell list.
 */
#include "data/sql_result.h"

namespace qw {

int SqlResult::columnIndex(QStringView label) const {
    // Of two equal labels, the first wins.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i] == label) return i;
    return -1;
}

SqlValue SqlResult::value(int row, QStringView label) const {
    const int c = columnIndex(label);
    return c < 0 ? SqlValue() : at(row, c);
}

// Give one value per column, or later rows shift.
void SqlResult::appendRow(std::vector<SqlValue> row) {
    for (auto& v : row) cells_.push_back(std::move(v));
}

}  // namespace qw
