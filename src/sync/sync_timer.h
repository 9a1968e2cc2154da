#pragma once
// Timers the engine's rules depend on, injectable so tests drive time.
#include <chrono>
#include <functional>
#include <memory>

namespace qw {

class SyncTimer {
public:
    virtual ~SyncTimer() = default;
    // Restarts the timer; a repeating timer fires every interval until stopped.
    virtual void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};
using SyncTimerFactory = std::function<std::unique_ptr<SyncTimer>()>;

// QTimer-based default.
std::unique_ptr<SyncTimer> makeQtSyncTimer();

}  // namespace qw
