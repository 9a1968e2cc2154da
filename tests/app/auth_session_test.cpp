// The sign-in start, the sign-out steps and the record-page guard, against
// recording fakes of the services.
#include "app/auth/record_owner_guard.h"
#include "app/auth/session_lifecycle.h"
#include "backend/backend_fixture.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QHash>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::runTask;

// Runs SessionLifecycle and checkRecordRoute against in-memory fakes and compares what they did
// with expected lists. The fixture fills a SessionServices with lambdas that append to the shared
// steps and overlay lists, and each lifecycle test adjusts the fields or adds services before
// starting a run. Callbacks given to afterFrame wait in a queue until flushFrames, so a test can
// look at the state before and after a frame. The guard tests at the end use no fixture, only a
// lookup over a small owner map.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log ring outlives a single test, so a line left by an earlier one could satisfy a
        // check on recentLines.
        log::clearRing();
        // The fakes capture this and read the fields when called, so a test can change userId,
        // hasMarker or pullFails after s is filled.
        s.currentUserId = [this] { return userId; };
        s.hasFirstSyncMarker = [this](QString) -> QCoro::Task<bool> { co_return hasMarker; };
        // The step and both progress calls are recorded before the failure check, so a failing
        // pull still leaves "pull" in steps.
        s.pullAll = [this](std::function<void(int, int)> progress) -> QCoro::Task<void> {
            steps << "pull";
            progress(1, 3);
            progress(3, 3);
            if (pullFails) throw std::runtime_error("offline");
            co_return;
        };
        s.startSync = [this] { steps << "sync"; };
        s.showOverlay = [this] { overlay << "show"; };
        s.updateOverlay = [this](int d, int t) { overlay << QStringLiteral("%1/%2").arg(d).arg(t); };
        s.hideOverlay = [this] { overlay << "hide"; };
        // Frames run in order when the test flushes them.
        s.afterFrame = [this](std::function<void()> f) { frames.push_back(std::move(f)); };
    }
    // Each callback is copied out and erased before it runs, because it may queue another frame
    // and reallocate the vector. Frames queued that way run in the same flush.
    void flushFrames() {
        while (!frames.empty()) {
            auto f = frames.front();
            frames.erase(frames.begin());
            f();
        }
    }
    SessionServices s;
    std::optional<QString> userId = QStringLiteral("u1");
    bool hasMarker = false;
    bool pullFails = false;
    QStringList steps, overlay;
    std::vector<std::function<void()>> frames;
};

TEST_F(LifecycleTest, FirstSignInShowsOverlayWithProgress) {
    SessionLifecycle life(s);
    runTask(life.runFirstSyncIfNeeded());
    flushFrames();
    EXPECT_EQ(steps, (QStringList{"pull", "sync"}));
    EXPECT_EQ(overlay, (QStringList{"show", "1/3", "3/3", "hide"}));
    EXPECT_TRUE(log::recentLines().join('\n').contains("[Migration] First sync completed"));
}

TEST_F(LifecycleTest, MarkerPresentSkipsDownloadAndOverlay) {
    hasMarker = true;
    SessionLifecycle life(s);
    runTask(life.runFirstSyncIfNeeded());
    flushFrames();
    EXPECT_EQ(steps, (QStringList{"sync"}));
    EXPECT_TRUE(overlay.isEmpty());
}

TEST_F(LifecycleTest, FailedDownloadStillStartsSyncAndHidesOverlay) {
    pullFails = true;
    SessionLifecycle life(s);
    runTask(life.runFirstSyncIfNeeded());
    flushFrames();
    // "pull" followed by "sync" shows that the exception ended the download but not the steps
    // after it.
    EXPECT_EQ(steps, (QStringList{"pull", "sync"}));
    EXPECT_EQ(overlay.last(), "hide");
    EXPECT_TRUE(log::recentLines().join('\n').contains("[Migration] First sync error: "));
}

