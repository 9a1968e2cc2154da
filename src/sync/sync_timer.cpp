/*
 * Implements SyncTimer on a QTimer: start stores the callback and arms the timer, and each timeout
 * calls that callback through fire.
 */
#include "sync/sync_timer.h"

#include <QTimer>

namespace qw {

namespace {

class QtSyncTimer : public SyncTimer {
public:
    QtSyncTimer() {
        // Capturing `this` works because the timer is a member: it ends with this object, and the
        // connection with it.
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> onTimeout) override {
        callback_ = std::move(onTimeout);
        timer_.setSingleShot(!repeating);
        timer_.start(interval);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    void fire() {
        // The callback may stop or destroy this timer; call a copy.
        auto cb = callback_;
        if (cb) cb();
    }
    QTimer timer_;
    std::function<void()> callback_;
};

}  // namespace

std::unique_ptr<SyncTimer> makeQtSyncTimer() { return std::make_unique<QtSyncTimer>(); }

}  // namespace qw
