// Realtime channels of the client against the stand-in over loopback.
#include "backend_fixture.h"

#include "backend/realtime_client.h"
#include "devbackend/dev_realtime.h"

namespace qw::testing {
namespace {

using namespace std::chrono_literals;

// Two devices of account A (`client` and `deviceA2`) and one of account B share a server, which
// lets a test tell what a second device sees from what a stranger sees.
class RealtimeClientTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        userA = signUp(*client, "live-a@example.com");
        deviceA2 = makeClient();
        run(deviceA2->signInWithPassword("live-a@example.com", "secret-pass"));
        clientB = makeClient();
        userB = signUp(*clientB, "live-b@example.com");
        // A single short delay keeps a reconnect well inside the waits of the tests.
        for (BackendClient* c : {client.get(), deviceA2.get(), clientB.get()}) c->realtime().reconnectDelays = {20ms};
    }

    struct Feed {
        std::vector<RealtimeRowChange> changes;
        std::vector<RealtimeStatus> statuses;
        // Looks at the newest status only, so it turns false again after an error and true after
        // the next join.
        bool subscribed() const { return !statuses.empty() && statuses.back() == RealtimeStatus::subscribed; }
    };

    // Joins the per-user sync channel on `c`, filtered to `owner`.
    RealtimeChannel* follow(BackendClient& c, const QString& owner, Feed& feed) {
        RealtimeChannel* ch = c.realtime().channel("quillworth_sync_" + owner);
        // Registered before subscribing, since the protocol carries the row filters in the join
        // message.
        ch->onPostgresChanges("*", "jobs", "user_id=eq." + owner,
                              [&feed](const RealtimeRowChange& r) { feed.changes.push_back(r); });
        ch->subscribe([&feed](RealtimeStatus s, const QString&) { feed.statuses.push_back(s); });
        // A failed EXPECT lets the function go on and return the channel; ASSERT cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return feed.subscribed(); }));
        return ch;
    }

    QString userA, userB;
    std::unique_ptr<BackendClient> deviceA2, clientB;
};

TEST_F(RealtimeClientTest, AWriteOnOneDeviceReachesTheOtherAndNoOneElse) {
    Feed onA2, onB;
    follow(*deviceA2, userA, onA2);
    follow(*clientB, userA, onB);  // same filter, another account

    // The row names no user_id but has to match the user_id filter, so the test relies on the
    // backend filling in the owner.
    run(client->from("jobs").insert(Json{{"id", "j1"}, {"title", "Lock change"}}).execute());
    EXPECT_TRUE(waitUntil([&] { return onA2.changes.size() == 1; }, 1000)) << "within a second";
    // Stops the test if the change never came, because the lines below index into the list.
    ASSERT_EQ(onA2.changes.size(), 1u);
    EXPECT_EQ(onA2.changes[0].eventType, "INSERT");
    EXPECT_EQ(onA2.changes[0].table, "jobs");
    EXPECT_EQ(onA2.changes[0].newRecord["title"], "Lock change");

    run(client->from("jobs").remove().eq("id", "j1").execute());
    ASSERT_TRUE(waitUntil([&] { return onA2.changes.size() == 2; }, 1000));
    EXPECT_EQ(onA2.changes[1].eventType, "DELETE");
    // The exact comparison shows that a delete carries the id alone, without the title.
    EXPECT_EQ(onA2.changes[1].oldRecord.dump(), R"({"id":"j1"})");

    // The condition is never true, so this simply lets 100 ms pass. Checking B's list at once
    // could pass before a wrongly delivered row had time to arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(onB.changes.empty());
}

TEST_F(RealtimeClientTest, DroppedSocketReportsErrorThenRejoins) {
    Feed feed;
    follow(*deviceA2, userA, feed);
    server->realtime().dropAllConnections();
    // The three entries are subscribed from the first join, channelError from the drop and
    // subscribed from the rejoin, which the client does without another call from the test.
    ASSERT_TRUE(waitUntil([&] { return feed.statuses.size() >= 3; }));
    EXPECT_EQ(feed.statuses[1], RealtimeStatus::channelError);
    EXPECT_EQ(feed.statuses[2], RealtimeStatus::subscribed);
    // A row arriving now shows that the rejoin restored the row filter as well as the channel.
    run(client->from("jobs").insert(Json{{"id", "after"}}).execute());
    EXPECT_TRUE(waitUntil([&] { return feed.changes.size() == 1; }, 1000));

    // A refused join is reported, not retried forever.
    server->realtime().refuseNextJoins(1);
    Feed other;
    RealtimeChannel* ch = deviceA2->realtime().channel("ai-scan-queue");
    ch->subscribe([&](RealtimeStatus s, const QString&) { other.statuses.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return !other.statuses.empty(); }));
    EXPECT_EQ(other.statuses[0], RealtimeStatus::channelError);

    // Subscribing again works; leaving reports CLOSED.
    ch->subscribe();
    // The second subscribe passes no callback, so a second entry here means the first callback is
    // still in use.
    ASSERT_TRUE(waitUntil([&] { return other.statuses.size() == 2; }));
    EXPECT_EQ(other.statuses[1], RealtimeStatus::subscribed);
    ch->unsubscribe();
    // Read without a wait, so unsubscribe must report the status before it returns.
    EXPECT_EQ(other.statuses.back(), RealtimeStatus::closed);
    EXPECT_FALSE(ch->isJoined());
}

