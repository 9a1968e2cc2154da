/*
 * Runs the pieces that work around application start: a sound action whose failure may only reach
 * the log, the session flag, and the hand-over of pending shortcut actions. Processing goes from
 * the flag and handler checks to the backend's fetch, then to the handler, and clears the backend
 * only after the handler has succeeded. Errors on that path end up as log lines, so the tests read
 * results from a captured log and from counters in a fake backend. Flag, handler, backend and log
 * sink are shared by the whole process, so each test that sets them must also put them back.
 */
#include "core/json.h"
#include "core/startup_pieces.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "core/log.h"
#include "support/wait_until.h"

using namespace qw;

namespace {

// Collects debug-log lines for the length of a test.
class LogCapture {
public:
    // The sink keeps a pointer to this object, so the capture has to stay in place until its
    // destructor removes the sink.
    LogCapture() {
        log::setSink([this](const QString& l) { lines << l; });
    }
    // Installs an empty sink and does not restore an earlier one, so captures must follow one
    // another and not be nested.
    ~LogCapture() { log::setSink({}); }
    QStringList matching(const QString& part) const { return lines.filter(part); }
    QStringList lines;
};

// ---- splash sound ----

TEST(RunSoundSafely, FailureAfterStartIsLoggedOnceAndNotWaitedFor) {
    LogCapture capture;
    QTimer gate;
    gate.setSingleShot(true);
    gate.start(3'600'000);  // released by hand below
    bool finished = false;
    // The coroutine refers to locals of this test and stays suspended at the gate, whose first
    // interval of one hour will not run out during the test.
    runSoundSafely([&]() -> QCoro::Task<void> {
        co_await gate;
        finished = true;
        throw std::runtime_error("player gone");
    });
    // The caller is not held up by the action.
    EXPECT_FALSE(finished);
    EXPECT_TRUE(capture.matching("Splash sfx").isEmpty());
    // Restarting with zero makes the timer fire on the next pass of the event loop, which resumes
    // the coroutine and lets it throw.
    gate.start(0);
    // Waits for the log line and not for the finished flag, because the flag is set before the
    // exception is thrown and logged.
    ASSERT_TRUE(test::waitUntil([&] { return !capture.matching("Splash sfx").isEmpty(); }));
    EXPECT_TRUE(finished);
    const QStringList lines = capture.matching("Splash sfx");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith("Splash sfx (non-fatal): player gone")) << lines.first().toStdString();
}

TEST(RunSoundSafely, OutcomesOfTheAction) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> action;
        int expectedLines;
    };
    const Case cases[] = {
        {"succeeds", []() -> QCoro::Task<void> { co_return; }, 0},
        {"throws inside the coroutine",
         []() -> QCoro::Task<void> {
             throw std::runtime_error("decode failed");
             // Never reached, but a co_return in the body is what makes this lambda a coroutine.
             // Without it the exception would leave the call directly, which is the case tested
             // next.
             co_return;
         },
         1},
        // A plain function that fails before making a task.
        {"throws before any task exists", []() -> QCoro::Task<void> { throw std::logic_error("no device"); }, 1},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        runSoundSafely(c.action);
        // Checked without running the event loop: QCoro tasks start at once and none of these
        // actions suspends, so the outcome is already logged when the call returns.
        EXPECT_EQ(capture.matching("Splash sfx (non-fatal): ").size(), c.expectedLines) << c.name;
    }
}

TEST(RunSoundSafely, AlreadyStartedTask) {
    LogCapture capture;
    auto failing = []() -> QCoro::Task<void> {
        throw std::runtime_error("stop failed");
        co_return;
    };
    // Here a task is passed instead of a function. Its body has already thrown by then, and the
    // exception waits inside the task until runSoundSafely picks it up.
    runSoundSafely(failing());
    const auto lines = capture.matching("Splash sfx (non-fatal): stop failed");
    EXPECT_EQ(lines.size(), 1);
}

// ---- session flag and pending shortcut actions ----

class FakeShortcutStore : public SharedListStore::Backend {
public:
    QList<PendingAction> pending;
    bool failFetch = false;
    int fetches = 0;
    int clears = 0;

    QCoro::Task<QList<PendingAction>> pendingActions() override {
        // Counted before the possible failure, so a failed fetch is still visible as an attempt.
        ++fetches;
        if (failFetch) throw std::runtime_error("store unavailable");
        co_return QList<PendingAction>(pending);  // a copy: QCoro moves from a named lvalue
    }
    QCoro::Task<void> clearPendingActions() override {
        ++clears;
        pending.clear();
        co_return;
    }
    QCoro::Task<void> shareList(const QString&, const QList<Json>&) override { co_return; }
};

class PendingActions : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeShortcutStore>();
        // Ownership moves to the store on the next line; this plain pointer lets tests reach the
        // fake and must not be used once TearDown has replaced the backend.
        store_ = fake.get();
        SharedListStore::instance().setBackend(std::move(fake));
        setSessionReady(false);
        setPendingActionsHandler({});
    }
    void TearDown() override {
        SharedListStore::instance().setBackend(nullptr);
        setSessionReady(false);
        // The installed handler captures the fixture, so it has to go before the fixture is
        // destroyed.
        setPendingActionsHandler({});
    }
    void installHandler(bool fail = false) {
        setPendingActionsHandler([this, fail](const QList<PendingAction>& actions) -> QCoro::Task<void> {
            // Count and copy come before the throw, so a failing handler also leaves a trace of
            // being called.
            ++handled_;
            received_ = actions;
            if (fail) throw std::runtime_error("router gone");
            co_return;
        });
    }
    static QList<PendingAction> twoActions() {
        return {Json{{"action", "mark_job_complete"}, {"jobId", "j1"}},
                Json{{"action", "toggle_todo_complete"}, {"todoId", "t1"}}};
    }
    // Blocks until processing has finished, so a test can check the counters right after it.
    void process() { QCoro::waitFor(SharedListStore::instance().processPendingActions()); }

    FakeShortcutStore* store_ = nullptr;
    int handled_ = 0;
    QList<PendingAction> received_;
};

