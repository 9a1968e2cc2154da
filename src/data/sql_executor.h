#pragma once
#include "data/database_worker.h"
#include "data/sql_connection.h"
#include "data/sql_result.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <future>
#include <optional>
#include <type_traits>

#include <QCoroTask>

namespace qw {

class AppDatabase;

// Sends work to the database worker. AppDatabase is the executor outside any
// transaction; a Transaction is the executor inside one. All work given here
// runs on the worker thread, with the connection, in the order it was sent.
class SqlExecutor {
public:
    virtual ~SqlExecutor() = default;

    // Runs fn(SqlConnection&) on the worker; the awaiting coroutine resumes on
    // the thread of the database object with the result, or the error rethrown.
    template <class F> auto run(F fn) -> QCoro::Task<std::invoke_result_t<F&, SqlConnection&>>;

    // The same, waiting on this thread (tests, tools). Never call it from the
    // worker, nor from inside a transaction body with the database as executor.
    template <class F> auto runBlocking(F fn) -> std::invoke_result_t<F&, SqlConnection&>;

    QCoro::Task<SqlResult> select(QString sql, SqlParams params = {});
    QCoro::Task<int> execute(QString sql, SqlParams params = {});
    QCoro::Task<qint64> insert(QString sql, SqlParams params = {});

    SqlResult selectBlocking(const QString& sql, const SqlParams& params = {});
    int executeBlocking(const QString& sql, const SqlParams& params = {});
    qint64 insertBlocking(const QString& sql, const SqlParams& params = {});

    virtual AppDatabase& database() = 0;

protected:
    virtual void post(DatabaseWorker::Job job) = 0;
    // Waits for a blocking call. While a transaction driven from this thread holds the
    // worker, the call queues behind it and the transaction's next statement needs this
    // thread's events: they are processed meanwhile instead of waiting for each other.
    void waitBlocking(std::future<void>& finished);
    // Called on the worker once a call is answered: the waiting coroutine is
    // resumed on the database's thread (at the latest when the database closes).
    static void resumeOnDatabaseThread(AppDatabase& db, std::coroutine_handle<> waiting);

    template <class R> struct CallState {
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        std::exception_ptr error;
    };

    template <class R, class F> struct Awaiter {
        Awaiter(SqlExecutor* executor_, F fn_, DatabaseWorker::Job base_ = {})
            : executor(executor_), fn(std::move(fn_)), base(std::move(base_)) {}
        SqlExecutor* executor;
        F fn;
        DatabaseWorker::Job base;  // carries the transaction flags
        std::shared_ptr<CallState<R>> state = std::make_shared<CallState<R>>();

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            AppDatabase* db = &executor->database();
            DatabaseWorker::Job job = std::move(base);
            job.work = [st = state, fn = std::move(fn)](SqlConnection& c) mutable {
                if constexpr (std::is_void_v<R>) {
                    fn(c);
                    st->value = true;
                } else {
                    st->value.emplace(fn(c));
                }
            };
            job.done = [st = state, h, db](std::exception_ptr e) {
                st->error = e;
                resumeOnDatabaseThread(*db, h);
            };
            executor->post(std::move(job));
        }
        R await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<R>) return std::move(*state->value);
        }
    };
};

template <class F> auto SqlExecutor::run(F fn) -> QCoro::Task<std::invoke_result_t<F&, SqlConnection&>> {
    using R = std::invoke_result_t<F&, SqlConnection&>;
    // The awaiter is named: GCC 12 destroys temporaries of a co_await expression twice.
    // It is awaited as an rvalue: GCC 12 copies an awaiter co_awaited as an lvalue, and
    // with it everything fn holds (a batch write's rows).
    Awaiter<R, F> awaiter(this, std::move(fn));
    co_return co_await std::move(awaiter);
}

template <class F> auto SqlExecutor::runBlocking(F fn) -> std::invoke_result_t<F&, SqlConnection&> {
    using R = std::invoke_result_t<F&, SqlConnection&>;
    auto state = std::make_shared<CallState<R>>();
    auto finished = std::make_shared<std::promise<void>>();
    auto future = finished->get_future();
    DatabaseWorker::Job job;
    job.work = [state, fn = std::move(fn)](SqlConnection& c) mutable {
        if constexpr (std::is_void_v<R>) {
            fn(c);
            state->value = true;
        } else {
            state->value.emplace(fn(c));
        }
    };
    job.done = [state, finished](std::exception_ptr e) {
        state->error = e;
        finished->set_value();
    };
    post(std::move(job));
    waitBlocking(future);
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<R>) return std::move(*state->value);
}

}  // namespace qw
