/*
 * Drives one AppRootState through app pauses and resumes, auth events, the progress overlay, a
 * full resync and a forced sign-out, with its collaborators replaced by hooks that mostly append a
 * word to a shared call list. The tests read that list with take(), which also empties it, so an
 * expectation covers just the calls since the previous read. Wall clock and timers are moved by
 * hand and independently of one another. Work meant for after a frame collects in a queue until a
 * test runs it, and the two fake coroutines can be held at a gate or made to throw.
 */
#include "app/app_root_state.h"
#include "app/progress_overlay.h"
#include "core/log.h"
#include "support/signal_wait.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qw {
namespace {

class AppRootStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        t0 = Instant::fromMicrosSinceEpoch(1'700'000'000'000'000, false);
        // The pinned clock makes time away exact: a pause and a resume without at() in between are
        // zero microseconds apart.
        Clock::setNowForTesting(t0);
        AppRootState::Hooks h;
        h.signedIn = [this] { return signedIn; };
        h.setForeground = [this](bool on) { calls << (on ? "fg" : "bg"); };
        h.recheckConnectivity = [this] { calls << "recheck"; };
        h.resumeCatchUp = [this](std::chrono::microseconds away) {
            // The time away arrives in microseconds and is logged in milliseconds, so ten seconds
            // away reads "catchup 10000".
            calls << QStringLiteral("catchup %1").arg(away.count() / 1000);
        };
        h.refreshRealtimeOnResume = [this] { calls << "realtime"; };
        h.refreshPaymentsOnResume = [this] { calls << "payments"; };
        h.subscribeForceLogout = [this] { calls << "forcelogout"; };
        h.cancelForceLogout = [this] { calls << "cancel-forcelogout"; };
        h.signOutThisDevice = [this] { return fakeSignOut(); };
        h.checkSession = [this] { calls << "session"; };
        h.refreshFeedback = [this] { calls << "feedback"; };
        h.signOutResets = [this] { calls << "resets"; };
        h.signInStart = [this] { calls << "signin-start"; };
        h.revertToDeviceLanguage = [this] { calls << "revert-language"; };
        // Deferred work is kept rather than run, so a test can tell what happens at once from what
        // waits for the frame.
        h.afterFrame = [this](std::function<void()> f) { deferred << f; };
        h.online = [this] { return online; };
        h.forceFullResync = [this](std::function<void(int, int)> progress) { return fakeResync(std::move(progress)); };
        h.timers = &timers;
        state = std::make_unique<AppRootState>(h);
    }
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
    // The offset counts from t0, not from the previous call: at(60'000) followed by at(120'000)
    // leaves the clock two minutes after the start. Timers do not move with it.
    void at(qint64 ms) { Clock::setNowForTesting(t0.addMicros(ms * 1000)); }
    QStringList take() {
        QStringList out = calls;
        calls.clear();
        return out;
    }

    // The resync reports 1 of 4, then waits for the gate's name to change when asked to.
    QCoro::Task<void> fakeResync(std::function<void(int, int)> progress) {
        // Counted before the first suspension, so a held or failing resync still counts as a run.
        ++resyncRuns;
        progress(1, 4);
        if (holdResync) co_await test::nextEmission(&gate, &QObject::objectNameChanged);
        if (failResync) throw std::runtime_error("pull failed");
    }
    QCoro::Task<void> fakeSignOut() {
        calls << "signout";
        if (holdSignOut) co_await test::nextEmission(&gate, &QObject::objectNameChanged);
        if (failSignOut) throw std::runtime_error("network unreachable");
    }
    // objectNameChanged is emitted only when the name really differs, so each release appends a
    // letter. Processing events afterwards lets the waiting coroutine run on before the test looks
    // at the result.
    void release() {
        gate.setObjectName(gate.objectName() + "x");
        QCoreApplication::processEvents();
    }
    // Takes each step off the queue before running it and checks again afterwards, so a step that
    // queues another one is followed to the end.
    void runDeferred() {
        while (!deferred.isEmpty()) deferred.takeFirst()();
    }

