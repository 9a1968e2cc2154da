#include "data/sql_executor.h"

namespace qw {

QCoro::Task<SqlResult> SqlExecutor::select(QString sql, SqlParams params) {
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) { return c.select(sql, params); });
}

QCoro::Task<int> SqlExecutor::execute(QString sql, SqlParams params) {
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) { return c.execute(sql, params); });
}

QCoro::Task<qint64> SqlExecutor::insert(QString sql, SqlParams params) {
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) { return c.insert(sql, params); });
}

SqlResult SqlExecutor::selectBlocking(const QString& sql, const SqlParams& params) {
    return runBlocking([&](SqlConnection& c) { return c.select(sql, params); });
}

int SqlExecutor::executeBlocking(const QString& sql, const SqlParams& params) {
    return runBlocking([&](SqlConnection& c) { return c.execute(sql, params); });
}

qint64 SqlExecutor::insertBlocking(const QString& sql, const SqlParams& params) {
    return runBlocking([&](SqlConnection& c) { return c.insert(sql, params); });
}

}  // namespace qw
