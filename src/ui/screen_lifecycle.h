#pragma once
// The one way a screen or stateful component lives: it opens once, re-reads what it depends on
// when the language, theme or reduced-motion setting changes, and is released once. Screens
// that follow their enclosing route (the record guards) subscribe to its router themselves;
// screens the router rebuilds are built anew rather than reconfigured. Deferred work (after the first frame, timers,
// load completions) goes through it, so nothing of it runs once the owner has closed.
//
// Release order: captures that read the owner's inputs, then the owner's own resources
// (subscriptions dropped, timers cancelled, objects it created deleted; handed-in ones are only
// unsubscribed), then the parts mixed into the owner (guards). The owner calls release() when
// it leaves for good; the destructor releases as a last resort, so declare the lifecycle after
// the members its captures read.
//
// A screen usually takes one through attach() and calls release() in its own destructor: the
// lifecycle then outlives the screen's children, so a child torn down after the release (a
// field giving up focus, a list dropping its rows) still finds it and hears "closed".
#include "core/timer.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace qw {

class ScreenLifecycle : public QObject {
    Q_OBJECT
public:
    // Why the dependencies step runs.
    enum class Change { Opened, Language, Theme, ReducedMotion };

    struct Steps {
        std::function<void()> open;
        std::function<void(Change)> dependencies;
    };

    // The lifecycle of `owner`; `timers` drives timers (the real clock by default).
    explicit ScreenLifecycle(QWidget* owner, Steps steps, TimerSource* timers = nullptr);
    ~ScreenLifecycle() override;
    // A lifecycle deleted when the owner's QObject part goes, after the owner's children. The
    // owner releases it in its destructor (its captures read the owner's members).
    static ScreenLifecycle* attach(QWidget* owner, Steps steps = {}, TimerSource* timers = nullptr);

    // Runs the open step, then the dependencies step; once only, never after release.
    void open();
    void release();

    bool isOpen() const { return opened_ && !state_->closed; }
    bool isClosed() const { return state_->closed; }
    // How often the dependencies step ran.
    int dependencyRuns() const { return dependencyRuns_; }

    // Runs `fn` once the current frame is done, unless the owner closed meanwhile.
    void afterFirstFrame(std::function<void()> fn);
    // A single-shot or repeating timer, cancelled at release; its callback skips a closed owner.
    Timer& startTimer(std::chrono::milliseconds delay, std::function<void()> fn, bool repeating = false);
    // Wraps a load completion: it runs `fn` only while the owner is open. The wrapper stays
    // safe to call after the lifecycle itself is gone.
    template <class F> auto whileOpen(F fn) const {
        return [state = state_, fn = std::move(fn)](auto&&... args) {
            if (!state->opened || state->closed) return;
            fn(std::forward<decltype(args)>(args)...);
        };
    }
    // For coroutines: true while the owner is open.
    std::function<bool()> openCheck() const {
        return [state = state_] { return state->opened && !state->closed; };
    }
    // Keeps a connection the owner made; dropped at release.
    void track(QMetaObject::Connection connection);
    // Connects a signal of a handed-in or shared object to the owner's reaction; the connection
    // is dropped at release, so a closed owner hears nothing (the sender survives).
    template <class Sender, class Signal, class F> void listen(Sender* sender, Signal signal, F fn) {
        track(QObject::connect(sender, signal, this, std::move(fn)));
    }
    // An object the owner made for itself: deleted at release.
    template <class T> T* own(T* created) {
        ownedObjects_.append(QPointer<QObject>(created));
        return created;
    }
    // `given` when the parent handed one in, else `make()` owned by this lifecycle.
    template <class T, class Make> T* givenOrOwn(T* given, Make make) { return given ? given : own(make()); }
    // Extra release work of the owner's own resources (after timers and connections).
    void onRelease(std::function<void()> fn) { ownReleases_.push_back(std::move(fn)); }
    // Reads the owner's inputs before any of them goes (the form memory capture).
    void captureOnRelease(std::function<void()> fn) { captures_.push_back(std::move(fn)); }
    // Release of a part mixed into the owner (a record guard); runs last.
    void mixinOnRelease(std::function<void()> fn) { mixins_.push_back(std::move(fn)); }

signals:
    void released();

private:
    struct Shared {
        bool opened = false;
        bool closed = false;
    };
    void runDependencies(Change why);

    Steps steps_;
    TimerSource* timers_;
    std::shared_ptr<Shared> state_ = std::make_shared<Shared>();
    bool opened_ = false;
    int dependencyRuns_ = 0;
    std::vector<std::unique_ptr<Timer>> ownTimers_;
    QList<QMetaObject::Connection> connections_;
    QList<QPointer<QObject>> ownedObjects_;
    std::vector<std::function<void()>> ownReleases_;
    std::vector<std::function<void()>> captures_;
    std::vector<std::function<void()>> mixins_;
};

}  // namespace qw