TEST_F(RealtimeClientTest, UnansweredHeartbeatsReconnect) {
    deviceA2->realtime().heartbeatInterval = 50ms;
    Feed feed;
    follow(*deviceA2, userA, feed);
    server->realtime().setHeartbeatsStalled(true);
    // At least one, not exactly one: while the answers are held back, a reconnected socket can
    // fail in the same way again.
    ASSERT_TRUE(waitUntil(
        [&] { return std::count(feed.statuses.begin(), feed.statuses.end(), RealtimeStatus::channelError) >= 1; }));
    server->realtime().setHeartbeatsStalled(false);
    EXPECT_TRUE(waitUntil([&] { return feed.subscribed(); }));
}

TEST_F(RealtimeClientTest, RefreshedTokenKeepsTheChannel) {
    Feed feed;
    follow(*deviceA2, userA, feed);
    serverSkewSecs = 7200;  // the channel's token is now expired on the server
    // The writer needs a token that is valid on the shifted clock too. Only deviceA2 keeps its old
    // one, so an empty feed points to the listener's token and not to a failed insert.
    run(client->refreshSession());
    run(client->from("jobs").insert(Json{{"id", "while-expired"}}).execute());
    waitUntil([] { return false; }, 150);
    EXPECT_TRUE(feed.changes.empty()) << "no rows for an expired token";

    run(deviceA2->refreshSession());  // pushes the new token on the open channel
    // Gives the server time to take the new token before the next insert; a row written earlier
    // could still be withheld.
    waitUntil([] { return false; }, 50);
    run(client->from("jobs").insert(Json{{"id", "after-refresh"}}).execute());
    // A count of one also shows that the row written during the expiry is not delivered
    // afterwards.
    ASSERT_TRUE(waitUntil([&] { return feed.changes.size() == 1; }, 1000));
    EXPECT_EQ(feed.changes[0].newRecord["id"], "after-refresh");
    // The only entry is the first subscribed; a rejoin would have added more.
    EXPECT_EQ(feed.statuses.size(), 1u) << "no re-join was needed";
}

TEST_F(RealtimeClientTest, ForcedLogoutComesOnlyFromTheAccountItself) {
    int loggedOut = 0;
    RealtimeChannel* own = deviceA2->realtime().channel("force-logout:" + userA);
    own->onBroadcast("force_logout", [&](const Json&) { ++loggedOut; });
    Feed ownFeed;
    own->subscribe([&](RealtimeStatus s, const QString&) { ownFeed.statuses.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return ownFeed.subscribed(); }));

    // A shared channel where another account sends the event: ignored.
    int onShared = 0;
    RealtimeChannel* shared = deviceA2->realtime().channel("ai-scan-queue");
    shared->onBroadcast("force_logout", [&](const Json&) { ++onShared; });
    Feed sharedFeed;
    shared->subscribe([&](RealtimeStatus s, const QString&) { sharedFeed.statuses.push_back(s); });
    RealtimeChannel* fromB = clientB->realtime().channel("ai-scan-queue");
    Feed bFeed;
    fromB->subscribe([&](RealtimeStatus s, const QString&) { bFeed.statuses.push_back(s); });
    // Both sides must have joined before the event is sent, otherwise a count of zero would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return sharedFeed.subscribed() && bFeed.subscribed(); }));
    fromB->sendBroadcast("force_logout", Json{{"reason", "prank"}});

    // B cannot even join A's channel.
    RealtimeChannel* intrude = clientB->realtime().channel("force-logout:" + userA);
    Feed intrudeFeed;
    intrude->subscribe([&](RealtimeStatus s, const QString&) { intrudeFeed.statuses.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return !intrudeFeed.statuses.empty(); }));
    EXPECT_EQ(intrudeFeed.statuses[0], RealtimeStatus::channelError);

    // A's other device may.
    RealtimeChannel* mine = client->realtime().channel("force-logout:" + userA);
    Feed mineFeed;
    mine->subscribe([&](RealtimeStatus s, const QString&) { mineFeed.statuses.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return mineFeed.subscribed(); }));
    mine->sendBroadcast("force_logout", Json{{"reason", "signed out everywhere"}});
    // The event comes from another client of the same account, so the count on deviceA2 rises
    // through the server and not through a local echo.
    EXPECT_TRUE(waitUntil([&] { return loggedOut == 1; }, 1000));
    // Checked last on purpose: the joins and the broadcast since B's event have given it time to
    // arrive.
    EXPECT_EQ(onShared, 0);
}

}  // namespace
}  // namespace qw::testing
