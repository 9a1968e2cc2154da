#pragma once
// Waits for a task at most a given time. The task keeps running in the
// background when the time runs out; its late result is dropped.
#include "core/errors.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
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
    CallGate gate;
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
    emit st->gate.opened();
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
        CallGate* gate = &st->gate;
        QObject::connect(&timer, &QTimer::timeout, gate, [st, deadline] {
            if (!deadline) {
                emit st->gate.opened();
                return;
            }
            deadline->pass();
            // The cancelled requests end the task first when it lets their error through.
            QMetaObject::invokeMethod(
                &st->gate,
                [st] {
                    if (!st->finished) emit st->gate.opened();
                },
                Qt::QueuedConnection);
        });
        timer.start(timeout);
        co_await qCoro(gate, &CallGate::opened);
    }
    if (!st->finished)
        throw TimeoutException(what.isEmpty() ? QString::fromUtf8("backend call") : what, int64_t(timeout.count()));
    if (st->error) std::rethrow_exception(st->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*st->value);
}

}  // namespace qw
