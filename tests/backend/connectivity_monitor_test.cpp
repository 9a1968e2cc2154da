// The connectivity monitor with a manual clock, injected interface list and
// name resolution, and the stand-in's health endpoint on loopback.
#include "backend_fixture.h"

#include "core/log.h"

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
    mon->onPlatformChange({InterfaceKind::none});
    EXPECT_EQ(mon->burstTimerCount(), 3);
    timers.advance(2s);  // the first burst's 1 s check has run
    EXPECT_EQ(mon->burstTimerCount(), 2);
    mon->onPlatformChange({InterfaceKind::none});
    EXPECT_EQ(mon->burstTimerCount(), 3);
    timers.advance(999ms);
    EXPECT_EQ(mon->burstTimerCount(), 3) << "counted from the second event";
    timers.advance(1ms);
    EXPECT_EQ(mon->burstTimerCount(), 2);
    timers.advance(14s);
    EXPECT_EQ(mon->burstTimerCount(), 0);
}

// The follow-up probes are armed once the change's own evaluation has finished: the 1 s probe
// never runs beside it.
TEST_F(ConnectivityTest, FollowUpProbesStartAfterTheChangesEvaluation) {
    int evaluations = 0;
    QObject::connect(mon.get(), &ConnectivityMonitor::evaluated, [&] { ++evaluations; });
    mon->onPlatformChange({InterfaceKind::wifi});  // waits for the health probe
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(mon->burstTimerCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return evaluations == 1; }));
    EXPECT_EQ(mon->state(), ConnectivityState::online);
    EXPECT_EQ(mon->burstTimerCount(), 3);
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

}  // namespace
}  // namespace qw::testing
