// The call wrapper: time-out choice, the expired-token test, one refresh and
// one repetition, the refresh shared by concurrent calls, the user accessors
// and the session check.
#include "backend_fixture.h"

#include "backend/network_errors.h"
#include "backend/supabase_call.h"
#include "core/log.h"

namespace qw::testing {
namespace {

using namespace std::chrono_literals;

// A given bound wins over the connection's state in either direction: 4 s stays below the 5 s used
// offline, and 60 s above the 15 s used online.
TEST(CallTimeout, ChosenByConnectivityUnlessGiven) {
    struct Case {
        std::optional<std::chrono::milliseconds> given;
        ConnectivityState state;
        std::chrono::milliseconds expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, ConnectivityState::online, 15s}, {std::nullopt, ConnectivityState::limited, 30s},
        {std::nullopt, ConnectivityState::offline, 5s}, {4s, ConnectivityState::offline, 4s},
        {60s, ConnectivityState::online, 60s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseCallTimeout(c.given, c.state), c.expected) << toString(c.state).toStdString();
}

TEST(ExpiredSessionError, CodesAndMessagesIgnoringCase) {
    struct Case {
        std::optional<QString> code;
        QString message;
        bool expired;
    };
    // Code and message are judged separately, and one is enough: 401 counts whatever the message,
    // and 400 counts once the message speaks of an expired JWT. The last row shows that codes
    // match whole, since "4010" begins with 401, and that "expired" without JWT is not enough.
    const std::vector<Case> cases = {
        {QString("401"), "anything", true},
        {QString("PGRST301"), "", true},
        {QString("pgrst301"), "", true},
        {QString("400"), "JWT EXPIRED", true},
        {QString("403"), "token: jwt is expired", true},
        {std::nullopt, "Invalid JWT", true},
        {std::nullopt, "INVALID jwt signature", true},
        {QString("PGRST116"), "0 rows", false},
        {QString("42501"), "permission denied", false},
        {std::nullopt, "", false},
        {QString("4010"), "expired session", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isExpiredSessionError(c.code, c.message), c.expired)
            << c.code.value_or("<none>").toStdString() << " / " << c.message.toStdString();
}

class SupabaseCallTest : public BackendFixture {
protected:
    QCoro::Task<Json> selectClients() { return client->from("clients").select("id").execute(); }
    // Gives a function, not a task: a task runs once, while supabaseCall has to send the request
    // again after a refresh. The raw pointer is taken here, so `client` must stay the same object
    // until the call ends.
    std::function<QCoro::Task<Json>()> selectCall() {
        return [c = client.get()] { return c->from("clients").select("id").execute(); };
    }
};

TEST_F(SupabaseCallTest, TimeOutIsItsOwnKindAndNotRetried) {
    signUp(*client, "slow@example.com");
    dev::Fault hang;
    hang.pathContains = "/rest/v1/clients";
    hang.hang = true;
    server->injectFault(hang);
    const int before = server->requestCount();
    try {
        run(supabaseCall<Json>(selectCall(), 150ms));
        ADD_FAILURE() << "a hanging request did not time out";
    } catch (const TimeoutException& e) {
        EXPECT_EQ(e.afterMs(), 150);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong failure kind: " << e.what();
    }
    EXPECT_EQ(server->requestCount() - before, 1) << "no repetition after a time-out";
    server->clearFaults();

    // A connection that breaks is a network failure, told apart from a time-out.
    dev::Fault drop;
    drop.pathContains = "/rest/v1/clients";
    drop.dropConnection = true;
    // A request dropped just once would be sent again by the network layer and succeed, so the
    // fault stays until cleared.
    drop.times = -1;
    server->injectFault(drop);
    try {
        run(supabaseCall<Json>(selectCall(), 2s));
        ADD_FAILURE() << "a dropped connection did not fail";
    } catch (const NetworkException& e) {
        EXPECT_TRUE(isNetworkError(e));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong failure kind: " << e.what();
    }
    server->clearFaults();

    // A slow answer within the bound succeeds.
    dev::Fault slow;
    slow.pathContains = "/rest/v1/clients";
    slow.delayMs = 100;
    server->injectFault(slow);
    EXPECT_TRUE(run(supabaseCall<Json>(selectCall(), 2s)).is_array());
}

TEST_F(SupabaseCallTest, ExpiredTokenRefreshesOnceAndRepeatsOnce) {
    signUp(*client, "expire@example.com");
    // The server's clock moves and the client's stays, so the expiry comes to light in the
    // server's answer and not by the client's own reckoning.
    serverSkewSecs = 7200;
    const int before = server->refreshCount();
    EXPECT_TRUE(run(supabaseCall<Json>(selectCall())).is_array());
    EXPECT_EQ(server->refreshCount() - before, 1);

    // The repetition's own expired answer goes to the caller: no third try.
    dev::Fault expired;
    expired.pathContains = "/rest/v1/clients";
    expired.status = 401;
    expired.body = R"({"code":"PGRST301","message":"JWT expired","details":null,"hint":null})";
    // The first try and the repetition use the fault up. The refresh goes to another path and gets
    // through, so the count below is 1 + 1 + 1 = 3; a third try would raise it.
    expired.times = 2;
    server->injectFault(expired);
    const int requests = server->requestCount();
    try {
        run(supabaseCall<Json>(selectCall()));
        ADD_FAILURE() << "the second expired answer was not passed on";
    } catch (const RestError& e) {
        EXPECT_EQ(e.code(), "PGRST301");
    }
    EXPECT_EQ(server->requestCount() - requests, 3) << "first try, one refresh, one repetition";

    // Other REST errors are passed on at once.
    const int beforeOther = server->requestCount();
    try {
        // single() needs one row and "x" matches none, which gives PGRST116, a code not taken for
        // an expired session, so neither a refresh nor a repetition follows.
        run(supabaseCall<Json>(
            [c = client.get()] { return c->from("clients").select().eq("id", "x").single().execute(); }));
        ADD_FAILURE();
    } catch (const RestError& e) {
        EXPECT_EQ(e.code(), "PGRST116");
    }
    EXPECT_EQ(server->requestCount() - beforeOther, 1);
}

// Takes `call` by value so that it lives in the coroutine's frame across suspensions; a reference
// would outlast the caller's temporary. The counters have to outlive the task. Failures are
// counted, not thrown, so one can't stop the loop that awaits the others.
QCoro::Task<void> callInto(std::function<QCoro::Task<Json>()> call, int* ok, int* failed) {
    try {
        co_await supabaseCall<Json>(call);
        ++*ok;
    } catch (const std::exception&) {
        ++*failed;
    }
}

TEST_F(SupabaseCallTest, ConcurrentExpiredCallsShareOneRefresh) {
    signUp(*client, "many@example.com");
    serverSkewSecs = 7200;
    const int before = server->refreshCount();
    int ok = 0, failed = 0;
    std::vector<QCoro::Task<void>> calls;
    // QCoro tasks start when created, so all five are under way before the first is awaited.
    // Creating and awaiting them one by one would never have two waiting for the same refresh.
    for (int i = 0; i < 5; ++i) calls.push_back(callInto(selectCall(), &ok, &failed));
    for (auto& t : calls) run(std::move(t));
    EXPECT_EQ(ok, 5);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(server->refreshCount() - before, 1);
}

TEST_F(SupabaseCallTest, RefreshThatFailsLeavesTheFirstError) {
    signUp(*client, "dead@example.com");
    // Copies the session and spoils the refresh token alone; the access token stays one the server
    // issued, so the first answer is an expired one and the refresh is what fails.
    AuthSession s = *client->currentSession();
    s.refreshToken = "not-a-valid-refresh-token";
    client->setSession(s, AuthEvent::tokenRefreshed);
    serverSkewSecs = 7200;
    QStringList lines;
    // The sink refers to the local `lines`, so it has to be taken out again before the test
    // returns.
    log::setSink([&](const QString& l) { lines << l; });
    try {
        run(supabaseCall<Json>(selectCall()));
        ADD_FAILURE();
    } catch (const RestError& e) {
        EXPECT_EQ(e.code(), "PGRST301");
    }
    log::setSink({});
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("[supabaseCall] refreshSession failed: "); }));
}