TEST_F(PendingActions, SessionFlagStartsFalseAndToggles) {
    EXPECT_FALSE(isSessionReady());
    setSessionReady(true);
    EXPECT_TRUE(isSessionReady());
    setSessionReady(false);
    EXPECT_FALSE(isSessionReady());
}

// Tries each guard alone: first a handler without a ready session, then a ready session without a
// handler. Zero fetches show that both are checked before the backend is touched, and the two
// actions stay for a later run.
TEST_F(PendingActions, NothingBeforeSessionReadyOrWithoutHandler) {
    store_->pending = twoActions();
    installHandler();
    process();  // not ready
    setSessionReady(true);
    setPendingActionsHandler({});
    process();  // no handler
    EXPECT_EQ(store_->fetches, 0);
    EXPECT_EQ(handled_, 0);
    EXPECT_EQ(store_->pending.size(), 2);
}

TEST_F(PendingActions, HandsActionsToHandlerThenClears) {
    LogCapture capture;
    store_->pending = twoActions();
    installHandler();
    setSessionReady(true);
    process();
    EXPECT_EQ(handled_, 1);
    EXPECT_EQ(received_, twoActions());
    EXPECT_EQ(store_->clears, 1);
    EXPECT_TRUE(store_->pending.isEmpty());
    EXPECT_EQ(capture.matching("Processing 2 pending snippet actions").size(), 1);
}

// An empty fetch ends the run early: no handler call, no clearing and no log line.
TEST_F(PendingActions, EmptyStoreDoesNotCallHandler) {
    LogCapture capture;
    installHandler();
    setSessionReady(true);
    process();
    EXPECT_EQ(store_->fetches, 1);
    EXPECT_EQ(handled_, 0);
    EXPECT_EQ(store_->clears, 0);
    EXPECT_TRUE(capture.matching("Processing").isEmpty());
}

TEST_F(PendingActions, FailuresAreLoggedAndActionsKept) {
    struct Case {
        const char* name;
        bool failFetch;
        bool failHandler;
        const char* error;
    };
    const Case cases[] = {{"fetch fails", true, false, "store unavailable"},
                          {"handler fails", false, true, "router gone"}};
    for (const auto& c : cases) {
        LogCapture capture;
        store_->pending = twoActions();
        // All rows share one fixture, so the failure switch and the clear counter are set anew for
        // each; the second row needs a working fetch to reach its failing handler.
        store_->failFetch = c.failFetch;
        store_->clears = 0;
        installHandler(c.failHandler);
        setSessionReady(true);
        process();
        // Clearing comes after the handler has finished without error, so either failure leaves
        // both actions stored for another attempt.
        EXPECT_EQ(store_->clears, 0) << c.name;
        EXPECT_EQ(store_->pending.size(), 2) << c.name;
        const auto lines = capture.matching("Failed to process pending actions: ");
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_TRUE(lines.first().endsWith(c.error)) << lines.first().toStdString();
    }
}

TEST_F(PendingActions, ReturnToForegroundRunsProcessing) {
    store_->pending = twoActions();
    installHandler();
    setSessionReady(true);
    auto& store = SharedListStore::instance();
    // Calls the slot by name through the meta-object system; the result is false if no slot
    // matches the name and argument type.
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "onApplicationStateChanged",
                                          Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive)));
    EXPECT_EQ(handled_, 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "onApplicationStateChanged",
                                          Q_ARG(Qt::ApplicationState, Qt::ApplicationActive)));
    // The slot hands back no task to wait for, so the test watches the handler's counter while
    // events run.
    ASSERT_TRUE(test::waitUntil([&] { return handled_ == 1; }));
    EXPECT_EQ(store_->clears, 1);
}

TEST(SharedListStoreOnLinux, EmptyAndQuiet) {
    LogCapture capture;
    auto& store = SharedListStore::instance();
    store.setBackend(nullptr);
    // With no backend set, reading gives an empty list, and sharing or clearing completes without
    // any effect on it.
    EXPECT_TRUE(QCoro::waitFor(store.pendingActions()).isEmpty());
    QCoro::waitFor(store.shareList("jobs", {Json{{"id", "j1"}}}));
    QCoro::waitFor(store.clearPendingActions());
    EXPECT_TRUE(QCoro::waitFor(store.pendingActions()).isEmpty());
    int handled = 0;
    setPendingActionsHandler([&](const QList<PendingAction>&) -> QCoro::Task<void> {
        ++handled;
        co_return;
    });
    // Flag and handler are both in place here, so a count of zero comes from the empty list and
    // not from one of the guards.
    setSessionReady(true);
    QCoro::waitFor(store.processPendingActions());
    setSessionReady(false);
    // The handler refers to a local counter and must be removed before this test returns.
    setPendingActionsHandler({});
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(capture.matching("Processing").isEmpty());
}

}  // namespace
