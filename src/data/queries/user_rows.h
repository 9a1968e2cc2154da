#pragma once
// The one-shot read of all of one user's live rows of a table, which the
// report figures and the look-ups of several screens start from.
#include "data/database_accessor.h"

namespace qw {

// Rows of `Table` whose user_id is the given one and whose deleted_at is null,
// in database order unless an ORDER BY clause (our own fixed text) is given.
template <class Table>
QCoro::Task<std::vector<typename Table::Data>> liveRowsOfUser(SqlExecutor& executor, QString userId,
                                                              QString orderBy = {}) {
    QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE user_id = ? AND deleted_at IS NULL").arg(Table::Schema::spec().sqlName);
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    return executor.run([sql = std::move(sql), userId = std::move(userId)](SqlConnection& c) {
        return Table::query(c, sql, {userId});
    });
}

}  // namespace qw
