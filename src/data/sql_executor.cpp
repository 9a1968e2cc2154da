/*
 * Turns SQL text and parameters into jobs for the database worker, each wrapping one connection
 * call in run() or runBlocking(). The former gives a task to await; the latter holds the calling
 * thread in waitBlocking() until the job's done callback fulfils the promise.
 */
#include "data/sql_executor.h"

#include "data/app_database.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>

namespace qw {

void SqlExecutor::waitBlocking(std::future<void>& finished) {
    QCoreApplication* app = QCoreApplication::instance();
    const bool eventThread = app && QThread::currentThread() == app->thread();
    while (finished.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        // Off the application's thread, or with no transaction open, the loop just waits in 1 ms
        // slices.
        if (eventThread && database().transactionOpen()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

QCoro::Task<SqlResult> SqlExecutor::select(QString sql, SqlParams params) {
    // The lambda owns the SQL and parameters, because the job may run after the caller's own have
    // gone.
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) { return c.select(sql, params); });
}

QCoro::Task<int> SqlExecutor::execute(QString sql, SqlParams params) {
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) { return c.execute(sql, params); });
}

QCoro::Task<qint64> SqlExecutor::insert(QString sql, SqlParams params) {
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) { return c.insert(sql, params); });
}

SqlResult SqlExecutor::selectBlocking(const QString& sql, const SqlParams& params) {
    // Capturing by reference is enough here: runBlocking() returns only once the job is answered.
    return runBlocking([&](SqlConnection& c) { return c.select(sql, params); });
}

int SqlExecutor::executeBlocking(const QString& sql, const SqlParams& params) {
    return runBlocking([&](SqlConnection& c) { return c.execute(sql, params); });
}

qint64 SqlExecutor::insertBlocking(const QString& sql, const SqlParams& params) {
    return runBlocking([&](SqlConnection& c) { return c.insert(sql, params); });
}

}  // namespace qw