    Instant t0;
    bool signedIn = true;
    bool online = true;
    int resyncRuns = 0;
    bool holdResync = false;
    bool failResync = false;
    bool holdSignOut = false;
    bool failSignOut = false;
    QObject gate;
    QStringList calls;
    QList<std::function<void()>> deferred;
    ManualTimerSource timers;
    std::unique_ptr<AppRootState> state;
};

TEST_F(AppRootStateTest, ResumeAfterPauseRunsEverythingAndRenewsRealtimeAfterOneAndAHalfSeconds) {
    state->onLifecycleChange(AppLifecycle::paused);
    EXPECT_EQ(take(), QStringList{"bg"});
    at(10'000);
    state->onLifecycleChange(AppLifecycle::resumed);
    // The list is compared in order: the foreground word comes first, and the catch-up gets the
    // ten seconds between the pause and the resume.
    EXPECT_EQ(take(),
              (QStringList{"fg", "payments", "recheck", "catchup 10000", "forcelogout", "session", "feedback"}));
    EXPECT_FALSE(state->pausedAt().has_value());
    // The renewal is due at 1500 ms: nothing at 1499, then the last millisecond sets it off.
    timers.advance(std::chrono::milliseconds(1499));
    EXPECT_TRUE(take().isEmpty());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(take(), QStringList{"realtime"});
}

// The two minutes count from the last resume that ran the checks, not from the last resume. The
// checks run at 0, are skipped at 60 and 119.999 s, and run at 120 s although the previous resume
// was a millisecond earlier. At 130 s only ten seconds have passed since that run, so they are
// skipped again.
TEST_F(AppRootStateTest, SecondResumeWithinTwoMinutesSkipsTheThrottledChecks) {
    state->onLifecycleChange(AppLifecycle::resumed);
    take();
    struct Step {
        qint64 atMs;
        bool throttledRun;
    } steps[] = {{60'000, false}, {119'999, false}, {120'000, true}, {130'000, false}};
    for (const Step& s : steps) {
        at(s.atMs);
        state->onLifecycleChange(AppLifecycle::resumed);
        const QStringList got = take();
        EXPECT_TRUE(got.contains("recheck")) << s.atMs;
        // No pause came before these resumes, so the time away is zero, yet the catch-up still
        // runs.
        EXPECT_TRUE(got.contains("catchup 0")) << s.atMs;
        EXPECT_EQ(got.contains("forcelogout"), s.throttledRun) << s.atMs;
        EXPECT_EQ(got.contains("session"), s.throttledRun) << s.atMs;
        EXPECT_EQ(got.contains("feedback"), s.throttledRun) << s.atMs;
    }
}

TEST_F(AppRootStateTest, ResumeWithoutPauseStartsNoRealtimeRenewal) {
    // Going inactive is not a pause: it sends no background word, and the resume after it starts
    // no timer.
    state->onLifecycleChange(AppLifecycle::inactive);
    EXPECT_TRUE(take().isEmpty());
    state->onLifecycleChange(AppLifecycle::resumed);
    EXPECT_FALSE(state->resumeTimerActive());
    EXPECT_TRUE(take().contains("catchup 0"));
}

TEST_F(AppRootStateTest, ResumeTimerIsReplacedNotDoubled) {
    state->onLifecycleChange(AppLifecycle::paused);
    state->onLifecycleChange(AppLifecycle::resumed);
    // The first timer has 500 ms left when the second pause and resume come.
    timers.advance(std::chrono::milliseconds(1000));
    state->onLifecycleChange(AppLifecycle::paused);
    state->onLifecycleChange(AppLifecycle::resumed);
    take();
    // Five seconds are enough for both timers to fire had the first one survived, so a single
    // "realtime" shows that it was replaced.
    timers.advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(take(), QStringList{"realtime"});
}

TEST_F(AppRootStateTest, SignedOutResumeOnlyTellsTheForeground) {
    signedIn = false;
    state->onLifecycleChange(AppLifecycle::paused);
    state->onLifecycleChange(AppLifecycle::resumed);
    EXPECT_EQ(take(), (QStringList{"bg", "fg"}));
    // Checked on the timer source itself: signed out, the resume has left no renewal waiting to
    // fire later.
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(AppRootStateTest, SignOutResetsAndRevertsTheLanguageAfterTheFrame) {
    state->setLastAppliedLanguage(QStringLiteral("de"));
    state->onAuthStateChange(AuthEvent::tokenRefreshed);
    EXPECT_TRUE(take().isEmpty());
    state->onAuthStateChange(AuthEvent::signedOut);
    EXPECT_EQ(take(), (QStringList{"cancel-forcelogout", "resets"}));
    // The remembered language is forgotten at once, while the switch back to the device's language
    // still waits in the queue.
    EXPECT_FALSE(state->lastAppliedLanguage().has_value());
    ASSERT_EQ(deferred.size(), 1);
    deferred.takeFirst()();
    EXPECT_EQ(take(), QStringList{"revert-language"});
    state->onAuthStateChange(AuthEvent::signedIn);
    // The sign-in start is deferred as well; nothing is called until the queued step runs.
    EXPECT_TRUE(take().isEmpty());
    ASSERT_EQ(deferred.size(), 1);
    deferred.takeFirst()();
    EXPECT_EQ(take(), QStringList{"signin-start"});
}

TEST_F(AppRootStateTest, OverlayFields) {
    QSignalSpy changed(state.get(), &AppRootState::overlayChanged);
    state->showProgressOverlay(QStringLiteral("settings.resync_started"), QString());
    EXPECT_TRUE(state->overlay().visible);
    EXPECT_EQ(state->overlay().done, 0);
    // A fresh overlay starts at 0 of 1, not 0 of 0.
    EXPECT_EQ(state->overlay().total, 1);
    state->updateProgressOverlay(3, 4);
    EXPECT_EQ(state->overlay().done, 3);
    state->hideProgressOverlay();
    EXPECT_FALSE(state->overlay().visible);
    EXPECT_FALSE(state->overlay().titleKey.has_value());
    // One signal each for the show, the update and the hide.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(AppRootStateTest, ResyncShowsTheOverlayWithProgressAndHidesItAfterwards) {
    holdResync = true;
    auto task = state->resync();
    // The resync hook has already run by the time resync() hands back its task; the overlay is
    // read only after the deferred steps have run.
    EXPECT_EQ(resyncRuns, 1);
    runDeferred();
    const AppRootState::Overlay& o = state->overlay();
    EXPECT_TRUE(o.visible);
    EXPECT_EQ(o.titleKey, QStringLiteral("settings.resync_started"));
    EXPECT_EQ(o.descriptionKey, QString());  // an empty key: no description line
    EXPECT_EQ(o.done, 1);
    EXPECT_EQ(o.total, 4);
    release();
    runDeferred();
    EXPECT_FALSE(state->overlay().visible);
    EXPECT_FALSE(state->overlay().titleKey.has_value());
    EXPECT_FALSE(state->overlay().descriptionKey.has_value());
    EXPECT_FALSE(state->resyncRunning());
}

TEST_F(AppRootStateTest, ResyncRunsOnlySignedInOnlineAndOneAtATime) {
    struct Row {
        const char* name;
        bool signedIn, online, overlayUp;
        int runs;
    } rows[] = {
        {"signed in and online", true, true, false, 1},
        {"signed out", false, true, false, 0},
        {"offline", true, false, false, 0},
        {"overlay already up (first sync)", true, true, true, 0},
    };
    for (const Row& r : rows) {
        resyncRuns = 0;
        signedIn = r.signedIn;
        online = r.online;
        if (r.overlayUp) state->showProgressOverlay();
        auto task = state->resync();
        runDeferred();
        EXPECT_EQ(resyncRuns, r.runs) << r.name;
        // Takes down the overlay a row put up itself, which would otherwise block the rows after
        // it.
        state->hideProgressOverlay();
    }
    // A second request before the overlay of the first has even shown starts nothing.
    signedIn = online = true;
    // The first run is held at the gate and its deferred steps are not run, so the refusal of the
    // second cannot rest on a visible overlay.
    holdResync = true;
    resyncRuns = 0;
    auto first = state->resync();
    auto second = state->resync();
    EXPECT_EQ(resyncRuns, 1);
    release();
    runDeferred();
    // Once the first run has ended a new request is accepted, so the refusal does not outlast the
    // run.
    auto third = state->resync();
    EXPECT_EQ(resyncRuns, 2);
    release();
    runDeferred();
}

TEST_F(AppRootStateTest, AFailedResyncIsLoggedAndStillHidesTheOverlay) {
    failResync = true;
    // Emptied first, so that a matching line can only come from this resync.
    log::clearRing();
    auto task = state->resync();
    runDeferred();
    EXPECT_FALSE(state->overlay().visible);
    EXPECT_FALSE(state->resyncRunning());
    const QStringList lines = log::recentLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains("[Resync] error: ") && l.contains("pull failed");
    })) << lines.join('\n').toStdString();
}

