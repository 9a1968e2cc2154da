/*
 * Turns a list's statement into two live reads, its row count and its rows as rowid plus texts,
 * and offers another statement for a page of a search with few matches. The live reads edit their
 * own copy of the statement, build its SQL and values up front, and refresh the index inside the
 * database job before selecting. fewMatchesPage instead queries the caller's connection and leaves
 * the caller to run the statement it returns.
 */
#include "data/queries/live_count.h"

namespace qw {

namespace {

// More matches than this and the walk in list order fills a page sooner than one pass.
constexpr qint64 kFewMatches = 1000;

}  // namespace

// Checks the plan of an unindexed pass, runs that pass for rowids only, then sorts and cuts the
// page from them. The page repeats none of the search conditions, so the rowids must still be true
// when it runs.
std::optional<BoundSql> fewMatchesPage(SqlConnection& c, const SelectStatement& statement) {
    if (!statement.limit || *statement.limit >= kAllRowsLimit || statement.orderBy.isEmpty()) return std::nullopt;
    SelectStatement probe = statement;
    probe.table += QStringLiteral(" NOT INDEXED");
    probe.columns = QStringLiteral("rowid");
    probe.orderBy.clear();
    probe.limit = kFewMatches;
    const QString sql = probe.sql();
    const SqlParams params = probe.params();
    // Without the list's index the search index still drives a word's rows; only a plan that
    // reads every row is the pass worth taking.
    const SqlResult plan = c.select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    bool everyRow = false;
    // The plan's fourth column is its text, compared whole: "SCAN properties" passes, a step with
    // more after the table name does not.
    for (int i = 0; i < plan.rowCount() && !everyRow; ++i)
        everyRow = plan.at(i, 3).toText() == QStringLiteral("SCAN ") + statement.table;
    if (!everyRow) return std::nullopt;
    QStringList rowids;
    c.forEachRow(sql, params, [&rowids](const SqlCursor& cur) { rowids << QString::number(cur.integerAt(0)); });
    // The probe stops at 1000 rowids, so 1000 may hide further matches, while 999 are known to be
    // all.
    if (rowids.size() >= kFewMatches) return std::nullopt;
    SelectStatement page;
    page.table = statement.table + QStringLiteral(" NOT INDEXED");
    page.columns = statement.columns;
    // One bound JSON array such as [3,17] carries all rowids in a single variable; no matches give
    // [] and an empty page.
    page.addWhere(QStringLiteral("rowid IN (SELECT value FROM json_each(?))"),
                  {QLatin1Char('[') + rowids.join(QLatin1Char(',')) + QLatin1Char(']')});
    page.orderBy = statement.orderBy;
    page.limit = statement.limit;
    return BoundSql{page.sql(), page.params()};
}

ListStream<qint64> liveCount(AppDatabase& db, SelectStatement statement, const SearchIndexSpec* index) {
    statement.columns = QStringLiteral("COUNT(*)");
    // A limit would cut the single count row, not the rows counted.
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
                                             // The string is created in place for readText to
                                             // fill; a false return clears it to none again.
                                             if (!cur.readText(i + 1, text.emplace())) text.reset();
                                         }
                                     });
                                     return out;
                                 });
}

}  // namespace qw
