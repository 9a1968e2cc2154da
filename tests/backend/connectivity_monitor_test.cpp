// The connectivity monitor with a manual clock, injected interface list and
// name resolution, and the stand-in's health endpoint on loopback.
#include "backend_fixture.h"

#include "core/log.h"

#include "support/unused_port.h"

#include <memory>

namespace qw::testing {
namespace {

using namespace std::chrono_literals;

class ConnectivityTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        ConnectivityMonitor::Deps d;
        d.timers = &timers;
        d.interfaces = [this] { return kinds; };
        d.resolve = [this](QString host) -> QCoro::Task<bool> {
            lookups << host;
            co_return resolves;
        };
        d.restBaseUrl = [this] { return server->url() + "/rest/v1/"; };
        d.hosts = {"a.invalid", "b.invalid", "c.invalid"};
        mon = std::make_unique<ConnectivityMonitor>(d);
    }

    // Manual timers, the fixture's interface list, every name resolving, the stand-in's health endpoint.
    ConnectivityMonitor::Deps namesResolve() {
        ConnectivityMonitor::Deps d;
        d.timers = &timers;
        d.interfaces = [this] { return kinds; };
        d.resolve = [](QString) -> QCoro::Task<bool> { co_return true; };
        d.restBaseUrl = [this] { return server->url() + "/rest/v1"; };
        d.hosts = {"a.invalid"};
        return d;
    }

    void backendDown() {
        dev::Fault f;
        f.pathContains = "/auth/v1/health";
        f.status = 503;
        f.times = -1;
        server->injectFault(f);
    }

    // Advances the manual clock and waits for the evaluation that a due timer started.
    void advanceAndSettle(std::chrono::milliseconds by) {
        int done = 0;
        QObject guard;
        QObject::connect(mon.get(), &ConnectivityMonitor::evaluated, &guard, [&] { ++done; });
        timers.advance(by);
        ASSERT_TRUE(waitUntil([&] { return done > 0; }));
    }

    ManualTimerSource timers;
    QList<InterfaceKind> kinds{InterfaceKind::wifi};
    bool resolves = true;
    QStringList lookups;
    std::unique_ptr<ConnectivityMonitor> mon;
};

TEST_F(ConnectivityTest, EvaluationCombinesInterfacesNamesAndHealth) {
    struct Case {
        const char* name;
        QList<InterfaceKind> kinds;
        bool resolves;
        bool healthDown;
        ConnectivityState expected;
        int lookups;
        bool probed;
    };
    const std::vector<Case> cases = {
        {"only none", {InterfaceKind::none}, true, false, ConnectivityState::offline, 0, false},
        {"no list", {}, true, false, ConnectivityState::offline, 0, false},
        {"names fail", {InterfaceKind::wifi}, false, false, ConnectivityState::offline, 3, false},
        {"health 503", {InterfaceKind::ethernet}, true, true, ConnectivityState::limited, 3, true},
        {"health 401 answers", {InterfaceKind::ethernet}, true, false, ConnectivityState::online, 3, true},
        {"none beside wifi",
         {InterfaceKind::none, InterfaceKind::wifi},
         true,
         false,
         ConnectivityState::online,
         3,
         true},
    };
    for (const auto& c : cases) {
        server->clearFaults();
        if (c.healthDown) backendDown();
        lookups.clear();
        resolves = c.resolves;
        const int before = server->requestCount();
        run(mon->evaluate(c.kinds));
        EXPECT_EQ(mon->state(), c.expected) << c.name;
        EXPECT_EQ(lookups.size(), c.lookups) << c.name;
        EXPECT_EQ(server->requestCount() - before, c.probed ? 1 : 0) << c.name;
    }
}