TEST_F(AppRootStateTest, ForceLogoutClosesTheChannelBeforeSigningOut) {
    holdSignOut = true;
    auto task = state->forceLogout();
    // The channel is cancelled before the sign-out starts, and both have happened while the
    // sign-out is still held at the gate.
    EXPECT_EQ(take(), (QStringList{"cancel-forcelogout", "signout"}));
    EXPECT_FALSE(task.isReady()) << "the step waits for the sign-out";
    release();
    EXPECT_TRUE(task.isReady());
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(AppRootStateTest, AFailedForcedSignOutIsLogged) {
    failSignOut = true;
    log::clearRing();
    auto task = state->forceLogout();
    // No gate is held here, so the throw happens within the call and the task is finished when it
    // returns.
    EXPECT_TRUE(task.isReady()) << "the failure ends the step without escaping";
    EXPECT_EQ(take(), (QStringList{"cancel-forcelogout", "signout"}));
    const QStringList lines = log::recentLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains("[ForceLogout] signOut error: ") && l.contains("network unreachable");
    })) << lines.join('\n').toStdString();
}

// The percentage is cut off, not rounded, and kept within 0 to 100: 2 of 3 gives 66, 3 of 2 gives
// 100 and -1 of 2 gives 0. The progress fraction is not clamped, so the last two give 1.5 and
// -0.5. A total of zero gives zero for both instead of a division.
TEST(ProgressOverlay, PercentAndProgress) {
    struct Row {
        int done, total, percent;
        double progress;
    } rows[] = {{0, 0, 0, 0.0},      {5, 0, 0, 0.0},      {0, 1, 0, 0.0},   {1, 2, 50, 0.5},
                {1, 3, 33, 1.0 / 3}, {2, 3, 66, 2.0 / 3}, {3, 2, 100, 1.5}, {-1, 2, 0, -0.5}};
    for (const Row& r : rows) {
        EXPECT_EQ(overlayPercent(r.done, r.total), r.percent) << r.done << "/" << r.total;
        EXPECT_DOUBLE_EQ(overlayProgress(r.done, r.total), r.progress) << r.done << "/" << r.total;
    }
}

TEST(ProgressOverlay, EmptyDescriptionKeyLeavesTheLineOut) {
    QWidget host;
    ProgressOverlay overlay(&host);
    EXPECT_FALSE(overlay.descriptionText().isEmpty());  // the default description
    overlay.setTexts(QStringLiteral("settings.resync_started"), QString());
    EXPECT_TRUE(overlay.descriptionText().isEmpty());
    host.show();
    host.resize(300, 200);
    // The overlay is measured after the resize has been processed, as it has to follow its host's
    // new size.
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay.geometry(), host.rect());  // covers the whole window
}

}  // namespace
}  // namespace qw