TEST_F(LifecycleTest, NoUserStartsNothing) {
    userId.reset();
    SessionLifecycle life(s);
    runTask(life.runFirstSyncIfNeeded());
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(LifecycleTest, SignInStartRunsStepsInOrderAndStopsAtAFailure) {
    s.loadTheme = [this] { steps << "theme"; };
    s.loadSettings = [this]() -> QCoro::Task<void> {
        steps << "settings";
        co_return;
    };
    s.subscribeForceLogout = [this] { steps << "forceLogout"; };
    s.refreshAccountStatus = [this]() -> QCoro::Task<void> {
        steps << "status";
        co_return;
    };
    s.registerDeviceForUser = [this](QString id) { steps << "device:" + id; };
    s.startReminders = [this] { steps << "reminders"; };
    s.startFeedbackWatcher = [this](QString id) { steps << "feedback:" + id; };
    s.appLanguage = [] { return std::optional<QString>("pt-BR"); };
    s.applyUserLanguage = [this](QString c) { steps << "lang:" + c; };
    s.signalTourReady = [this] { steps << "tour"; };
    UpdateInfo info;
    // The last expected step, go:/update-required, depends on the running build counting as older
    // than this minimum.
    info.minimumVersion = "9.0.0";
    s.checkForUpdate = [info]() -> QCoro::Task<std::optional<UpdateInfo>> { co_return info; };
    s.go = [this](QString l, QVariant) { steps << "go:" + l; };
    SessionLifecycle life(s);
    runTask(life.runSignInStart());
    // "pull" and "sync" come from the fixture's own fakes, since hasMarker is false. The frame
    // queue is not flushed here, so every listed step must happen without waiting for a frame.
    EXPECT_EQ(steps, (QStringList{"theme", "settings", "forceLogout", "status", "device:u1", "reminders", "feedback:u1",
                                  "pull", "sync", "lang:pt-BR", "tour", "go:/update-required"}));

    steps.clear();
    life.services().refreshAccountStatus = []() -> QCoro::Task<void> {
        throw std::runtime_error("boom");
        // Never reached, but the keyword makes the lambda a coroutine, so the exception travels
        // through the returned task instead of leaving the call itself.
        co_return;
    };
    runTask(life.runSignInStart());
    // The replaced status fake throws without recording anything, so the list ends at the step
    // before it, and device registration and all later steps are absent.
    EXPECT_EQ(steps, (QStringList{"theme", "settings", "forceLogout"}));
    EXPECT_TRUE(log::recentLines().join('\n').contains(QString::fromUtf8("❌ Login init error: ")));
    // The running flag must be cleared on the failure path too.
    EXPECT_FALSE(life.signInRunning());
}

TEST_F(LifecycleTest, SignOutKeepsUnsentChangesUnlessConfirmed) {
    QList<bool> resets;
    QStringList stopped;
    s.resetSync = [&](bool discard) -> QCoro::Task<void> {
        resets << discard;
        co_return;
    };
    s.stopReminders = [&] { stopped << "reminders"; };
    s.stopFeedbackWatcher = [&] { stopped << "feedback"; };
    s.resetAccountStatus = [&] { stopped << "status"; };
    s.resetUserServices = [&] { stopped << "services"; };
    bool confirmed = false;
    // Reading the confirmation also clears it, so one confirmation covers one sign-out.
    s.takeDiscardUnsent = [&] { return std::exchange(confirmed, false); };
    SessionLifecycle life(s);

    life.runSignOutSteps();
    EXPECT_TRUE(resets.isEmpty());  // the reset waits for the next frame
    flushFrames();
    EXPECT_EQ(resets, (QList<bool>{false}));
    EXPECT_EQ(stopped, (QStringList{"reminders", "feedback", "status", "services"}));

    confirmed = true;
    life.runSignOutSteps();
    flushFrames();
    // The list is not cleared between the runs: false is from the unconfirmed sign-out, true from
    // the confirmed one.
    EXPECT_EQ(resets, (QList<bool>{false, true}));
}

// ---- the record page guard ----

TEST(RecordRouteGuard, RecognisesRecordPages) {
    struct Case {
        const char* location;
        const char* table;  // nullptr: not a record page
    };
    const Case cases[] = {
        {"/jobs/j1", "jobs"},    {"/clients/c1?tab=notes", "clients"},
        {"/todo/t1", "todos"},   {"/inbound/o1", "inbound_orders"},
        {"/vault/v1", "vault"},  {"/jobs", nullptr},
        {"/jobs/new", nullptr},  {"/settings/profile", nullptr},
        {"/dashboard", nullptr}, {"/clients/form-links", nullptr},
    };
    for (const Case& c : cases) {
        const auto r = recordRouteFor(c.location);
        // The assertion ends the test on a mismatch, so c.table is not null when it is compared
        // below.
        ASSERT_EQ(r.has_value(), c.table != nullptr) << c.location;
        if (r) {
            EXPECT_EQ(r->table, c.table) << c.location;
        }
    }
}

TEST(RecordRouteGuard, RefusesAnotherUsersRecord) {
    QHash<QString, QString> owners{{"jobs/mine", "u1"}, {"jobs/theirs", "u2"}};
    // The coroutine reads owners through the lambda's capture, so the lambda must stay alive until
    // the task ends; the named variable ensures that.
    RecordOwnerLookup lookup = [&](RecordRoute r) -> QCoro::Task<std::optional<QString>> {
        const QString k = r.table + "/" + r.id;
        // An empty result means no such record, which the guard reports as missing rather than
        // foreign.
        if (!owners.contains(k)) co_return std::nullopt;
        co_return owners.value(k);
    };
    const std::optional<QString> me = QStringLiteral("u1");
    EXPECT_EQ(runTask(checkRecordRoute("/jobs/mine", me, lookup)), RecordAccess::allowed);
    EXPECT_EQ(runTask(checkRecordRoute("/jobs/theirs", me, lookup)), RecordAccess::foreign);
    EXPECT_EQ(runTask(checkRecordRoute("/jobs/gone", me, lookup)), RecordAccess::missing);
    // With nobody signed in, even an existing record counts as foreign.
    EXPECT_EQ(runTask(checkRecordRoute("/jobs/mine", std::nullopt, lookup)), RecordAccess::foreign);
    EXPECT_EQ(runTask(checkRecordRoute("/dashboard", me, lookup)), RecordAccess::notARecord);
}

}  // namespace
}  // namespace qw
