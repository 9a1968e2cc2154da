// The stand-in's realtime endpoint, spoken to with a bare WebSocket: join,
// row changes on writes (owner-scoped), delete events, broadcasts and the
// forced-logout rule.
#include "backend_fixture.h"

#include "devbackend/dev_realtime.h"
#include "raw_realtime_socket.h"

namespace qw::testing {
namespace {

using Socket = RawRealtimeSocket;

// Signs up two accounts on one server and plays them against each other over bare sockets. A
// socket connects with the anon key and then joins a channel with an account's access token; rows
// are written through the normal client, and the frames that reach the sockets are collected by
// event name. Delivery is asynchronous, so the tests wait for an expected count of frames, or for
// a short time where nothing may come.
class RealtimeEndpointTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        userA = signUp(*client, "rt-a@example.com");
        clientB = makeClient();
        userB = signUp(*clientB, "rt-b@example.com");
    }
    QString tokenA() const { return client->currentSession()->accessToken; }
    QString tokenB() const { return clientB->currentSession()->accessToken; }
    QString userA, userB;
    std::unique_ptr<BackendClient> clientB;
};

TEST_F(RealtimeEndpointTest, RowChangesReachOnlyTheOwnersSubscribers) {
    Socket a(server->url(), server->anonKey());
    Socket b(server->url(), server->anonKey());
    ASSERT_EQ(a.join("quillworth_sync_" + userA, tokenA(), "user_id=eq." + userA), "ok");
    // B asks for A's rows by filter: the owner rule still applies.
    ASSERT_EQ(b.join("quillworth_sync_spy", tokenB(), "user_id=eq." + userA), "ok");

    run(client->from("jobs").insert(Json{{"id", "j1"}, {"title", "Door"}}).execute());
    run(client->from("jobs").update(Json{{"title", "Door 2"}}).eq("id", "j1").execute());
    run(client->from("jobs").remove().eq("id", "j1").execute());
    // The three writes ran one after another, so their events must arrive in that order; the loop
    // below matches them by index.
    ASSERT_TRUE(waitUntil([&] { return a.of("postgres_changes").size() == 3; }));
    const auto events = a.of("postgres_changes");
    const std::vector<std::string> types = {"INSERT", "UPDATE", "DELETE"};
    for (size_t i = 0; i < 3; ++i) {
        const Json& data = events[i]["payload"]["data"];
        EXPECT_EQ(data["type"], types[i]);
        EXPECT_EQ(data["table"], "jobs");
        EXPECT_FALSE(data["commit_timestamp"].get<std::string>().empty());
    }
    EXPECT_EQ(events[0]["payload"]["data"]["record"]["title"], "Door");
    EXPECT_EQ(events[1]["payload"]["data"]["record"]["title"], "Door 2");
    EXPECT_EQ(events[2]["payload"]["data"]["old_record"].dump(), R"({"id":"j1"})") << "a delete carries only the id";

    // B owns jb, but its channel filters on A's user_id. The row passes the owner rule and still
    // fails the filter, so B must hear nothing.
    run(clientB->from("jobs").insert(Json{{"id", "jb"}}).execute());
    QCoreApplication::processEvents();
    // The condition is never true, so this just runs the event loop for the whole time. A wrongly
    // sent event gets its chance to arrive before the check that none did.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(b.of("postgres_changes").empty()) << "B never sees A's rows, nor its own outside its filter";
    EXPECT_EQ(a.of("postgres_changes").size(), 3u);
}

TEST_F(RealtimeEndpointTest, BroadcastsAndTheForcedLogoutRule) {
    Socket a1(server->url(), server->anonKey());
    Socket a2(server->url(), server->anonKey());
    Socket b(server->url(), server->anonKey());
    const QString topic = "force-logout:" + userA;
    ASSERT_EQ(a1.join(topic, tokenA()), "ok");
    ASSERT_EQ(a2.join(topic, tokenA()), "ok");
    EXPECT_EQ(b.join(topic, tokenB()), "error") << "another account may not join";

    // The name occurs on two levels: the frame's own event is "broadcast", and "force_logout" is
    // the event inside its payload, which is where the receiver's copy is checked below.
    const Json logout{{"type", "broadcast"}, {"event", "force_logout"}, {"payload", {{"reason", "test"}}}};
    a1.send(Json{
        {"topic", ("realtime:" + topic).toStdString()}, {"event", "broadcast"}, {"payload", logout}, {"ref", "b1"}});
    EXPECT_EQ(a1.replyStatus("b1"), "ok");
    ASSERT_TRUE(waitUntil([&] { return a2.of("broadcast").size() == 1; }));
    EXPECT_EQ(a2.of("broadcast")[0]["payload"]["event"], "force_logout");
    EXPECT_TRUE(a1.of("broadcast").empty()) << "no echo without self";

    // B cannot send it either, even on a channel it managed to name.
    b.send(Json{
        {"topic", ("realtime:" + topic).toStdString()}, {"event", "broadcast"}, {"payload", logout}, {"ref", "b2"}});
    // b's join was refused, yet it can still write the topic into a frame. The server therefore
    // has to check the sender on each broadcast as well as on the join.
    EXPECT_EQ(b.replyStatus("b2"), "error");
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(a2.of("broadcast").size(), 1u);
}

TEST_F(RealtimeEndpointTest, HeartbeatsExpiredTokensAndTestHooks) {
    Socket a(server->url(), server->anonKey());
    a.send(Json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", Json::object()}, {"ref", "h1"}});
    EXPECT_EQ(a.replyStatus("h1"), "ok");

    // With the server two hours ahead, the token from SetUp has expired and the join is refused.
    // The refreshed token is issued by the shifted clock, so the same join then works.
    serverSkewSecs = 7200;
    EXPECT_EQ(a.join("quillworth_sync_" + userA, tokenA(), "user_id=eq." + userA), "error");
    run(client->refreshSession());
    EXPECT_EQ(a.join("quillworth_sync_" + userA, tokenA(), "user_id=eq." + userA), "ok");

    // Refuses just the next join. The token is fresh at this point, so the error can come only
    // from this hook.
    server->realtime().refuseNextJoins(1);
    EXPECT_EQ(a.join("other", tokenA()), "error");
    bool closed = false;
    QObject::connect(&a.ws, &QWebSocket::disconnected, [&] { closed = true; });
    server->realtime().dropAllConnections();
    EXPECT_TRUE(waitUntil([&] { return closed; }));

    Socket noKey(server->url(), "wrong");
    EXPECT_TRUE(waitUntil([&] { return noKey.ws.state() == QAbstractSocket::UnconnectedState; }));
}

}  // namespace
}  // namespace qw::testing
