// A "force_logout" broadcast from the user's other device, received by the real window:
// this device signs out, lands on the sign-in page and stops listening.
#include "app_end_to_end_fixture.h"

#include "backend/realtime_client.h"

#include <QTimer>

namespace qw {
namespace {

class ForceLogoutEndToEndTest : public test::AppEndToEndTest {};

TEST_F(ForceLogoutEndToEndTest, ABroadcastFromAnotherDeviceSignsThisOneOut) {
    finishSetupAndDeclineTours();
    auto other = makeClient();
    test::await(other->signInWithPassword(QStringLiteral("owner@example.com"), QStringLiteral("e2e-pass-1")));
    RealtimeChannel* channel = other->realtime().channel(QStringLiteral("force-logout:") + userId);
    channel->subscribe();
    ASSERT_TRUE(test::waitUntil([&] { return channel->isJoined(); }, kWaitMs));
    // The window joins its own channel during the sign-in start; until that join has
    // landed a broadcast reaches nobody, so it is repeated until this device signs out.
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, channel,
                     [channel] { channel->sendBroadcast(QStringLiteral("force_logout"), Json::object()); });
    repeat.start(300);
    ASSERT_TRUE(test::waitUntil([&] { return !client->currentSession().has_value(); }, kWaitMs));
    repeat.stop();
    EXPECT_EQ(client->lastSignOutReason(), SignOutReason::userRequested);
    EXPECT_TRUE(test::waitUntil([&] { return QUrl(location()).path() == "/login"; }, kWaitMs))
        << location().toStdString();
    // Only this device's session ended: the other one's is still good on the backend.
    EXPECT_EQ(test::await(other->getUser()).id, userId);
}

}  // namespace
}  // namespace qw
