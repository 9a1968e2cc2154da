// Every backend request ends by its deadline, also against a server that
// accepts and never answers or trickles its answer; what requests see moves
// the connectivity state (a killed server shows, its return clears it).
#include "backend_fixture.h"

#include "backend/realtime_client.h"
#include "backend/supabase_call.h"
#include "support/silent_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

namespace qw::testing {
namespace {

using namespace std::chrono_literals;
using test::SilentServer;

AuthSession keptExpiredSession() {
    AuthSession s;
    s.accessToken = "old-access";
    s.refreshToken = "old-refresh";
    s.expiresAt = QDateTime::currentSecsSinceEpoch() - 3600;
    s.user = AuthUser::fromJson(Json{{"id", "u-1"}, {"email", "kept@example.com"}});
    return s;
}

// Restores the kept session, waiting at most `ms` (a start that hangs must
// fail the test, not stall it); `done` tells whether it ended.
std::optional<AuthSession> restoreWithin(BackendClient& client, int ms, bool* done) {
    auto out = std::make_shared<std::optional<AuthSession>>();
    auto finished = std::make_shared<bool>(false);
    [](BackendClient* c, std::shared_ptr<std::optional<AuthSession>> out,
       std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        auto restoring = c->restoreSession();
        *out = co_await std::move(restoring);
        *finished = true;
    }(&client, out, finished);
    *done = waitUntil([&] { return *finished; }, ms);
    return *out;
}

class RequestDeadlineTest : public ::testing::Test {
protected:
    void SetUp() override { ConnectivityMonitor::setInstance(&monitor); }
    void TearDown() override {
        BackendClient::setInstance(nullptr);
        ConnectivityMonitor::setInstance(nullptr);
    }
    ConnectivityMonitor monitor;
};

TEST_F(RequestDeadlineTest, EveryKindOfCallEndsByItsDeadline) {
    enum class Expect { timeout, authUnreachable };
    struct Case {
        const char* name;
        SilentServer::Mode mode;
        // Requests outside the wrapper use the client's bound; the wrapper's own
        // bound must reach the request it started.
        bool clientBound;
        std::function<QCoro::Task<void>(BackendClient*)> call;
        Expect expect;
    };
    auto viaWrapper = [](std::function<QCoro::Task<Json>()> call) -> QCoro::Task<void> {
        co_await supabaseCall<Json>(std::move(call), 400ms);
    };
    const std::vector<Case> cases = {
        {"table read in the wrapper, silent", SilentServer::Mode::silent, false,
         [viaWrapper](BackendClient* c) {
             return viaWrapper([c] { return c->from("clients").select("id").execute(); });
         },
         Expect::timeout},
        {"table read in the wrapper, trickling", SilentServer::Mode::trickle, false,
         [viaWrapper](BackendClient* c) {
             return viaWrapper([c] { return c->from("clients").select("id").execute(); });
         },
         Expect::timeout},
        {"procedure in the wrapper", SilentServer::Mode::trickle, false,
         [viaWrapper](BackendClient* c) { return viaWrapper([c] { return c->rpc("anything"); }); }, Expect::timeout},
        {"function in the wrapper", SilentServer::Mode::silent, false,
         [viaWrapper](BackendClient* c) { return viaWrapper([c] { return c->invokeFunction("fn"); }); },
         Expect::timeout},
        {"storage upload, direct", SilentServer::Mode::silent, true,
         [](BackendClient* c) -> QCoro::Task<void> { co_await c->upload("b", "u/x.jpg", QByteArray(10, 'x')); },
         Expect::timeout},
        {"storage download, trickling", SilentServer::Mode::trickle, true,
         [](BackendClient* c) -> QCoro::Task<void> { co_await c->download("b", "u/x.jpg"); }, Expect::timeout},
        {"sign-in, silent", SilentServer::Mode::silent, true,
         [](BackendClient* c) -> QCoro::Task<void> { co_await c->signInWithPassword("a@example.com", "pw"); },
         Expect::authUnreachable},
        {"sign-in, trickling", SilentServer::Mode::trickle, true,
         [](BackendClient* c) -> QCoro::Task<void> { co_await c->signInWithPassword("a@example.com", "pw"); },
         Expect::authUnreachable},
        {"session refresh", SilentServer::Mode::trickle, true,
         [](BackendClient* c) -> QCoro::Task<void> {
             c->setSession(keptExpiredSession());
             co_await c->refreshSession();
         },
         Expect::authUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A byte every 100 ms: a per-byte idle time-out would never fire.
        SilentServer server(c.mode, 100ms);
        BackendClient client(BackendConfig{server.url(), "anon"}, std::make_shared<MemorySessionStore>());
        client.setAutoRefresh(false);
        BackendClient::setInstance(&client);
        if (c.clientBound) client.setRequestTimeout(400ms);
        QElapsedTimer clock;
        clock.start();
        try {
            runTask(c.call(&client));
            ADD_FAILURE() << "no failure";
        } catch (const AuthRetryableError& e) {
            EXPECT_EQ(c.expect, Expect::authUnreachable) << e.what();
        } catch (const TimeoutException& e) {
            EXPECT_EQ(c.expect, Expect::timeout) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "wrong failure: " << e.what();
        }
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_GE(server.accepted(), 1);
        // The request itself was given up, not only the wait for it.
        EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 2000));
        BackendClient::setInstance(nullptr);
    }
}

TEST_F(RequestDeadlineTest, TheCallsDeadlineRaisesTheRequestsOwnTimeOut) {
    // The request is cancelled by the call's deadline before the call gives
    // up, so the failure names the request and the server counts as silent.
    SilentServer server(SilentServer::Mode::silent);
    BackendClient client(BackendConfig{server.url(), "anon"}, std::make_shared<MemorySessionStore>());
    client.setAutoRefresh(false);
    BackendClient::setInstance(&client);
    monitor.reportServerAnswered();
    try {
        runTask(supabaseCall<Json>([c = &client] { return c->from("clients").select("id").execute(); }, 300ms));
        ADD_FAILURE() << "no failure";
    } catch (const TimeoutException& e) {
        EXPECT_TRUE(e.message().contains("no answer to GET /rest/v1/clients")) << e.message().toStdString();
        EXPECT_EQ(e.afterMs(), 300);
    }
    EXPECT_EQ(monitor.state(), ConnectivityState::limited);
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 2000));
}

