#pragma once
// Live lists of the signed-in user's rows that point at one record (a job's
// payments, a property's jobs), read again after every change of the table.
#include "data/queries/list_stream.h"
#include "data/queries/user_rows.h"
#include "features/records/feature_repo.h"

#include <chrono>

namespace qw {

// Rows of Table of the signed-in user whose `column` (one of our own column
// names) equals `value` and that are not deleted, in no set order. Nobody
// signed in: one empty list.
template <class Table>
ListStream<typename Table::Data> watchUserRowsBy(const FeatureRepo& repo, const char* column, QString value) {
    using Row = typename Table::Data;
    const std::optional<QString> userId = repo.currentUserId();
    if (!userId) return ListStream<Row>::just({});
    const QString table = Table::Schema::spec().sqlName;
    std::function<std::vector<Row>(SqlConnection&)> reader =
        [sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE user_id = ? AND ") +
               QLatin1String(column) + QStringLiteral(" = ? AND deleted_at IS NULL"),
         userId = *userId, value = std::move(value)](SqlConnection& c) {
            return Table::query(c, sql, {userId, value});
        };
    return liveList<Row>(repo.database(), {table}, std::move(reader), std::chrono::milliseconds(0));
}

// Every row of Table of the signed-in user that is not deleted, in no set
// order, read again after every change of the table. Nobody signed in: one
// empty list, no query.
template <class Table> ListStream<typename Table::Data> watchUserRows(const FeatureRepo& repo) {
    const std::optional<QString> userId = repo.currentUserId();
    if (!userId) return ListStream<typename Table::Data>::just({});
    return watchLiveRowsOfUser<Table>(repo.database(), *userId);
}

}  // namespace qw