TEST_F(ConnectivityTest, HealthAddressDropsTheRestPath) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"http://h:1/rest/v1", "http://h:1/auth/v1/health"},
        {"http://h:1/rest/v1/", "http://h:1/auth/v1/health"},
        {"http://h:1", "http://h:1/auth/v1/health"},
        {"http://h:1/REST/V1", "http://h:1/REST/V1/auth/v1/health"},
        {"http://h:1/rest/v1/x", "http://h:1/rest/v1/x/auth/v1/health"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ConnectivityMonitor::healthUrlFor(in), out) << in.toStdString();
}

TEST_F(ConnectivityTest, ChangesAreLoggedAndNotifiedOnlyOnce) {
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    int changes = 0;
    QObject::connect(mon.get(), &ConnectivityMonitor::stateChanged, [&] { ++changes; });
    run(mon->evaluate({InterfaceKind::none}));
    run(mon->evaluate({InterfaceKind::none}));
    log::setSink({});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lines.filter("[ConnectivityMonitor]").size(), 1);
    EXPECT_EQ(lines.filter("[ConnectivityMonitor]").value(0),
              "[ConnectivityMonitor] ConnectivityState.online → ConnectivityState.offline");
}

TEST_F(ConnectivityTest, ReprobesBackOffWhileLimitedInTheForeground) {
    backendDown();
    run(mon->evaluate({InterfaceKind::wifi}));
    ASSERT_EQ(mon->state(), ConnectivityState::limited);
    EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{15s});

    for (auto next : {30s, 60s, 120s, 120s}) {
        const auto current = timers.pendingDelays().at(0);
        advanceAndSettle(current);
        EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{next});
    }

    mon->setForeground(false);
    EXPECT_TRUE(timers.pendingDelays().empty());
    EXPECT_FALSE(mon->recheckPending());
    mon->setForeground(true);
    EXPECT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{15s});
    EXPECT_EQ(mon->recheckAttempt(), 0);

    // The backend comes back: the next re-probe finds it and stops.
    server->clearFaults();
    advanceAndSettle(15s);
    EXPECT_EQ(mon->state(), ConnectivityState::online);
    EXPECT_TRUE(timers.pendingDelays().empty());
}

TEST_F(ConnectivityTest, BurstRestartsFromTheLatestChangeEvent) {
    kinds = {InterfaceKind::none};  // keeps every evaluation local and instant
    mon->onConnectivityChanged({InterfaceKind::none});
    EXPECT_EQ(mon->burstTimerCountForTest(), 3);
    timers.advance(2s);  // the first burst's 1 s check has run
    EXPECT_EQ(mon->burstTimerCountForTest(), 2);
    mon->onConnectivityChanged({InterfaceKind::none});
    EXPECT_EQ(mon->burstTimerCountForTest(), 3);
    timers.advance(999ms);
    EXPECT_EQ(mon->burstTimerCountForTest(), 3) << "counted from the second event";
    timers.advance(1ms);
    EXPECT_EQ(mon->burstTimerCountForTest(), 2);
    timers.advance(14s);
    EXPECT_EQ(mon->burstTimerCountForTest(), 0);
}

// The follow-up probes are armed once the change's own evaluation has finished: the 1 s probe
// never runs beside it.
TEST_F(ConnectivityTest, FollowUpProbesStartAfterTheChangesEvaluation) {
    int evaluations = 0;
    QObject::connect(mon.get(), &ConnectivityMonitor::evaluated, [&] { ++evaluations; });
    mon->onConnectivityChanged({InterfaceKind::wifi});  // waits for the health probe
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(mon->burstTimerCountForTest(), 0);
    ASSERT_TRUE(waitUntil([&] { return evaluations == 1; }));
    EXPECT_EQ(mon->state(), ConnectivityState::online);
    EXPECT_EQ(mon->burstTimerCountForTest(), 3);
}

