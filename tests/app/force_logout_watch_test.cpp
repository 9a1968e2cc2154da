#include "app/force_logout_watch.h"
#include "backend/backend_fixture.h"
#include "backend/realtime_client.h"
#include "force_logout_root.h"

#include <QSignalSpy>

namespace qw {
namespace {

using testing::waitUntil;

class ForceLogoutWatchTest : public testing::BackendFixture {
protected:
    // Returns once everything `sender` broadcast so far has reached `receiver` and been handled:
    // a marker sent after it on another channel comes in behind it, as the stand-in fans each
    // message out before reading the next and each client reads its one connection in order.
    void flushBroadcasts(BackendClient& sender, BackendClient& receiver) {
        int seen = 0;
        RealtimeChannel* in = receiver.realtime().channel(QStringLiteral("marker"));
        in->onBroadcast(QStringLiteral("marker"), [&seen](const Json&) { ++seen; });
        in->subscribe();
        RealtimeChannel* out = sender.realtime().channel(QStringLiteral("marker"));
        out->subscribe();
        ASSERT_TRUE(waitUntil([&] { return in->isJoined() && out->isJoined(); }, 5000));
        out->sendBroadcast(QStringLiteral("marker"), Json::object());
        ASSERT_TRUE(waitUntil([&] { return seen == 1; }, 5000));
        // What a broadcast handled before the marker queued runs now.
        QCoreApplication::sendPostedEvents();
        receiver.realtime().removeChannel(in);
        sender.realtime().removeChannel(out);
    }
};

TEST_F(ForceLogoutWatchTest, BroadcastOnTheUsersChannelSignsThisDeviceOut) {
    const QString userA = signUp(*client, "a@example.com");
    ForceLogoutWatch watch(client.get());
    test::ForceLogoutRoot root(watch, client.get());
    watch.subscribe();
    EXPECT_EQ(watch.channelName(), "force-logout:" + userA);
    ASSERT_TRUE(waitUntil([&] { return watch.isJoined(); }, 5000));

    // Another user cannot reach A's channel: A stays signed in.
    auto other = makeClient();
    signUp(*other, "b@example.com");
    RealtimeChannel* intrude = other->realtime().channel("force-logout:" + userA);
    std::optional<RealtimeStatus> intruderStatus;
    intrude->subscribe([&](RealtimeStatus status, const QString&) { intruderStatus = status; });
    ASSERT_TRUE(waitUntil([&] { return intruderStatus.has_value(); }, 5000));
    EXPECT_EQ(*intruderStatus, RealtimeStatus::channelError) << "the join is refused";
    QSignalSpy received(&watch, &ForceLogoutWatch::forceLogoutReceived);
    intrude->sendBroadcast("force_logout", Json::object());
    flushBroadcasts(*other, *client);
    EXPECT_EQ(received.count(), 0);
    EXPECT_TRUE(client->currentSession().has_value());

    // A's second device signs A out everywhere.
    auto second = makeClient();
    run(second->signInWithPassword("a@example.com", "secret-pass"));
    RealtimeChannel* mine = second->realtime().channel("force-logout:" + userA);
    mine->subscribe();
    ASSERT_TRUE(waitUntil([&] { return mine->isJoined(); }, 5000));
    mine->sendBroadcast("force_logout", Json{{"reason", "signed out everywhere"}});
    ASSERT_TRUE(waitUntil([&] { return !client->currentSession().has_value(); }, 5000));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(client->lastSignOutReason(), SignOutReason::userRequested);
    EXPECT_TRUE(watch.channelName().isEmpty());

    // The channel is gone: with this device signed in again (the watch is not opened again
    // here), a second broadcast reaches nobody.
    run(client->signInWithPassword("a@example.com", "secret-pass"));
    mine->sendBroadcast("force_logout", Json::object());
    flushBroadcasts(*second, *client);
    EXPECT_EQ(received.count(), 1);
}

TEST_F(ForceLogoutWatchTest, WithoutASignedInUserNothingOpens) {
    ForceLogoutWatch watch(client.get());
    watch.subscribe();
    EXPECT_TRUE(watch.channelName().isEmpty());
    EXPECT_FALSE(watch.isJoined());
}

}  // namespace
}  // namespace qw
