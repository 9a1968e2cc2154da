#include "data/queries/live_count.h"

namespace qw {

ListStream<qint64> liveCount(AppDatabase& db, SelectStatement statement, const SearchIndexSpec* index) {
    statement.columns = QStringLiteral("COUNT(*)");
    statement.orderBy.clear();
    statement.limit.reset();
    return liveList<qint64>(db, {statement.table},
                            [sql = statement.sql(), params = statement.params(), index](SqlConnection& c) {
                                if (index) refreshSearchIndex(c.handle(), *index);
                                const SqlResult r = c.select(sql, params);
                                const qint64 n = r.isEmpty() || r.at(0, 0).isNull() ? 0 : r.at(0, 0).toInteger();
                                return std::vector<qint64>{n};
                            });
}

}  // namespace qw