// The start follows the platform's change stream: an event is evaluated and followed by the
// burst of re-checks; an error of the stream is only logged; the stop ends the subscription.
TEST_F(ConnectivityTest, StartFollowsThePlatformsChangeStream) {
    ConnectivityMonitor::ChangeHandler onChange;
    ConnectivityMonitor::StreamErrorHandler onError;
    // Shared, not a local: a failed assertion leaves the monitor to the fixture, whose teardown ends
    // the subscription after this body has returned.
    auto unsubscribed = std::make_shared<int>(0);
    ConnectivityMonitor::Deps d = namesResolve();
    d.watchChanges = [&](ConnectivityMonitor::ChangeHandler change, ConnectivityMonitor::StreamErrorHandler error) {
        onChange = std::move(change);
        onError = std::move(error);
        return std::function<void()>([unsubscribed] { ++*unsubscribed; });
    };
    mon = std::make_unique<ConnectivityMonitor>(d);
    run(mon->start());
    ASSERT_EQ(mon->state(), ConnectivityState::online);
    ASSERT_TRUE(onChange && onError) << "the start subscribes to the platform's changes";

    onChange({InterfaceKind::none});
    EXPECT_EQ(mon->state(), ConnectivityState::offline);
    EXPECT_EQ(mon->burstTimerCountForTest(), 3);

    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    const std::vector<std::chrono::milliseconds> armed = timers.pendingDelays();
    onError("the bus went away");
    log::setSink({});
    EXPECT_EQ(lines.filter("[ConnectivityMonitor]"),
              QStringList{"[ConnectivityMonitor] stream error: the bus went away"});
    EXPECT_EQ(mon->state(), ConnectivityState::offline) << "the state stays";
    EXPECT_EQ(timers.pendingDelays(), armed) << "the timers stay";
    EXPECT_EQ(*unsubscribed, 0);

    mon->stop();
    EXPECT_EQ(*unsubscribed, 1);
}

// The subscription ends exactly once, whether the monitor is stopped first or only destroyed:
// an event source left subscribed would call into a freed monitor.
TEST_F(ConnectivityTest, SubscriptionEndsOnceOnStopOrDestruction) {
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stopped, then destroyed" : "destroyed while running");
        auto subscribed = std::make_shared<int>(0);
        auto unsubscribed = std::make_shared<int>(0);
        ConnectivityMonitor::Deps d = namesResolve();
        d.watchChanges = [subscribed, unsubscribed](ConnectivityMonitor::ChangeHandler,
                                                    ConnectivityMonitor::StreamErrorHandler) {
            ++*subscribed;
            return std::function<void()>([unsubscribed] { ++*unsubscribed; });
        };
        mon = std::make_unique<ConnectivityMonitor>(d);
        run(mon->start());
        run(mon->start());  // a second start does not subscribe again
        if (stopFirst) mon->stop();
        mon.reset();
        EXPECT_EQ(*subscribed, 1);
        EXPECT_EQ(*unsubscribed, 1);
    }
}

TEST_F(ConnectivityTest, StartEvaluatesAndRechecksEvery120Seconds) {
    kinds = {InterfaceKind::none};
    int evaluations = 0;
    QObject::connect(mon.get(), &ConnectivityMonitor::evaluated, [&] { ++evaluations; });
    run(mon->start());
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(mon->state(), ConnectivityState::offline);
    mon->setForeground(false);  // no re-probes, only the periodic check
    timers.advance(119s);
    EXPECT_EQ(evaluations, 1);
    timers.advance(1s);
    EXPECT_EQ(evaluations, 2);
    timers.advance(240s);
    EXPECT_EQ(evaluations, 4);
    mon->stop();
    timers.advance(600s);
    EXPECT_EQ(evaluations, 4);
}

