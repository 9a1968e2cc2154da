#pragma once
// One-shot timers behind an interface, so services that re-check on a
// timeline can be driven by tests without waiting.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qw {

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> onFire) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<OneShotTimer> create() = 0;
    static TimerSource& real();  // QTimer based
};

// A manual clock for tests: timers fire only inside advance().
class ManualTimerSource : public TimerSource {
public:
    std::unique_ptr<OneShotTimer> create() override;
    // Moves time forward, firing due timers in order of their due time.
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return now_; }
    int activeCount() const;
    // Delays (from their start) of the timers that are pending now.
    std::vector<std::chrono::milliseconds> pendingDelays() const;

private:
    struct Entry;
    class Timer;
    std::chrono::milliseconds now_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
    quint64 seq_ = 0;
};

}  // namespace qw
