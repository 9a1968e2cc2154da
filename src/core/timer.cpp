/*
 * Runs callbacks after a delay, either through QTimer or on a manual clock that moves only when
 * told to. On the manual clock a timer handle and its source share one Entry: the handle writes
 * starts and stops into it, and the source looks through its entries for what is due. Handles keep
 * a plain pointer to their source, so the source must outlive every later start.
 */
#include "core/timer.h"

#include <QTimer>
#include <algorithm>

namespace qw {

namespace {

class QtTimer : public Timer {
public:
    QtTimer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The callback may restart this timer and replace itself: call a copy.
            auto f = onFire_;
            if (f) f();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        begin(delay, true, std::move(onFire));
    }
    void startRepeating(std::chrono::milliseconds interval, std::function<void()> onFire) override {
        begin(interval, false, std::move(onFire));
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    void begin(std::chrono::milliseconds delay, bool singleShot, std::function<void()> onFire) {
        // QTimer::start() restarts a running timer, so a second start replaces the callback, the
        // mode and the delay together.
        onFire_ = std::move(onFire);
        timer_.setSingleShot(singleShot);
        timer_.start(delay);
    }
    QTimer timer_;
    std::function<void()> onFire_;
};

class RealSource : public TimerSource {
public:
    std::unique_ptr<Timer> create() override { return std::make_unique<QtTimer>(); }
};

}  // namespace

TimerSource& TimerSource::real() {
    // Built on first use and shared by all callers until the program ends.
    static RealSource source;
    return source;
}

struct ManualTimerSource::Entry {
    bool active = false;
    bool repeating = false;
    // Absolute time on the manual clock: 1500 ms for a 500 ms timer started at 1000 ms.
    std::chrono::milliseconds due{0};
    std::chrono::milliseconds delay{0};
    // Start order, which decides between entries due at the same time.
    quint64 seq = 0;
    std::function<void()> onFire;
};

class ManualTimerSource::ManualTimer : public Timer {
public:
    ManualTimer(ManualTimerSource* src, std::shared_ptr<Entry> e) : src_(src), entry_(std::move(e)) {}
    // A running fire() may still hold this entry, so the flag must be cleared as well for it to be
    // skipped.
    ~ManualTimer() override { entry_->active = false; }
    void start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        begin(delay, false, std::move(onFire));
    }
    void startRepeating(std::chrono::milliseconds interval, std::function<void()> onFire) override {
        begin(interval, true, std::move(onFire));
    }
    void stop() override { entry_->active = false; }
    bool isActive() const override { return entry_->active; }

private:
    void begin(std::chrono::milliseconds delay, bool repeating, std::function<void()> onFire) {
        entry_->active = true;
        entry_->repeating = repeating;
        entry_->delay = delay;
        entry_->due = src_->now_ + delay;
        entry_->seq = ++src_->seq_;
        entry_->onFire = std::move(onFire);
        ++src_->starts_;
    }
    ManualTimerSource* src_;
    std::shared_ptr<Entry> entry_;
};

std::unique_ptr<Timer> ManualTimerSource::create() {
    auto e = std::make_shared<Entry>();
    entries_.push_back(e);
    return std::make_unique<ManualTimer>(this, e);
}

// The entry's state is settled before the callback runs, so a stop or restart made inside the
// callback is not overwritten afterwards.
void ManualTimerSource::fireEntry(const std::shared_ptr<Entry>& entry) {
    if (entry->repeating) {
        // A zero interval would fire forever within one advance(): take the next millisecond.
        entry->due = now_ + std::max(entry->delay, std::chrono::milliseconds(1));
        entry->seq = ++seq_;
    } else {
        entry->active = false;
    }
    // A copy, because the callback may call start() and replace onFire while it is running.
    auto f = entry->onFire;
    if (f) f();
}

// Looks for the earliest entry afresh after each callback, so timers started by a callback also
// fire if they fall due in time. With a 30 ms repeating timer started at 0, advance(100) fires at
// 30, 60 and 90 and leaves the next one due at 120.
void ManualTimerSource::advance(std::chrono::milliseconds by) {
    const auto target = now_ + by;
    for (;;) {
        std::shared_ptr<Entry> next;
        for (auto& e : liveEntries())
            if (e->active && e->due <= target &&
                (!next || e->due < next->due || (e->due == next->due && e->seq < next->seq)))
                next = e;
        if (!next) break;
        // An entry that is already overdue must not turn the clock back.
        now_ = std::max(now_, next->due);
        fireEntry(next);
    }
    now_ = target;
    // Timers that are gone hold no more slots.
    entries_ = liveEntries();
}

// The list is taken before anything fires, so new timers that callbacks create with the same delay
// wait for another call.
int ManualTimerSource::fire(std::chrono::milliseconds delay) {
    std::vector<std::shared_ptr<Entry>> due;
    for (auto& e : liveEntries())
        if (e->active && e->delay == delay) due.push_back(e);
    int n = 0;
    for (auto& e : due) {
        // An earlier callback may have stopped or restarted this one.
        if (!e->active || e->delay != delay) continue;
        fireEntry(e);
        ++n;
    }
    return n;
}

// entries_ holds one reference and the handle another, so a count of 1 means that the handle is
// gone.
std::vector<std::shared_ptr<ManualTimerSource::Entry>> ManualTimerSource::liveEntries() const {
    std::vector<std::shared_ptr<Entry>> out;
    for (const auto& e : entries_)
        if (e.use_count() > 1) out.push_back(e);
    return out;
}

int ManualTimerSource::activeCount() const {
    const auto live = liveEntries();
    return int(std::count_if(live.begin(), live.end(), [](const auto& e) { return e->active; }));
}

int ManualTimerSource::activeCount(std::chrono::milliseconds delay) const {
    const auto live = liveEntries();
    return int(
        std::count_if(live.begin(), live.end(), [delay](const auto& e) { return e->active && e->delay == delay; }));
}

// The order is that of creation: restarting a timer does not move its entry.
std::vector<std::chrono::milliseconds> ManualTimerSource::pendingDelays() const {
    std::vector<std::chrono::milliseconds> out;
    for (const auto& e : liveEntries())
        if (e->active) out.push_back(e->delay);
    return out;
}

}  // namespace qw