// Signed in, online and idle: nothing is sent, yet a backend that goes away shows within half a
// minute (and the time its health check may take), not only at the 120 s re-check or with the
// first write that fails; the monitor then says why.
TEST_F(ConnectivityTest, AnIdleSignedInProgramNoticesAnOutageWithinHalfAMinute) {
    signUp(*client, "idle@example.com");
    const test::RefusingLoopbackPort closed;
    const QString refusing = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    struct Case {
        const char* name;
        std::function<void()> outage;
        BackendFaultKind kind;
    };
    QString base;
    const std::vector<Case> cases = {
        {"health answers 503", [&] { backendDown(); }, BackendFaultKind::serverError},
        {"nothing listens any more", [&] { base = refusing; }, BackendFaultKind::refused},
        {"the server falls silent",
         [&] {
             dev::Fault f;
             f.pathContains = "/auth/v1/health";
             f.hang = true;
             f.times = -1;
             server->injectFault(f);
         },
         BackendFaultKind::noAnswer},
    };
    for (const Case& c : cases) {
        server->clearFaults();
        base = server->url();
        ConnectivityMonitor::Deps d;
        d.timers = &timers;
        d.interfaces = [] { return QList<InterfaceKind>{InterfaceKind::wifi}; };
        d.resolve = [](QString) -> QCoro::Task<bool> { co_return true; };
        d.restBaseUrl = [&] { return base + "/rest/v1"; };
        d.reloadConfig = [] { return false; };
        d.hosts = {"a.invalid"};
        d.probeTimeout = 300ms;  // the silent server's probes end by it
        mon = std::make_unique<ConnectivityMonitor>(d);
        run(mon->start());
        ASSERT_EQ(mon->state(), ConnectivityState::online) << c.name;
        EXPECT_FALSE(mon->problem().has_value()) << c.name;
        c.outage();
        timers.advance(29s);
        EXPECT_TRUE(mon->watchPending()) << c.name << ": nothing asked before the interval";
        advanceAndSettle(1s);
        EXPECT_EQ(mon->state(), ConnectivityState::limited) << c.name;
        ASSERT_TRUE(mon->problem().has_value()) << c.name;
        EXPECT_EQ(mon->problem()->kind, c.kind) << c.name;
        EXPECT_FALSE(mon->watchPending()) << c.name << ": the re-probes take over";
        mon->stop();
    }
    server->clearFaults();
}

// The watch asks only when nobody else does: answered traffic postpones it, and a program that
// is signed out or in the background is left alone (its tick re-arms without a request).
TEST_F(ConnectivityTest, TheIdleWatchAsksOnlyWhenNothingElseTellsAndSomeoneIsSignedIn) {
    backendDown();
    bool signedIn = false;
    ConnectivityMonitor::Deps d;
    d.timers = &timers;
    d.interfaces = [] { return QList<InterfaceKind>{InterfaceKind::wifi}; };
    d.resolve = [](QString) -> QCoro::Task<bool> { co_return true; };
    d.restBaseUrl = [this] { return server->url() + "/rest/v1"; };
    d.hosts = {"a.invalid"};
    d.signedIn = [&] { return signedIn; };
    mon = std::make_unique<ConnectivityMonitor>(d);
    server->clearFaults();
    run(mon->start());
    ASSERT_EQ(mon->state(), ConnectivityState::online);
    backendDown();

    // Signed out: the tick finds nobody to keep in step and waits another interval.
    timers.advance(30s);
    EXPECT_TRUE(mon->watchPending()) << "no request went out";
    EXPECT_EQ(mon->state(), ConnectivityState::online);

    signedIn = true;
    mon->setForeground(false);
    EXPECT_FALSE(mon->watchPending()) << "not in the background";
    timers.advance(10s);
    mon->setForeground(true);
    EXPECT_EQ(timers.pendingDelays().back(), 30s) << "a whole interval from the return";

    // An answer of the server 20 s in postpones the check to 30 s after it (all before the
    // 120 s re-check, which would evaluate on its own).
    timers.advance(20s);
    mon->reportServerAnswered();
    timers.advance(10s);
    EXPECT_TRUE(mon->watchPending());
    EXPECT_EQ(mon->state(), ConnectivityState::online);
    advanceAndSettle(20s);
    EXPECT_EQ(mon->state(), ConnectivityState::limited);
    server->clearFaults();
}

}  // namespace
}  // namespace qw::testing
