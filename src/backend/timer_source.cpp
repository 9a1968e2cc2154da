#include "backend/timer_source.h"

#include <algorithm>

namespace qw {

namespace {
class QtOneShot : public OneShotTimer {
public:
    QtOneShot() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onFire_) {
                auto f = onFire_;
                f();
            }
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        onFire_ = std::move(onFire);
        timer_.start(delay);
    }
    void cancel() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onFire_;
};

class RealSource : public TimerSource {
public:
    std::unique_ptr<OneShotTimer> create() override { return std::make_unique<QtOneShot>(); }
};
}  // namespace

TimerSource& TimerSource::real() {
    static RealSource source;
    return source;
}

struct ManualTimerSource::Entry {
    bool active = false;
    std::chrono::milliseconds due{0};
    std::chrono::milliseconds delay{0};
    quint64 seq = 0;
    std::function<void()> onFire;
};

class ManualTimerSource::Timer : public OneShotTimer {
public:
    Timer(ManualTimerSource* src, std::shared_ptr<Entry> e) : src_(src), entry_(std::move(e)) {}
    ~Timer() override { entry_->active = false; }
    void start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        entry_->active = true;
        entry_->delay = delay;
        entry_->due = src_->now_ + delay;
        entry_->seq = ++src_->seq_;
        entry_->onFire = std::move(onFire);
    }
    void cancel() override { entry_->active = false; }
    bool isActive() const override { return entry_->active; }

private:
    ManualTimerSource* src_;
    std::shared_ptr<Entry> entry_;
};

std::unique_ptr<OneShotTimer> ManualTimerSource::create() {
    auto e = std::make_shared<Entry>();
    entries_.push_back(e);
    return std::make_unique<Timer>(this, e);
}

void ManualTimerSource::advance(std::chrono::milliseconds by) {
    const auto target = now_ + by;
    for (;;) {
        std::shared_ptr<Entry> next;
        for (auto& e : entries_)
            if (e->active && e->due <= target &&
                (!next || e->due < next->due || (e->due == next->due && e->seq < next->seq)))
                next = e;
        if (!next) break;
        now_ = std::max(now_, next->due);
        next->active = false;
        auto f = next->onFire;
        if (f) f();
    }
    now_ = target;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e.use_count() == 1; }),
                   entries_.end());
}

int ManualTimerSource::activeCount() const {
    return int(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->active && e.use_count() > 1; }));
}

std::vector<std::chrono::milliseconds> ManualTimerSource::pendingDelays() const {
    std::vector<std::chrono::milliseconds> out;
    for (const auto& e : entries_)
        if (e->active && e.use_count() > 1) out.push_back(e->delay);
    return out;
}

}  // namespace qw