TEST_F(SupabaseCallTest, CurrentUserAccessors) {
    EXPECT_FALSE(currentUserId());
    EXPECT_FALSE(currentUserEmailOf(client.get()));
    EXPECT_FALSE(currentUserDisplayNameOf(client.get()));
    EXPECT_FALSE(currentUserIdOf(nullptr));

    struct Case {
        Json meta;
        std::optional<QString> expected;
    };
    // display_name comes before full_name, which is used when it stands alone; with neither there
    // is no name, rather than an empty one.
    const std::vector<Case> cases = {
        {Json{{"full_name", "Full Only"}}, QString("Full Only")},
        {Json{{"display_name", "Shown"}, {"full_name", "Full"}}, QString("Shown")},
        {Json::object(), std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto cl = makeClient();
        const QString email = QString("meta%1@example.com").arg(n++);
        const QString id = signUp(*cl, email, "secret-pass", c.meta);
        EXPECT_EQ(currentUserDisplayNameOf(cl.get()), c.expected);
        EXPECT_EQ(currentUserIdOf(cl.get()), id);
        EXPECT_EQ(currentUserEmailOf(cl.get()), email);
    }
    const QString mine = signUp(*client, "me@example.com");
    EXPECT_EQ(currentUserId(), mine);
    EXPECT_EQ(currentUserIdViaProvider(), mine);
}

TEST_F(SupabaseCallTest, AdminCheckIsTrueOnlyForAdmins) {
    const QString id = signUp(*client, "admin@example.com");
    EXPECT_FALSE(run(isCurrentUserAdmin(client.get())));
    server->setAdmin(id, true);
    // The same session now counts as admin without a new sign-in, so the answer has to be asked
    // for at each check and not kept.
    EXPECT_TRUE(run(isCurrentUserAdmin(client.get())));
    dev::Fault broken;
    broken.pathContains = "current_user_is_admin";
    broken.status = 500;
    // The user is still an admin here, so the false below comes from the failure alone.
    server->injectFault(broken);
    EXPECT_FALSE(run(isCurrentUserAdmin(client.get()))) << "a failure counts as not admin";
}

TEST_F(SupabaseCallTest, CheckSessionKeepsOfflineSessionsAndEndsRejectedOnes) {
    signUp(*client, "check@example.com");
    // Not expired: nothing is sent.
    const int before = server->requestCount();
    run(checkSession());
    EXPECT_EQ(server->requestCount(), before);

    // Here the client's clock moves, unlike with serverSkewSecs, so the client itself takes the
    // session for expired and checkSession tries a refresh.
    client->setClock([] { return QDateTime::currentSecsSinceEpoch() + 7200; });
    dev::Fault drop;
    drop.pathContains = "/auth/v1/token";
    drop.dropConnection = true;
    drop.times = -1;  // the network layer retries a dropped request once
    server->injectFault(drop);
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    const QString tokenBefore = client->currentSession()->accessToken;
    run(checkSession());
    log::setSink({});
    ASSERT_TRUE(client->currentSession()) << "no network: the session stays";
    EXPECT_EQ(client->currentSession()->accessToken, tokenBefore);
    EXPECT_TRUE(lines.contains("[SessionCheck] Network error (offline) — keeping session."));
    server->clearFaults();

    // The connection works again and the clock is still ahead, so the refresh now reaches the
    // server, which refuses the unknown token. A refusal ends the session, where the broken
    // connection before it did not.
    AuthSession s = *client->currentSession();
    s.refreshToken = "revoked-or-unknown";
    client->setSession(s, AuthEvent::tokenRefreshed);
    AuthEvents events(client.get());
    run(checkSession());
    EXPECT_FALSE(client->currentSession());
    // The check's sign-out carries the same reason as one the user asks for, so the reason doesn't
    // tell the two apart.
    EXPECT_EQ(client->lastSignOutReason(), SignOutReason::userRequested);
    ASSERT_GE(events.count(), 1);
    EXPECT_EQ(events.last(), AuthEvent::signedOut);
}

// A wrong public key makes the server refuse every call, the refresh too: that is the
// program's setting, not the user's session, which stays for when the key is mended.
TEST_F(SupabaseCallTest, CheckSessionKeepsTheSessionWhenTheServerRefusesThePublicKey) {
    signUp(*client, "key@example.com");
    const BackendConfig good = client->config();
    // Changes the key and keeps the address, so the server is reached and refuses; a wrong address
    // would test the offline case instead.
    client->setConfigSource([good] { return BackendConfig{good.url, QStringLiteral("not-the-key")}; });
    ASSERT_TRUE(client->reloadConfig());
    client->setClock([] { return QDateTime::currentSecsSinceEpoch() + 7200; });
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    run(checkSession());
    log::setSink({});
    ASSERT_TRUE(client->currentSession()) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("[SessionCheck] The server refuses the public key").size(), 1)
        << lines.join('\n').toStdString();

    // The clock is still two hours ahead, so the second check has to refresh too; a changed
    // refresh token proves that it did.
    const QString kept = client->currentSession()->refreshToken;
    client->setConfigSource([good] { return good; });
    ASSERT_TRUE(client->reloadConfig());
    run(checkSession());
    ASSERT_TRUE(client->currentSession());
    EXPECT_NE(client->currentSession()->refreshToken, kept) << "the kept session refreshes once the key is right";
}

TEST_F(SupabaseCallTest, SignOutByUserWorksOffline) {
    signUp(*client, "leave@example.com");
    dev::Fault drop;
    drop.pathContains = "/auth/v1/logout";
    drop.dropConnection = true;
    // The logout request never gets through, so the session has to be ended on the client's side
    // whatever the server hears.
    drop.times = -1;
    server->injectFault(drop);
    run(signOutByUser());
    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(client->lastSignOutReason(), SignOutReason::userRequested);
}

}  // namespace
}  // namespace qw::testing
