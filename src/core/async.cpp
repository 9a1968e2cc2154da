#include "core/async.h"

#include "core/detached_failure_hook.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timer.h"

#include <QCoreApplication>

namespace qw::detail {

namespace {
DetachedFailureHook& failureHook() {
    static DetachedFailureHook hook;
    return hook;
}
}  // namespace

void setDetachedFailureHook(DetachedFailureHook hook) { failureHook() = std::move(hook); }

void logDetachedFailure(const QString& tag, const std::exception_ptr& error) {
    // Both "SyncEngine" and a class's "[SyncEngine] " prefix name the same tag.
    QString prefix = tag.trimmed();
    if (!prefix.startsWith(QLatin1Char('['))) prefix = QLatin1Char('[') + prefix + QLatin1Char(']');
    debugLog(prefix + QStringLiteral(" failed: ") + errorText(error));
    // A copy: the hook may be replaced while it runs.
    if (const DetachedFailureHook hook = failureHook()) hook(tag, error);
}

}  // namespace qw::detail

namespace qw {

TurnQueue::Turn::~Turn() {
    if (!state_) return;
    if (state_->waiting.empty()) {
        state_->busy = false;
        return;
    }
    // Hand over without releasing, and resume the next waiter from the event
    // loop rather than inside this coroutine's unwinding.
    const std::coroutine_handle<> next = state_->waiting.front();
    state_->waiting.pop_front();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [next] { next.resume(); }, Qt::QueuedConnection);
    else
        next.resume();
}

void detail::SignalWait::settle(const std::shared_ptr<SignalWait>& wait, bool came) {
    if (std::exchange(wait->settled, true)) return;
    wait->came = came;
    QObject::disconnect(wait->fired);
    QObject::disconnect(wait->gone);
    wait->timer.stop();
    // Never inside the sender's emission: the waiter may go on to destroy the sender.
    QMetaObject::invokeMethod(
        &wait->timer,
        [wait] {
            if (const auto h = std::exchange(wait->waiter, {})) h.resume();
        },
        Qt::QueuedConnection);
}

void AfterPostedEvents::await_suspend(std::coroutine_handle<> h) const {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [h] { h.resume(); }, Qt::QueuedConnection);
    else
        h.resume();
}

namespace {

struct PauseState {
    std::coroutine_handle<> waiting;
    bool fired = false;
};

struct PauseAwaiter {
    std::shared_ptr<PauseState> state;
    bool await_ready() const { return state->fired; }
    void await_suspend(std::coroutine_handle<> h) { state->waiting = h; }
    void await_resume() const {}
};

}  // namespace

QCoro::Task<void> pauseOn(TimerSource& timers, std::chrono::milliseconds delay) {
    auto state = std::make_shared<PauseState>();
    std::unique_ptr<Timer> timer = timers.create();
    timer->start(delay, [state] {
        state->fired = true;
        const std::coroutine_handle<> waiting = std::exchange(state->waiting, {});
        if (!waiting) return;
        // Not inside the callback: going on would destroy the timer that runs it.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        else
            waiting.resume();
    });
    // A named awaiter: GCC 12 destroys a braced temporary inside co_await twice, which
    // dropped one reference too many and freed the state while the timer still held it.
    PauseAwaiter awaiter{state};
    co_await awaiter;
}

}  // namespace qw
