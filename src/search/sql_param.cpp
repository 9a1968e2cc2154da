/*
 * Binds the values in order to consecutive placeholders and stops at the first SQLite error,
 * leaving the later ones untouched.
 */
#include "search/sql_param.h"

#include <sqlite3.h>

namespace qw {

int bindSqlParams(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, int firstIndex) {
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
            // The length is in bytes, so 3 code units pass 6. SQLITE_TRANSIENT has SQLite copy the
            // text, so params need not outlive the call.
            rc = sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return rc;
        ++index;
    }
    return SQLITE_OK;
}

}  // namespace qw