TEST_F(RequestDeadlineTest, ARequestStartedAfterItsDeadlinePassedEndsByItsBound) {
    // A call that gave up lets its task run on; a request that task starts
    // late must not wait for a deadline that will never come again.
    SilentServer server(SilentServer::Mode::silent);
    BackendClient client(BackendConfig{server.url(), "anon"}, std::make_shared<MemorySessionStore>());
    client.setAutoRefresh(false);
    auto passed = std::make_shared<RequestDeadline>();
    passed->pass();
    QCoro::Task<Json> late = [&] {
        const RequestDeadlineScope scope(300ms, passed);
        return client.from("clients").select("id").execute();
    }();
    QCoro::Task<Json> guarded = withTimeout<Json>(std::move(late), 5s, QStringLiteral("test guard"));
    try {
        runTask(std::move(guarded));
        ADD_FAILURE() << "no failure";
    } catch (const TimeoutException& e) {
        EXPECT_TRUE(e.message().contains("no answer to")) << e.message().toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 2000));
}

TEST_F(RequestDeadlineTest, WithoutAGivenBoundTheConnectivityChoosesIt) {
    BackendClient client(BackendConfig{"http://127.0.0.1:9", "anon"}, std::make_shared<MemorySessionStore>());
    EXPECT_EQ(client.requestTimeout(), 15s);
    client.setRequestTimeout(2s);
    EXPECT_EQ(client.requestTimeout(), 2s);
}

TEST_F(RequestDeadlineTest, KeptExpiredSessionSurvivesASilentServerAtStart) {
    SilentServer server(SilentServer::Mode::silent);
    auto store = std::make_shared<MemorySessionStore>();
    runTask(store->save(QByteArray::fromStdString(keptExpiredSession().toJson().dump())));
    // As in the program: automatic refresh on, so the refresh's own request
    // must not wait for a refresh.
    BackendClient client(BackendConfig{server.url(), "anon"}, store);
    client.setRequestTimeout(300ms);
    bool done = false;
    const std::optional<AuthSession> restored = restoreWithin(client, 3000, &done);
    ASSERT_TRUE(done) << "the start waits for ever";
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->user.id, "u-1");
    EXPECT_TRUE(store->contents().has_value());
    client.setAutoRefresh(false);
}

class ServerOutageTest : public BackendFixture {
protected:
    // A monitor on real timers that sees a network and resolving names: only the backend
    // decides its state. Its first re-probe comes after 15 s.
    static ConnectivityMonitor::Deps networkUp() {
        ConnectivityMonitor::Deps d;
        d.interfaces = [] { return QList<InterfaceKind>{InterfaceKind::ethernet}; };
        d.resolve = [](QString) -> QCoro::Task<bool> { co_return true; };
        return d;
    }
    // Far below the first re-probe: a state seen within it came from the request itself.
    static constexpr int kBeforeAnyReprobeMs = 3000;

