#pragma once
// Waits for a task at most a given time. The task keeps running in the
// background when the time runs out; its late result is dropped.
#include "core/errors.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace qw {

class CallGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// The end of a caller's time, shared with the requests started for it. When
// it passes, each request still out is cancelled as timed out: the request
// needs no timer of its own, and the error the caller sees names the request.
class RequestDeadline : public QObject {
    Q_OBJECT
public:
    bool hasPassed() const { return passed_; }
    void pass() {
        if (passed_) return;
        passed_ = true;
        emit reached();
    }
signals:
    void reached();

private:
    bool passed_ = false;
};

namespace detail {
template <typename T> struct TimedState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool finished = false;
    // Once the time ran out the waiter is resumed from the event loop only: never inside the
    // timer's signal, whose timer belongs to the waiter.
    bool timeUp = false;
    std::coroutine_handle<> waiter;
    CallGate gate;  // context of the resumption after the time ran out
    void wake() {
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

// Suspends withTimeout until the task ends or the time is up; resumed directly (no trip through
// the event loop) when the task ends in time.
template <typename T> struct TimedWait {
    TimedState<T>* st;
    bool await_ready() const noexcept { return st->finished; }
    void await_suspend(std::coroutine_handle<> h) noexcept { st->waiter = h; }
    void await_resume() const noexcept {}
};

template <typename T> QCoro::Task<void> runTimed(QCoro::Task<T> task, std::shared_ptr<TimedState<T>> st) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            st->value.emplace();
        } else {
            st->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        st->error = std::current_exception();
    }
    st->finished = true;
    if (!st->timeUp) st->wake();
}
}  // namespace detail

// With a `deadline`, the requests bound to it are ended first when the time
// runs out; the task's own failure (such as the request's time-out) is then
// the one raised.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout, QString what = {},
                           std::shared_ptr<RequestDeadline> deadline = {}) {
    auto st = std::make_shared<detail::TimedState<T>>();
    {
        QCoro::Task<void> runner = detail::runTimed<T>(std::move(task), st);
        Q_UNUSED(runner);  // runs on by itself when not finished yet
    }
    if (!st->finished) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &st->gate, [st, deadline] {
            st->timeUp = true;
            // The cancelled requests end the task first when it lets their error through.
            if (deadline) deadline->pass();
            QMetaObject::invokeMethod(
                &st->gate, [st] { st->wake(); }, Qt::QueuedConnection);
        });
        timer.start(timeout);
        co_await detail::TimedWait<T>{st.get()};
    }
    if (!st->finished)
        throw TimeoutException(what.isEmpty() ? QString::fromUtf8("backend call") : what, int64_t(timeout.count()));
    if (st->error) std::rethrow_exception(st->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*st->value);
}

}  // namespace qw
