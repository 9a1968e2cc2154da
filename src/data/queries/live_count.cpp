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

ListStream<RankedMatch> liveMatches(AppDatabase& db, SelectStatement statement, const QStringList& columns,
                                    const SearchIndexSpec* index) {
    statement.columns = QStringLiteral("rowid, ") + columns.join(QStringLiteral(", "));
    const int width = int(columns.size());
    return liveList<RankedMatch>(db, {statement.table},
                                 [sql = statement.sql(), params = statement.params(), index, width](SqlConnection& c) {
                                     if (index) refreshSearchIndex(c.handle(), *index);
                                     std::vector<RankedMatch> out;
                                     c.forEachRow(sql, params, [&out, width](const SqlCursor& cur) {
                                         if (out.empty()) out.reserve(size_t(cur.rowsLastTime()));
                                         RankedMatch& m = out.emplace_back();
                                         m.rowid = cur.integerAt(0);
                                         m.texts.resize(size_t(width));
                                         for (int i = 0; i < width; ++i) {
                                             std::optional<QString>& text = m.texts[size_t(i)];
                                             if (!cur.readText(i + 1, text.emplace())) text.reset();
                                         }
                                     });
                                     return out;
                                 });
}

}  // namespace qw
