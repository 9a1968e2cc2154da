#pragma once
// Statement helpers that take their parameters as plain arguments: braced
// parameter lists inside co_await expressions miscompile with GCC 12.
#include "data/sql_executor.h"

#include <utility>

namespace qw::sqlcall {

template <class... A> QCoro::Task<SqlResult> select(SqlExecutor& ex, QString sql, A&&... args) {
    return ex.select(std::move(sql), SqlParams{SqlValue(std::forward<A>(args))...});
}

template <class... A> QCoro::Task<int> execute(SqlExecutor& ex, QString sql, A&&... args) {
    return ex.execute(std::move(sql), SqlParams{SqlValue(std::forward<A>(args))...});
}

}  // namespace qw::sqlcall
