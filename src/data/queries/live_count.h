#pragma once
// The live row count of a list's query: the same conditions as its rows, no order, no limit.
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "search/search_index.h"

namespace qw {

// COUNT(*) of `statement` over `table`, live; a missing result counts 0. With `index`, its
// noted rows are folded first (a search reads the index).
ListStream<qint64> liveCount(AppDatabase& db, SelectStatement statement, const SearchIndexSpec* index = nullptr);

// The rows of `statement` over its table, live; with `index`, its noted rows are folded first
// in the same database job (a search reads the index).
template <class Table>
ListStream<typename Table::Data> liveRows(AppDatabase& db, const SelectStatement& statement,
                                          const SearchIndexSpec* index = nullptr) {
    return liveList<typename Table::Data>(
        db, {statement.table}, [sql = statement.sql(), params = statement.params(), index](SqlConnection& c) {
            if (index) refreshSearchIndex(c.handle(), *index);
            return Table::query(c, sql, params);
        });
}

}  // namespace qw
