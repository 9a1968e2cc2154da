/*
 * Signs a user up on the fixture's test server and checks that registering stores the time zone in
 * the profile row and settles the registration signal. Waiters on that signal are coroutines: they
 * stay suspended until it fires and pass straight through afterwards. Failures end in the log, not
 * with the caller.
 */
#include "settings_fixture.h"

#include "settings/device_token_repo.h"

using namespace qw;
using namespace qw::settings_testing;

class DeviceTokenRepoTest : public SettingsFixture {};

TEST_F(DeviceTokenRepoTest, SignInSettlesTheSignalAndRecordsTheTimeZone) {
    const QString uid = signUp(*client, "tz@example.test");
    run(client->from("profiles").upsert(Json{{"id", uid.toStdString()}, {"full_name", "A"}}).execute());
    QString zone = "Europe/Istanbul";
    // The repo reads the zone through this callback, so assigning `zone` later changes what the
    // next registration sees.
    DeviceTokenRepo repo(client.get(), [&] { return zone; });
    EXPECT_FALSE(repo.registrationSettled());

    for (int i = 0; i < 2; ++i) {
        run(repo.registerForUser(uid));
        EXPECT_TRUE(repo.registrationSettled());
        EXPECT_FALSE(run(repo.waitForRegistration())) << "settled at once, without a push token";
    }
    const Json profile = run(client->from("profiles").select().eq("id", uid.toStdString()).single().execute());
    EXPECT_EQ(profile.at("timezone"), "Europe/Istanbul");
    EXPECT_EQ(logs.filter("[DeviceTokenRepo] timezone upserted: Europe/Istanbul").size(), 2);

    // No zone: no request and no log line.
    logs.clear();
    zone.clear();
    const int requests = server->requestCount();
    run(repo.registerForUser(uid));
    EXPECT_EQ(server->requestCount(), requests);
    EXPECT_TRUE(logs.isEmpty());

    // A failure is logged, never passed on.
    zone = "Europe/Berlin";
    dev::Fault f;
    f.pathContains = "profiles";
    f.status = 500;
    server->injectFault(f);
    run(repo.registerForUser(uid));
    EXPECT_EQ(logs.filter("[DeviceTokenRepo] timezone upsert error: ").size(), 1);
}

TEST_F(DeviceTokenRepoTest, WaitersGoOnWhenTheSignalFires) {
    DeviceTokenRepo repo(client.get(), [] { return QString(); });
    bool done = false;
    auto waiter = [&]() -> QCoro::Task<void> {
        co_await repo.waitForRegistration();
        done = true;
    };
    auto task = waiter();
    // One turn of the event loop gives a waiter that wrongly skips the signal its chance to
    // finish.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    fireSignal(repo);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    fireSignal(repo);  // already complete: nothing changes
    EXPECT_TRUE(repo.registrationSettled());
    // The coroutine uses the captures stored in `waiter`, so that lambda must live until the task
    // has finished.
    run(std::move(task));
}
