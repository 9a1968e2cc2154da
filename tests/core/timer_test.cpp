// Timers: the test clock's ordering, repeats and callbacks that change
// timers, and the QTimer-backed source they stand in for.
#include "core/timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/wait_until.h"

using namespace qw;
using namespace std::chrono_literals;

namespace {

struct Start {
    std::string name;
    // For a repeating timer this is both the first delay and the interval.
    std::chrono::milliseconds delay;
    bool repeating;
};

// Starts named timers at time zero; each firing is logged as "name@ms".
struct Bench {
    explicit Bench(const std::vector<Start>& starts) {
        for (const Start& s : starts) {
            // Names within one bench must differ, because a second timer under the same name would
            // replace and destroy the first.
            auto& t = timers[s.name];
            t = source.create();
            // The name is copied into the callback because the list of starts may be a temporary
            // that is gone when the timer fires. Capturing this means a bench must stay where it
            // was built.
            auto log = [this, name = s.name] { fired.push_back(name + "@" + std::to_string(source.now().count())); };
            if (s.repeating)
                t->startRepeating(s.delay, log);
            else
                t->start(s.delay, log);
        }
    }
    // Declared before the timers so that it is destroyed after them; no timer outlives the source
    // that created it.
    ManualTimerSource source;
    std::map<std::string, std::unique_ptr<Timer>> timers;
    std::vector<std::string> fired;
};

// During a callback the clock shows the due time, not the end of the step: one 130ms step still
// logs "c@40" and "b@50".
TEST(ManualTimerSourceTest, AdvanceFiresDueTimersInTimeOrderWhateverTheSteps) {
    const std::vector<Start> starts = {{"a", 100ms, false}, {"b", 50ms, false}, {"c", 40ms, true}};
    const std::vector<std::string> expected = {"c@40", "b@50", "c@80", "a@100", "c@120"};
    // Each plan adds up to 130ms, so the log may not depend on how the time was divided.
    const std::vector<std::vector<std::chrono::milliseconds>> stepPlans = {
        {130ms},
        {39ms, 1ms, 90ms},
        {50ms, 50ms, 30ms},
        {10ms, 10ms, 10ms, 10ms, 10ms, 10ms, 10ms, 10ms, 10ms, 10ms, 10ms, 10ms, 10ms}};
    for (const auto& steps : stepPlans) {
        Bench bench(starts);
        for (auto step : steps) bench.source.advance(step);
        EXPECT_EQ(bench.fired, expected) << steps.size() << " steps";
        EXPECT_EQ(bench.source.now(), 130ms);
        EXPECT_FALSE(bench.timers["a"]->isActive());
        EXPECT_TRUE(bench.timers["c"]->isActive());
        EXPECT_EQ(bench.source.activeCount(), 1);
    }
}

// A repeat counts as started again at each tick. "x" was started at 0 but re-armed at 10, after
// "z" and "y", so at 20 it comes last.
TEST(ManualTimerSourceTest, TimersDueAtTheSameTimeFireInTheOrderTheyWereStarted) {
    Bench bench({{"z", 20ms, false}, {"y", 20ms, false}, {"x", 10ms, true}});
    bench.source.advance(20ms);
    EXPECT_EQ(bench.fired, (std::vector<std::string>{"x@10", "z@20", "y@20", "x@20"}));
}

TEST(ManualTimerSourceTest, CallbacksMayStopRestartOrDropTimers) {
    ManualTimerSource source;
    std::vector<std::string> fired;
    auto stamp = [&](const char* name) {
        fired.push_back(name + std::string("@") + std::to_string(source.now().count()));
    };

    // "again" restarts itself with a longer delay, "twice" stops itself on its
    // second tick, "killer" stops "victim" and destroys "gone" due at the same time.
    auto again = source.create();
    auto twice = source.create();
    auto killer = source.create();
    auto victim = source.create();
    auto gone = source.create();
    int againRuns = 0;
    // A named std::function lets the callback pass itself to start. The delays grow from 10 to 20
    // to 30ms, which puts the runs at 10, 30 and 60.
    std::function<void()> onAgain = [&] {
        stamp("again");
        if (++againRuns < 3) again->start(std::chrono::milliseconds(10 * (againRuns + 1)), onAgain);
    };
    again->start(10ms, onAgain);
    int twiceRuns = 0;
    twice->startRepeating(25ms, [&] {
        stamp("twice");
        if (++twiceRuns == 2) twice->stop();
    });
    // Started before "victim" and "gone", so it runs first of the three at 40ms. The source must
    // then cope with one timer stopped and another destroyed in the middle of advance.
    killer->start(40ms, [&] {
        stamp("killer");
        victim->stop();
        gone.reset();
    });
    victim->start(40ms, [&] { stamp("victim"); });
    gone->start(40ms, [&] { stamp("gone"); });

    EXPECT_EQ(source.activeCount(), 5);
    source.advance(200ms);
    EXPECT_EQ(fired,
              (std::vector<std::string>{"again@10", "twice@25", "again@30", "killer@40", "twice@50", "again@60"}));
    EXPECT_EQ(source.activeCount(), 0);
    EXPECT_TRUE(source.pendingDelays().empty());
    // Five first starts plus two restarts of "again"; the ticks of a repeating timer do not count.
    EXPECT_EQ(source.starts(), 7);
}

// fire picks timers by the delay they were started with, so the log shows time 0. Stopped and
// destroyed timers with that delay are neither counted nor run.
TEST(ManualTimerSourceTest, FireRunsTheTimersOfOneDelayWithoutMovingTheClock) {
    Bench bench({{"one", 3s, false}, {"rep", 3s, true}, {"other", 5s, false}, {"stopped", 3s, false}});
    bench.timers["stopped"]->stop();
    bench.timers["dropped"] = bench.source.create();
    bench.timers["dropped"]->start(3s, [] { FAIL() << "a destroyed timer fired"; });
    bench.timers.erase("dropped");

    EXPECT_EQ(bench.source.activeCount(3s), 2);
    EXPECT_EQ(bench.source.fire(3s), 2);
    EXPECT_EQ(bench.fired, (std::vector<std::string>{"one@0", "rep@0"}));
    EXPECT_EQ(bench.source.now(), 0ms);
    EXPECT_EQ(bench.source.activeCount(3s), 1) << "the repeating one stays";
    // The delay must match exactly: 4s does not also run the timer waiting for 3s.
    EXPECT_EQ(bench.source.fire(4s), 0);
    EXPECT_EQ(bench.source.pendingDelays(), (std::vector<std::chrono::milliseconds>{3s, 5s}));

    // The repeating timer's next tick counts from the forced one.
    bench.source.advance(3s);
    EXPECT_EQ(bench.fired.back(), "rep@3000");
}

// The result counts callbacks that ran, not timers that matched. Both match 1s, but the first
// stops the second before its turn, so fire returns 1.
TEST(ManualTimerSourceTest, FireSkipsATimerAnEarlierCallbackStopped) {
    ManualTimerSource source;
    auto first = source.create();
    auto second = source.create();
    int secondRuns = 0;
    first->start(1s, [&] { second->stop(); });
    second->start(1s, [&] { ++secondRuns; });
    EXPECT_EQ(source.fire(1s), 1);
    EXPECT_EQ(secondRuns, 0);
}

// Ticks land on both ends of the step, so 3ms gives four. Moving on by a millisecond after each
// tick is what lets advance finish with a zero interval.
TEST(ManualTimerSourceTest, AZeroIntervalRepeatTicksOncePerMillisecond) {
    Bench bench({{"zero", 0ms, true}});
    bench.source.advance(3ms);
    EXPECT_EQ(bench.fired, (std::vector<std::string>{"zero@0", "zero@1", "zero@2", "zero@3"}));
}

TEST(RealTimerSourceTest, OneShotRepeatingAndStop) {
    TimerSource& source = TimerSource::real();
    auto once = source.create();
    auto repeat = source.create();
    EXPECT_FALSE(once->isActive());

    int onceRuns = 0;
    int repeatRuns = 0;
    once->start(1ms, [&] { ++onceRuns; });
    repeat->startRepeating(1ms, [&] {
        if (++repeatRuns == 3) repeat->stop();
    });
    // QTimer needs the event loop to fire, so both timers are still active here however short
    // their delay.
    EXPECT_TRUE(once->isActive());
    EXPECT_TRUE(repeat->isActive());
    ASSERT_TRUE(test::waitUntil([&] { return repeatRuns == 3 && onceRuns == 1; }));
    EXPECT_FALSE(once->isActive());
    EXPECT_FALSE(repeat->isActive());

    // A stopped timer stays silent; a restarted one takes its new callback.
    once->start(1ms, [&] { onceRuns += 10; });
    once->stop();
    auto marker = source.create();
    bool markerFired = false;
    // The marker is due later than the stopped 1ms timer would have been. Had that one still
    // fired, onceRuns would be 11 by the time the marker runs.
    marker->start(5ms, [&] { markerFired = true; });
    ASSERT_TRUE(test::waitUntil([&] { return markerFired; }));
    EXPECT_EQ(onceRuns, 1);
    EXPECT_EQ(repeatRuns, 3);
}

TEST(RealTimerSourceTest, ACallbackMayRestartItsOwnTimer) {
    auto timer = TimerSource::real().create();
    std::vector<int> runs;
    // The size is read before the push, so the runs record 0, 1 and 2. The third run does not
    // restart the timer, which is why the wait can also ask for it to be inactive.
    std::function<void()> next = [&] {
        runs.push_back(int(runs.size()));
        if (runs.size() < 3) timer->start(1ms, next);
    };
    timer->start(1ms, next);
    ASSERT_TRUE(test::waitUntil([&] { return runs.size() == 3 && !timer->isActive(); }));
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
}

}  // namespace
