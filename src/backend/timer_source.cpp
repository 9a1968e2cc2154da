#include "backend/timer_source.h"

#include <algorithm>

namespace qw {

namespace {
class QtOneShot : public OneShotTimer {
public:
    QtOneShot() {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_onFire) {
                auto f = m_onFire;
                f();
            }
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        m_onFire = std::move(onFire);
        m_timer.start(delay);
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onFire;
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
    Timer(ManualTimerSource* src, std::shared_ptr<Entry> e) : m_src(src), m_entry(std::move(e)) {}
    ~Timer() override { m_entry->active = false; }
    void start(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        m_entry->active = true;
        m_entry->delay = delay;
        m_entry->due = m_src->m_now + delay;
        m_entry->seq = ++m_src->m_seq;
        m_entry->onFire = std::move(onFire);
    }
    void cancel() override { m_entry->active = false; }
    bool isActive() const override { return m_entry->active; }

private:
    ManualTimerSource* m_src;
    std::shared_ptr<Entry> m_entry;
};

std::unique_ptr<OneShotTimer> ManualTimerSource::create() {
    auto e = std::make_shared<Entry>();
    m_entries.push_back(e);
    return std::make_unique<Timer>(this, e);
}

void ManualTimerSource::advance(std::chrono::milliseconds by) {
    const auto target = m_now + by;
    for (;;) {
        std::shared_ptr<Entry> next;
        for (auto& e : m_entries)
            if (e->active && e->due <= target &&
                (!next || e->due < next->due || (e->due == next->due && e->seq < next->seq)))
                next = e;
        if (!next) break;
        m_now = std::max(m_now, next->due);
        next->active = false;
        auto f = next->onFire;
        if (f) f();
    }
    m_now = target;
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e.use_count() == 1; }),
        m_entries.end());
}

int ManualTimerSource::activeCount() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto& e) { return e->active && e.use_count() > 1; }));
}

std::vector<std::chrono::milliseconds> ManualTimerSource::pendingDelays() const {
    std::vector<std::chrono::milliseconds> out;
    for (const auto& e : m_entries)
        if (e->active && e.use_count() > 1) out.push_back(e->delay);
    return out;
}

}  // namespace qw
