#include "core/async.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/json.h"
#include "core/log.h"
#include "support/await_task.h"
#include "support/wait_until.h"

using namespace qw;

namespace {

// Collects log lines for the test's life.
struct LogLines {
    LogLines() {
        log::setSink([this](const QString& line) { lines_ << line; });
    }
    const QStringList& lines() const { return lines_; }
    ~LogLines() { log::setSink({}); }
    QStringList lines_;
};

QCoro::Task<void> sleep(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

QCoro::Task<int> failAfter(int ms) {
    co_await sleep(ms);
    throw std::runtime_error("boom");
}

QCoro::Task<int> valueAfter(int ms, int value) {
    co_await sleep(ms);
    co_return value;
}

}  // namespace

TEST(Detach, FailureIsLoggedWithTheTagWhileTheOwnerLives) {
    const LogLines log;
    QObject owner;
    int expected = 0;
    for (const QString& tag : {QStringLiteral("AppRoot"), QStringLiteral("[AppRoot] ")}) {
        detach(failAfter(1), &owner, tag);
        ++expected;
        ASSERT_TRUE(test::waitUntil([&] { return log.lines().size() == expected; }));
        EXPECT_EQ(log.lines().last(), QStringLiteral("[AppRoot] failed: boom"));
    }
}

TEST(Detach, TaskRunsToItsEndWithoutAnAwaiter) {
    const LogLines log;
    QObject owner;
    bool finished = false;
    auto task = [&finished]() -> QCoro::Task<void> {
        co_await sleep(1);
        finished = true;
    };
    detach(task(), &owner, QStringLiteral("Test"));
    EXPECT_FALSE(finished);  // suspended: detach did not block
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(Detach, FailureAfterTheOwnerIsGoneIsDropped) {
    const LogLines log;
    auto owner = std::make_unique<QObject>();
    bool failed = false;
    auto task = [&failed]() -> QCoro::Task<void> {
        co_await sleep(5);
        failed = true;
        throw std::runtime_error("teardown");
    };
    detach(task(), owner.get(), QStringLiteral("Screen"));
    owner.reset();
    ASSERT_TRUE(test::waitUntil([&] { return failed; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(LifeGuard, TellsWhetherTheObjectSurvivedTheSuspension) {
    for (const bool closeMeanwhile : {false, true}) {
        auto* widget = new QObject;
        bool sawAlive = false;
        // Resumed only once the widget's fate is settled: no race between two timers.
        QTimer resume;
        resume.setSingleShot(true);
        resume.start(std::chrono::minutes(1));
        auto body = [&]() -> QCoro::Task<void> {
            const LifeGuard alive(widget);
            co_await qCoro(&resume).waitForTimeout();
            sawAlive = bool(alive);
        };
        QCoro::Task<void> suspended = body();
        if (closeMeanwhile) {
            widget->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        resume.start(0);
        test::await(std::move(suspended));
        EXPECT_EQ(sawAlive, !closeMeanwhile);
        if (!closeMeanwhile) delete widget;
    }
}

// The forms the header prescribes for GCC 12 give the right values on each branch.
class SafeAwaitForms : public ::testing::Test {
protected:
    QCoro::Task<int> pick(bool first) {
        auto task = first ? valueAfter(1, 10) : valueAfter(1, 20);  // own statement, not inside co_await
        co_return co_await std::move(task);
    }
    QCoro::Task<std::string> echoName(Json body) {
        co_await sleep(1);
        co_return body.at("name").get<std::string>();
    }
    QCoro::Task<std::string> braced() {
        const Json body{{"name", "Ada"}, {"n", 2}};  // the braced list lives outside the co_await
        auto task = echoName(body);
        co_return co_await std::move(task);
    }
    QCoro::Task<QString> memberAfterSuspension() {
        co_await sleep(1);
        auto copy = label_;  // never `co_return label_;`
        co_return copy;
    }
    QString label_ = QStringLiteral("kept");
};

TEST_F(SafeAwaitForms, ConditionalTaskBracedBodyAndMemberCopy) {
    EXPECT_EQ(test::await(pick(true)), 10);
    EXPECT_EQ(test::await(pick(false)), 20);
    EXPECT_EQ(test::await(braced()), "Ada");
    auto task = memberAfterSuspension();
    label_ = QStringLiteral("changed before the copy");
    EXPECT_EQ(test::await(std::move(task)), QStringLiteral("changed before the copy"));
    EXPECT_EQ(label_, QStringLiteral("changed before the copy"));
}

// Overlapping read-modify-writes run one after another, in arrival order,
// and a turn that ends in an error still passes on.
TEST(TurnQueue, RunsOverlappingWorkOneAtATimeInArrivalOrder) {
    TurnQueue turns;
    QStringList trace;
    int inside = 0;
    int most = 0;
    auto work = [&](QString name, int ms, bool fail) -> QCoro::Task<void> {
        auto waitTurn = turns.next();
        const auto turn = co_await waitTurn;
        most = std::max(most, ++inside);
        trace << name + QStringLiteral("+");
        co_await sleep(ms);
        trace << name + QStringLiteral("-");
        --inside;
        if (fail) throw std::runtime_error("refused");
    };
    bool failed = false;
    auto guarded = [&](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::runtime_error&) {
            failed = true;
        }
    };
    auto a = guarded(work(QStringLiteral("a"), 20, true));  // the slowest starts first
    auto b = work(QStringLiteral("b"), 1, false);
    auto c = work(QStringLiteral("c"), 5, false);
    EXPECT_TRUE(turns.busy());
    test::await(std::move(c));
    test::await(std::move(a));
    test::await(std::move(b));
    EXPECT_TRUE(failed);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(trace, (QStringList{"a+", "a-", "b+", "b-", "c+", "c-"}));
    EXPECT_FALSE(turns.busy());
}

// A wait for a signal ends once, with the right answer, whichever of the emission, a second
// emission and the time-out is handled first; what comes after it reaches nothing.
TEST(SignalWithin, EndsOnceWhicheverComesFirst) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        int emitAfterMs;  // < 0: never emitted
        int emissions;    // 0: the sender is destroyed instead
        int limitMs;      // < 0: no limit (signalEmitted)
        int stallMs;      // the event loop is held up this long, so that both are due in one pass
        bool came;
    };
    const Case cases[] = {
        {"emitted in time", 5, 1, 60000, 0, true},
        {"never emitted", -1, 1, 10, 0, false},
        {"emitted, then the time-out handled in the same pass", 10, 1, 40, 100, true},
        {"the time-out handled, then emitted in the same pass", 40, 1, 10, 100, false},
        {"the sender destroyed while waiting", 5, 0, 60000, 0, false},
        {"emitted twice in a row, no limit", 5, 2, -1, 0, true},
        {"the sender destroyed, no limit", 5, 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sender = std::make_unique<QObject>();
        int resumed = 0;
        bool came = false;
        auto body = [&]() -> QCoro::Task<void> {
            auto waiting = c.limitMs < 0
                               ? signalEmitted(sender.get(), &QObject::objectNameChanged)
                               : signalWithin(sender.get(), &QObject::objectNameChanged, milliseconds(c.limitMs));
            came = co_await std::move(waiting);
            ++resumed;
        };
        // Made before the wait starts: of two timers due together, the earlier one runs first.
        QTimer emitter;
        emitter.setSingleShot(true);
        emitter.setTimerType(Qt::PreciseTimer);
        QObject::connect(&emitter, &QTimer::timeout, [&] {
            if (c.emissions == 0) sender.reset();
            for (int i = 0; i < c.emissions; ++i) sender->setObjectName(QString::number(i));
        });
        if (c.emitAfterMs >= 0) emitter.start(c.emitAfterMs);
        QCoro::Task<void> running = body();
        if (c.stallMs > 0) std::this_thread::sleep_for(milliseconds(c.stallMs));
        ASSERT_TRUE(test::waitUntil([&] { return resumed > 0; }));
        EXPECT_EQ(came, c.came);
        // Emissions after the end are no longer waited for.
        if (sender) sender->setObjectName(QStringLiteral("late"));
        QCoreApplication::processEvents();
        test::await(std::move(running));
        EXPECT_EQ(resumed, 1);
    }
}
