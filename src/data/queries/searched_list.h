#pragma once
// The condition on the user's live rows that opens the statement of a list
// whose search narrows its rows through the search index.
#include "search/search_filter_builder.h"

#include <QString>
#include <optional>

namespace qw {

// "user_id = ? AND deleted_at IS NULL", the user id bound by the caller. A
// search that wants every match (`limit` of kAllRowsLimit) reads its rows off
// the search index and sorts them: the walk over all the user's rows in list
// order through the user's index only pays when a page ends it early, so the
// condition then keeps that index out of the plan. Same rows, same order.
QString searchedListUserCondition(const std::optional<SearchFilter>& search, qint64 limit);

}  // namespace qw
