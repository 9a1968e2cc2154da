// One payment sheet at a time, on a clock the test moves: a waiting request
// opens right after the open sheet closes, one that waited past the deadline or
// whose screen went away is dropped with its line, and a failing sheet frees
// the lock.
#include "core/async.h"
#include "core/log.h"
#include "core/timer.h"
#include "features/payments/payment_sheet_lock.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace qw {
namespace {

using test::waitUntil;

// A sheet that stays open until the test closes it with a result or a failure.
struct FakeSheet {
    bool opened = false;
    std::function<void()> close;
    bool fail = false;
    int result = 0;
    QCoro::Task<int> open() {
        opened = true;
        while (!closed) {
            QCoro::Task<void> pause = pauseOn(TimerSource::real(), std::chrono::milliseconds(1));
            co_await std::move(pause);
        }
        if (fail) throw std::runtime_error("sheet failed");
        co_return result;
    }
    bool closed = false;
};

// One request's outcome, filled when its run() ends.
struct Request {
    bool done = false;
    std::optional<int> result;
    bool threw = false;
};

QCoro::Task<void> ask(FakeSheet& sheet, Request& out, std::function<bool()> shown) {
    try {
        QCoro::Task<std::optional<int>> running =
            PaymentSheetLock::run<int>([&sheet] { return sheet.open(); }, std::move(shown));
        out.result = co_await std::move(running);
    } catch (const std::exception&) {
        out.threw = true;
    }
    out.done = true;
}

class PaymentSheetLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        PaymentSheetLock::setClock({&clock, [this] { return qint64(clock.now().count()); }});
        log::setSink([this](const QString& l) { lines << l; });
    }
    void TearDown() override {
        log::setSink({});
        PaymentSheetLock::setClock({});
        EXPECT_FALSE(PaymentSheetLock::isOpen());
    }
    // Moves the clock in poll steps, letting the waiters look after each.
    void advance(std::chrono::milliseconds by) {
        for (auto left = by; left.count() > 0; left -= PaymentSheetLock::kPollEvery) {
            clock.advance(std::min(left, PaymentSheetLock::kPollEvery));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    QStringList linesWith(const char* part) const { return lines.filter(QString::fromUtf8(part)); }

    ManualTimerSource clock;
    QStringList lines;
};

TEST_F(PaymentSheetLockTest, ASecondRequestOpensRightAfterTheFirstCloses) {
    FakeSheet first, second;
    first.result = 1;
    second.result = 2;
    Request a, b;
    auto runA = ask(first, a, [] { return true; });
    ASSERT_TRUE(waitUntil([&] { return first.opened; }));
    EXPECT_TRUE(PaymentSheetLock::isOpen());
    auto runB = ask(second, b, [] { return true; });
    advance(std::chrono::seconds(5));
    EXPECT_FALSE(second.opened);
    first.closed = true;
    ASSERT_TRUE(waitUntil([&] { return a.done; }));
    EXPECT_EQ(a.result, 1);
    advance(PaymentSheetLock::kPollEvery);
    ASSERT_TRUE(waitUntil([&] { return second.opened; }));
    second.closed = true;
    ASSERT_TRUE(waitUntil([&] { return b.done; }));
    EXPECT_EQ(b.result, 2);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(PaymentSheetLockTest, DroppedAfterTwentySecondsOrWhenTheScreenWentAway) {
    FakeSheet open, late, gone;
    Request a, b, c;
    bool shown = true;
    auto runA = ask(open, a, [] { return true; });
    ASSERT_TRUE(waitUntil([&] { return open.opened; }));
    auto runB = ask(late, b, [] { return true; });
    auto runC = ask(gone, c, [&] { return shown; });
    advance(std::chrono::milliseconds(19900));
    EXPECT_FALSE(b.done);
    EXPECT_FALSE(c.done);
    shown = false;  // the screen of the third request closes meanwhile
    advance(std::chrono::milliseconds(240));
    ASSERT_TRUE(waitUntil([&] { return b.done && c.done; }));
    EXPECT_EQ(b.result, std::nullopt);
    EXPECT_EQ(c.result, std::nullopt);
    EXPECT_EQ(linesWith("açık sayfa kapanmadı — atlandı").size(), 2);
    EXPECT_FALSE(late.opened);

    // A request that waited, then found the sheet closed but its screen gone.
    FakeSheet waiting;
    Request d;
    auto runD = ask(waiting, d, [&] { return shown; });
    open.closed = true;
    ASSERT_TRUE(waitUntil([&] { return a.done; }));
    advance(PaymentSheetLock::kPollEvery);
    ASSERT_TRUE(waitUntil([&] { return d.done; }));
    EXPECT_FALSE(waiting.opened);
    EXPECT_EQ(d.result, std::nullopt);
    EXPECT_EQ(linesWith("[PaymentSheetLock] sıra geldi ama yüzey gitmiş — atlandı").size(), 1);
}

TEST_F(PaymentSheetLockTest, AFailingSheetPassesItsFailureOnAndFreesTheLock) {
    FakeSheet broken, next;
    broken.fail = true;
    next.result = 7;
    Request a, b;
    auto runA = ask(broken, a, [] { return true; });
    ASSERT_TRUE(waitUntil([&] { return broken.opened; }));
    broken.closed = true;
    ASSERT_TRUE(waitUntil([&] { return a.done; }));
    EXPECT_TRUE(a.threw);
    EXPECT_FALSE(PaymentSheetLock::isOpen());
    auto runB = ask(next, b, [] { return true; });
    ASSERT_TRUE(waitUntil([&] { return next.opened; }));
    next.closed = true;
    ASSERT_TRUE(waitUntil([&] { return b.done; }));
    EXPECT_EQ(b.result, 7);
}

}  // namespace
}  // namespace qw
