#pragma once
// Timers behind an interface, so code that waits on a timeline can be driven
// by tests without waiting.
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qw {

// A one-shot or repeating timer. Starting it again restarts it with the new
// delay and callback. The callback may stop or restart its own timer.
class Timer {
public:
    virtual ~Timer() = default;
    // Fires once, `delay` from now.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> onFire) = 0;
    // Fires every `interval` until stopped.
    virtual void startRepeating(std::chrono::milliseconds interval, std::function<void()> onFire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> create() = 0;
    static TimerSource& real();  // QTimer based
};

// A manual clock for tests: timers fire only inside advance() and fire().
class ManualTimerSource : public TimerSource {
public:
    std::unique_ptr<Timer> create() override;
    // Moves time forward, firing due timers in order of their due time; a
    // repeating timer fires once for every interval that passes.
    void advance(std::chrono::milliseconds by);
    // Fires every active timer started with `delay` once, without moving the
    // clock; a repeating one stays active. Returns how many fired.
    int fire(std::chrono::milliseconds delay);
    std::chrono::milliseconds now() const { return now_; }
    int activeCount() const;
    // Active timers started with `delay`.
    int activeCount(std::chrono::milliseconds delay) const;
    // Delays (from their start) of the timers that are pending now, oldest timer first.
    std::vector<std::chrono::milliseconds> pendingDelays() const;
    // How many times any timer was started.
    int starts() const { return starts_; }

private:
    struct Entry;
    class ManualTimer;
    void fireEntry(const std::shared_ptr<Entry>& entry);
    std::vector<std::shared_ptr<Entry>> liveEntries() const;

    std::chrono::milliseconds now_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
    quint64 seq_ = 0;
    int starts_ = 0;
};

}  // namespace qw
