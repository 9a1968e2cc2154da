#include "app/force_logout_watch.h"
#include "backend/backend_fixture.h"
#include "backend/realtime_client.h"
#include "force_logout_root.h"

#include <QSignalSpy>

namespace qw {
namespace {

using testing::waitUntil;

class ForceLogoutWatchTest : public testing::BackendFixture {};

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
    intrude->subscribe();
    waitUntil([&] { return intrude->isJoined(); }, 1500);
    intrude->sendBroadcast("force_logout", Json::object());
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(client->currentSession().has_value());

    // A's second device signs A out everywhere.
    auto second = makeClient();
    run(second->signInWithPassword("a@example.com", "secret-pass"));
    RealtimeChannel* mine = second->realtime().channel("force-logout:" + userA);
    mine->subscribe();
    ASSERT_TRUE(waitUntil([&] { return mine->isJoined(); }, 5000));
    QSignalSpy received(&watch, &ForceLogoutWatch::forceLogoutReceived);
    mine->sendBroadcast("force_logout", Json{{"reason", "signed out everywhere"}});
    ASSERT_TRUE(waitUntil([&] { return !client->currentSession().has_value(); }, 5000));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(client->lastSignOutReason(), SignOutReason::userRequested);
    EXPECT_TRUE(watch.channelName().isEmpty());

    // The channel is gone: a second broadcast reaches nobody.
    mine->sendBroadcast("force_logout", Json::object());
    waitUntil([] { return false; }, 500);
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
