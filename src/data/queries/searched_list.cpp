#include "data/queries/searched_list.h"

#include "data/queries/select_statement.h"

namespace qw {

QString searchedListUserCondition(const std::optional<SearchFilter>& search, qint64 limit) {
    // The unary plus leaves the comparison as it is but makes it unusable for an index.
    return search && limit >= kAllRowsLimit ? QStringLiteral("+user_id = ? AND deleted_at IS NULL")
                                            : QStringLiteral("user_id = ? AND deleted_at IS NULL");
}

}  // namespace qw
