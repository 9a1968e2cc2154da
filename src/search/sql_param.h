#pragma once
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace qw {

// One value bound to a "?" placeholder. Every value that reaches SQL travels
// this way; only identifiers from our own fixed lists are ever spliced in.
using SqlParam = std::variant<std::nullptr_t, std::int64_t, double, QString>;

// Binds params to consecutive placeholders starting at firstIndex.
// Returns the first non-OK SQLite result code, or SQLITE_OK.
int bindSqlParams(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, int firstIndex = 1);

}  // namespace qw
