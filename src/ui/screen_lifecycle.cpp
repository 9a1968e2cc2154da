/*
 * Ties callbacks, timers, connections and owned objects to one open-to-closed span. open() and
 * release() set flags in a shared state that the whileOpen() wrappers hold too, so a late callback
 * can check them even after this object is gone. Closing is final: open() does nothing after
 * release().
 */
#include "ui/screen_lifecycle.h"

#include "core/log.h"
#include "core/translations.h"
#include "ui/motion_settings.h"
#include "ui/theme_service.h"

#include <QWidget>
#include <exception>

namespace qw {

namespace {
// A release never throws to its caller: each step's failure is logged and the next step runs.
void runSafely(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[ScreenLifecycle] release step failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(QStringLiteral("[ScreenLifecycle] release step failed"));
    }
}
}  // namespace

// The owner is not stored or made the parent here; attach() makes that link. A null `timers`
// selects the real source.
ScreenLifecycle::ScreenLifecycle(QWidget*, Steps steps, TimerSource* timers)
    : steps_(std::move(steps)), timers_(timers ? timers : &TimerSource::real()) {}

ScreenLifecycle::~ScreenLifecycle() { release(); }

ScreenLifecycle* ScreenLifecycle::attach(QWidget* owner, Steps steps, TimerSource* timers) {
    auto* lifecycle = new ScreenLifecycle(owner, std::move(steps), timers);
    // `destroyed` comes before the owner's children are deleted. Joining them as the last child then
    // makes the lifecycle go after every one of them, so none finds it already freed.
    if (owner) {
        // With a null owner this link is not made, and the caller has to delete the lifecycle.
        QObject::connect(owner, &QObject::destroyed, lifecycle, [lifecycle, owner] { lifecycle->setParent(owner); });
    }
    return lifecycle;
}

void ScreenLifecycle::open() {
    if (opened_ || state_->closed) return;
    // The flags are set before any step runs, because runDependencies() and whileOpen() callbacks
    // do nothing while they are false.
    opened_ = true;
    state_->opened = true;
    track(connect(&Translations::instance(), &Translations::languageChanged, this,
                  [this] { runDependencies(Change::Language); }));
    track(connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { runDependencies(Change::Theme); }));
    track(connect(&MotionSettings::instance(), &MotionSettings::reducedChanged, this,
                  [this] { runDependencies(Change::ReducedMotion); }));
    if (steps_.open) steps_.open();
    // If the open step released the lifecycle, this call returns without running the dependencies
    // step.
    runDependencies(Change::Opened);
}

void ScreenLifecycle::runDependencies(Change why) {
    if (!isOpen()) return;
    ++dependencyRuns_;
    if (steps_.dependencies) steps_.dependencies(why);
}

void ScreenLifecycle::afterFirstFrame(std::function<void()> fn) {
    // The open check happens when the queued call is delivered, so `fn` may be queued before
    // open(), but is dropped if the lifecycle is not open by then.
    QMetaObject::invokeMethod(this, whileOpen(std::move(fn)), Qt::QueuedConnection);
}

// The reference stays valid as more timers are added, since the vector holds pointers, but ends
// when release() clears them. After release the caller gets a timer that was not started.
Timer& ScreenLifecycle::startTimer(std::chrono::milliseconds delay, std::function<void()> fn, bool repeating) {
    ownTimers_.push_back(timers_->create());
    Timer& timer = *ownTimers_.back();
    if (state_->closed) return timer;
    if (repeating)
        timer.startRepeating(delay, whileOpen(std::move(fn)));
    else
        timer.start(delay, whileOpen(std::move(fn)));
    return timer;
}

void ScreenLifecycle::track(QMetaObject::Connection connection) {
    if (state_->closed) {
        QObject::disconnect(connection);
        return;
    }
    connections_.append(connection);
}

void ScreenLifecycle::release() {
    if (state_->closed) return;
    // Set first, so a step that calls release() again returns at once and wrapped callbacks stop
    // running.
    state_->closed = true;
    // std::exchange empties the member before the loop, so a step that registers another one does
    // not alter the list being walked.
    for (const auto& capture : std::exchange(captures_, {})) runSafely(capture);
    for (const auto& connection : std::exchange(connections_, {})) QObject::disconnect(connection);
    for (auto& timer : ownTimers_) timer->stop();
    ownTimers_.clear();
    for (const auto& step : std::exchange(ownReleases_, {})) runSafely(step);
    // An object that was already deleted elsewhere has a null QPointer, and deleting null does
    // nothing.
    for (const auto& object : std::exchange(ownedObjects_, {})) delete object.data();
    for (const auto& mixin : std::exchange(mixins_, {})) runSafely(mixin);
    emit released();
}

}  // namespace qw
