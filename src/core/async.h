#pragma once
// The async toolkit: one spelling for each coroutine idiom.
//
// GCC 12 miscompiles some co_await forms (the frame keeps a dangling or
// double-destroyed temporary). The rules, everywhere:
//
//   1. Make the task in its own statement, then await it. Never a `?:`
//      temporary or a braced list inside the co_await expression:
//          co_await (online ? pull() : Task<>{});            // wrong
//          co_await call(Json{{"id", id}});                  // wrong
//          auto task = online ? pull() : nothing();          // right
//          co_await std::move(task);
//          const Json body{{"id", id}};                      // right
//          auto sent = call(body);
//          co_await std::move(sent);
//   2. Never `co_return member_;`: copy it into a local and return that.
//          auto copy = member_;
//          co_return copy;
//
// tests/core/async_test.cpp shows each safe form.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace qw {

namespace detail {
// Logs "[Tag] failed: <text>" for a detached task that threw.
void logDetachedFailure(const QString& tag, const std::exception_ptr& error);

template <typename T>
QCoro::Task<void> runDetached(QCoro::Task<T> task, QPointer<const QObject> owner, bool owned, QString tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (!owned || owner) logDetachedFailure(tag, std::current_exception());
    }
}
}  // namespace detail

// Starts `task` with nobody awaiting its result. It belongs to `context`:
// (`tag` is the class name, bare or as its "[Tag] " prefix)
// a failure while the context lives is logged under `tag` ("[Tag] failed:
// ..."); once the context is gone its failures are expected teardown noise
// and are dropped. The task must not touch the context after a suspension
// without checking it (see LifeGuard).
template <typename T> void detach(QCoro::Task<T> task, const QObject* context, const QString& tag) {
    // The wrapper owns the task; QCoro keeps an un-awaited frame alive to its end.
    auto running = detail::runDetached(std::move(task), QPointer<const QObject>(context), context != nullptr, tag);
    Q_UNUSED(running);
}

// Clean-up on every path (return, throw, co_return): Qt's qScopeGuard
// (<QScopeGuard>), declared right after the step it undoes:
//     dao.markInFlight(id);
//     const auto release = qScopeGuard([&] { dao.releaseInFlight(id); });

// Guards an object across a suspension:
//     const LifeGuard alive(this);
//     co_await something();
//     if (!alive) co_return;   // the widget closed meanwhile
class LifeGuard {
public:
    explicit LifeGuard(const QObject* object) : object_(object) {}
    explicit operator bool() const { return !object_.isNull(); }

private:
    QPointer<const QObject> object_;
};

// Coroutines that must not overlap (a read-modify-write of one remote object
// whose answers may arrive out of order) take turns:
//     const auto turn = co_await turns_.next();
//     ... the whole read-modify-write ...
// The turn passes to the next waiter, in arrival order, when `turn` dies.
class TurnQueue {
    struct State {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    class Turn {
    public:
        explicit Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Turn(Turn&& other) noexcept = default;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn();

    private:
        std::shared_ptr<State> state_;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            if (state->busy) return false;
            state->busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiting.push_back(waiter); }
        Turn await_resume() { return Turn(state); }
    };

    Awaiter next() { return Awaiter{state_}; }
    bool busy() const { return state_->busy; }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Goes on from the event loop once the events already posted to this (the main) thread have
// run: a network request sent just before starts from one of them.
struct AfterPostedEvents {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

namespace detail {
// What one signalWithin waits on. The waiter is resumed at most once, always from the event
// loop; an emission or a time-out that comes after it was settled finds nothing to resume.
struct SignalWait {
    QTimer timer;  // also the context of every connection, so they end with the wait
    QMetaObject::Connection fired;
    QMetaObject::Connection gone;
    std::coroutine_handle<> waiter;
    bool settled = false;
    bool came = false;
    static void settle(const std::shared_ptr<SignalWait>& wait, bool came);
};

struct SignalWaitAwaiter {
    SignalWait* wait;
    bool await_ready() const noexcept { return wait->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { wait->waiter = h; }
    void await_resume() const noexcept {}
};
}  // namespace detail

namespace detail {
template <typename Sender, typename Signal>
QCoro::Task<bool> waitForSignal(Sender* sender, Signal signal, std::optional<std::chrono::milliseconds> timeout) {
    if (!sender) co_return false;
    auto wait = std::make_shared<SignalWait>();
    const std::weak_ptr<SignalWait> weak = wait;
    const auto settleAs = [weak](bool came) {
        if (const auto alive = weak.lock()) SignalWait::settle(alive, came);
    };
    wait->fired = QObject::connect(sender, signal, &wait->timer, [settleAs](auto&&...) { settleAs(true); });
    wait->gone = QObject::connect(sender, &QObject::destroyed, &wait->timer, [settleAs] { settleAs(false); });
    if (timeout) {
        QObject::connect(&wait->timer, &QTimer::timeout, &wait->timer, [settleAs] { settleAs(false); });
        wait->timer.setSingleShot(true);
        wait->timer.start(*timeout);
    }
    co_await SignalWaitAwaiter{wait.get()};
    const bool came = wait->came;
    co_return came;
}
}  // namespace detail

// Waits until `sender` emits `signal`, at most `timeout`: true when it came, false when the
// time ran out or the sender was destroyed first. Unlike qCoro(sender, signal, timeout), an
// emission that is already on its way when the time runs out cannot reach a finished waiter.
template <typename Sender, typename Signal>
QCoro::Task<bool> signalWithin(Sender* sender, Signal signal, std::chrono::milliseconds timeout) {
    return detail::waitForSignal(sender, signal, timeout);
}

// Waits until `sender` emits `signal`: true when it came, false when the sender was destroyed
// first. For senders that outlive the wait and may emit twice in a row, where qCoro(sender,
// signal) would deliver the second emission to a waiter that is gone.
template <typename Sender, typename Signal> QCoro::Task<bool> signalEmitted(Sender* sender, Signal signal) {
    return detail::waitForSignal(sender, signal, std::nullopt);
}

class TimerSource;

// Waits `delay` on `timers` (a manual source in tests). The waiter goes on from
// the event loop, after the timer's callback has returned.
QCoro::Task<void> pauseOn(TimerSource& timers, std::chrono::milliseconds delay);

}  // namespace qw