    // A new server on the same data: `port` 0 takes any free one.
    void startServerAgain(quint16 port) {
        dev::DevBackend::Options o = serverOptions();
        o.port = port;
        server = std::make_unique<dev::DevBackend>(o);
        server->start();
    }
    static void writeEnv(const QString& path, const QString& url, const QString& key) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("SUPABASE_URL=%1\nSUPABASE_ANON_KEY=%2\n").arg(url, key).toUtf8());
    }
};

TEST_F(ServerOutageTest, EveryKindOfCallShowsTheOutageBeforeAnyReprobe) {
    signUp(*client, "kinds@example.com");
    const quint16 port = server->port();
    server.reset();
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(BackendClient*)> call;
    };
    auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const std::vector<Case> cases = {
        {"table", [ignore](BackendClient* c) { return ignore(c->from("clients").select("id").execute()); }},
        {"procedure", [ignore](BackendClient* c) { return ignore(c->rpc("anything")); }},
        {"auth", [ignore](BackendClient* c) { return ignore(c->getUser()); }},
        {"storage", [ignore](BackendClient* c) { return ignore(c->download("job-files", "a.jpg")); }},
        {"function", [ignore](BackendClient* c) { return ignore(c->invokeFunction("fn")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectivityMonitor fresh(networkUp());
        ConnectivityMonitor::setInstance(&fresh);
        ASSERT_EQ(fresh.state(), ConnectivityState::online);
        bool failed = false;
        [](std::function<QCoro::Task<void>(BackendClient*)> call, BackendClient* client,
           bool* failed) -> QCoro::Task<void> {
            try {
                co_await call(client);
            } catch (const std::exception&) {}
            *failed = true;
        }(c.call, client.get(), &failed);
        EXPECT_TRUE(waitUntil([&] { return fresh.state() == ConnectivityState::limited; }, kBeforeAnyReprobeMs));
        EXPECT_TRUE(waitUntil([&] { return failed; }, kBeforeAnyReprobeMs));
        EXPECT_TRUE(fresh.recheckPending()) << "the re-probes look for its return";
        fresh.cancelRecheck();
        ConnectivityMonitor::setInstance(monitor.get());
    }

    // Back again: the next probe finds it (an answered call does too, see above).
    ConnectivityMonitor probing(networkUp());
    ConnectivityMonitor::setInstance(&probing);
    EXPECT_ANY_THROW(run(client->health()));
    ASSERT_EQ(probing.state(), ConnectivityState::limited);
    startServerAgain(port);
    ASSERT_EQ(server->port(), port);
    run(probing.recheck());
    EXPECT_EQ(probing.state(), ConnectivityState::online);
    EXPECT_FALSE(probing.recheckPending());
    ConnectivityMonitor::setInstance(monitor.get());
}

// The realtime socket is a call to the backend too: an idle program learns of the outage
// when its socket drops, not from the next periodic check, and of the return when it joins.
TEST_F(ServerOutageTest, ADroppedRealtimeSocketShowsTheOutageAtOnce) {
    const QString user = signUp(*client, "socket@example.com");
    ConnectivityMonitor watching(networkUp());
    ConnectivityMonitor::setInstance(&watching);
    client->realtime().reconnectDelays = {std::chrono::milliseconds(50)};
    std::vector<RealtimeStatus> statuses;
    RealtimeChannel* ch = client->realtime().channel("quillworth_sync_" + user);
    ch->subscribe([&](RealtimeStatus s, const QString&) { statuses.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return !statuses.empty() && statuses.back() == RealtimeStatus::subscribed; }));
    const quint16 port = server->port();

    server.reset();
    EXPECT_TRUE(waitUntil([&] { return watching.state() == ConnectivityState::limited; }, kBeforeAnyReprobeMs));

    startServerAgain(port);
    EXPECT_TRUE(waitUntil([&] { return watching.state() == ConnectivityState::online; }, kBeforeAnyReprobeMs));
    client->realtime().removeChannel(ch);
    watching.cancelRecheck();
    ConnectivityMonitor::setInstance(monitor.get());
}

// A backend that comes back on another port is found from the `.env` again: right after a
// failed call when the file already names it, else at the next re-probe.
TEST_F(ServerOutageTest, AMovedServerIsFoundFromTheEnvFileAgain) {
    const QString env = dir.path() + "/.env";
    writeEnv(env, server->url(), server->anonKey());
    BackendClient moving(BackendConfig::fromEnvFile(env), std::make_shared<MemorySessionStore>());
    moving.setAutoRefresh(false);
    moving.setConfigSource([env] { return BackendConfig::reread(env); });
    BackendClient::setInstance(&moving);
    ManualTimerSource timers;
    ConnectivityMonitor::Deps d = networkUp();
    d.timers = &timers;
    ConnectivityMonitor watching(d);
    ConnectivityMonitor::setInstance(&watching);
    run(moving.health());
    const QString oldUrl = server->url();

    // Gone, and the file still names the old address: the call fails and nothing moves.
    server.reset();
    EXPECT_ANY_THROW(run(moving.health()));
    EXPECT_EQ(watching.state(), ConnectivityState::limited);
    EXPECT_EQ(moving.config().url, oldUrl);

    // Back on another port with a new file: the next re-probe reads it and finds the server.
    startServerAgain(0);
    ASSERT_NE(server->url(), oldUrl);
    writeEnv(env, server->url(), server->anonKey());
    ASSERT_EQ(timers.pendingDelays(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(15)});
    timers.advance(std::chrono::seconds(15));
    EXPECT_TRUE(waitUntil([&] { return watching.state() == ConnectivityState::online; }, kBeforeAnyReprobeMs));
    EXPECT_EQ(moving.config().url, server->url());
    const int before = server->requestCount();
    run(moving.health());
    EXPECT_GT(server->requestCount(), before) << "calls go to the new address";

    // Moved again while online: the first failed call reads the file and the monitor
    // checks the new address at once, without waiting for a re-probe.
    server.reset();
    startServerAgain(0);
    writeEnv(env, server->url(), server->anonKey());
    EXPECT_ANY_THROW(run(moving.health()));
    EXPECT_EQ(moving.config().url, server->url());
    EXPECT_TRUE(waitUntil([&] { return watching.state() == ConnectivityState::online; }, kBeforeAnyReprobeMs));
    run(moving.health());

    ConnectivityMonitor::setInstance(monitor.get());
    BackendClient::setInstance(client.get());
}

TEST_F(ServerOutageTest, KilledServerShowsAtOnceAndClearsWhenItAnswersAgain) {
    signUp(*client, "outage@example.com");
    ASSERT_EQ(monitor->state(), ConnectivityState::online);
    QSignalSpy changes(monitor.get(), &ConnectivityMonitor::stateChanged);
    const quint16 port = server->port();
    server.reset();

    EXPECT_ANY_THROW(run(client->from("clients").select("id").execute()));
    EXPECT_EQ(monitor->state(), ConnectivityState::limited) << "one refused request is enough";
    EXPECT_EQ(changes.count(), 1);
    // The monitor now looks for the server's return by itself.
    EXPECT_TRUE(monitor->recheckPending());

    // An answer that is an error still shows that the server is there.
    dev::DevBackend::Options o;
    o.dataDir = dir.path() + "/dev";
    o.passwordIterations = 1000;
    o.port = port;
    server = std::make_unique<dev::DevBackend>(o);
    server->start();
    ASSERT_EQ(server->port(), port);
    EXPECT_ANY_THROW(run(client->from("no_such_table").select("id").execute()));
    EXPECT_EQ(monitor->state(), ConnectivityState::online);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ServerOutageTest, KeptExpiredSessionIsRefreshedAtStartWhenTheServerAnswers) {
    signUp(*client, "kept@example.com");
    AuthSession kept = *client->currentSession();
    kept.expiresAt = QDateTime::currentSecsSinceEpoch() - 60;
    auto store = std::make_shared<MemorySessionStore>();
    run(store->save(QByteArray::fromStdString(kept.toJson().dump())));
    BackendClient again(BackendConfig{server->url(), server->anonKey()}, store);
    bool done = false;
    const std::optional<AuthSession> restored = restoreWithin(again, 5000, &done);
    ASSERT_TRUE(done) << "the refresh waited for itself";
    ASSERT_TRUE(restored.has_value());
    EXPECT_FALSE(restored->isExpired(QDateTime::currentSecsSinceEpoch()));
    again.setAutoRefresh(false);
}

TEST_F(ServerOutageTest, OfflineIsThePlatformsVerdictAndAnswersDoNotLiftIt) {
    ConnectivityMonitor::Deps deps;
    deps.interfaces = [] { return QList<InterfaceKind>{InterfaceKind::none}; };
    ConnectivityMonitor offline(deps);
    runTask(offline.recheck());
    ASSERT_EQ(offline.state(), ConnectivityState::offline);
    ConnectivityMonitor::setInstance(&offline);
    offline.reportServerAnswered();
    offline.reportServerUnreachable("refused");
    EXPECT_EQ(offline.state(), ConnectivityState::offline);
    offline.cancelRecheck();
    ConnectivityMonitor::setInstance(monitor.get());
}

}  // namespace
}  // namespace qw::testing
