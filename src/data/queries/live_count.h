#pragma once
// The live row count of a list's query: the same conditions as its rows, no order, no limit;
// its rows, and the light form of its rows a ranked search reads before the page is cut.
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "search/search_index.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace qw {

// COUNT(*) of `statement` over `table`, live; a missing result counts 0. With `index`, its
// noted rows are folded first (a search reads the index).
ListStream<qint64> liveCount(AppDatabase& db, SelectStatement statement, const SearchIndexSpec* index = nullptr);

// A statement and its values.
struct BoundSql {
    QString sql;
    SqlParams params;
};

// A page of a search whose matches can only be told by testing every row (a phone number, an
// amount): when fewer than a bound match, the statement reading the page from their rowids.
// The walk in list order tests every row too, with a row look-up each, so few matches are
// found sooner in one pass in table order; many matches keep the walk, which ends after the
// page. None when the walk stays. Run inside a read that also runs the returned statement.
std::optional<BoundSql> fewMatchesPage(SqlConnection& c, const SelectStatement& statement);

// Runs `read` in one read of the file, so two statements see the same rows.
template <class Read> auto inOneRead(SqlConnection& c, Read read) {
    c.execute(QStringLiteral("SAVEPOINT one_read"));
    struct Release {
        SqlConnection& c;
        ~Release() {
            try {
                c.execute(QStringLiteral("RELEASE one_read"));
            } catch (...) {
                // The connection is gone; nothing was written to keep.
            }
        }
    } release{c};
    return read();
}

// The rows of `statement` over its table, live; with `index`, its noted rows are folded first
// in the same database job (a search reads the index).
template <class Table>
ListStream<typename Table::Data> liveRows(AppDatabase& db, const SelectStatement& statement,
                                          const SearchIndexSpec* index = nullptr) {
    return liveList<typename Table::Data>(
        db, {statement.table},
        [statement, sql = statement.sql(), params = statement.params(), index](SqlConnection& c) {
            if (!index) return Table::query(c, sql, params);
            refreshSearchIndex(c.handle(), *index);
            return inOneRead(c, [&] {
                if (const std::optional<BoundSql> page = fewMatchesPage(c, statement))
                    return Table::query(c, page->sql, page->params);
                return Table::query(c, sql, params);
            });
        });
}

// A match of a search as its ranking reads it: the rowid and the columns the rank uses, in the
// order they were asked for (a NULL stays none).
struct RankedMatch {
    qint64 rowid = 0;
    std::vector<std::optional<QString>> texts;
};

// The rows of `statement` (same conditions, order and limit) as rowid and `columns` only, live;
// `index` as for liveRows.
ListStream<RankedMatch> liveMatches(AppDatabase& db, SelectStatement statement, const QStringList& columns,
                                    const SearchIndexSpec* index = nullptr);

// The user's live rows of `Table` with these rowids, in the order given; a row deleted or gone
// since is left out. Bound in chunks well under SQLite's variable limit.
template <class Table>
QCoro::Task<std::vector<typename Table::Data>> liveRowsByRowid(SqlExecutor& executor, QString userId,
                                                               std::vector<qint64> rowids) {
    using Rows = std::vector<typename Table::Data>;
    return executor.run([userId = std::move(userId), rowids = std::move(rowids)](SqlConnection& c) {
        constexpr size_t chunk = 500;
        QHash<qint64, typename Table::Data> found;
        for (size_t at = 0; at < rowids.size(); at += chunk) {
            SqlParams params{userId};
            QStringList marks;
            for (size_t i = at; i < std::min(rowids.size(), at + chunk); ++i) {
                marks << QStringLiteral("?");
                params.emplace_back(rowids[i]);
            }
            const QString sql = QStringLiteral("SELECT rowid, * FROM %1 WHERE user_id = ? AND deleted_at IS NULL AND "
                                               "rowid IN (%2)")
                                    .arg(Table::Schema::spec().sqlName, marks.join(QLatin1Char(',')));
            std::vector<int> idx;
            c.forEachRow(sql, params, [&](const SqlCursor& cur) {
                if (idx.empty()) idx = detail::resolveColumns(Table::Schema::spec(), cur, QString());
                Table::Data::readInto(found[cur.integerAt(0)], cur, 0, idx, QString());
            });
        }
        Rows out;
        out.reserve(size_t(found.size()));
        for (const qint64 rowid : rowids) {
            auto it = found.find(rowid);
            if (it != found.end()) out.push_back(std::move(*it));
        }
        return out;
    });
}

}  // namespace qw
