#pragma once
// Binds the params of a search filter to a raw statement, for the search tests
// that run the filter SQL on a bare SQLite connection.
#include "search/sql_param.h"

#include <sqlite3.h>

#include <vector>

namespace qw::test {

// Returns the first non-OK SQLite result code, or SQLITE_OK.
inline int bindSqlParams(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, int firstIndex = 1) {
    int index = firstIndex;
    for (const SqlParam& p : params) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(p)) {
            rc = sqlite3_bind_null(stmt, index);
        } else if (const auto* i = std::get_if<std::int64_t>(&p)) {
            rc = sqlite3_bind_int64(stmt, index, *i);
        } else if (const auto* d = std::get_if<double>(&p)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else {
            const QString& s = std::get<QString>(p);
            rc = sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return rc;
        ++index;
    }
    return SQLITE_OK;
}

}  // namespace qw::test
