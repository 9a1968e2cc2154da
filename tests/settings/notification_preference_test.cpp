#include "settings_fixture.h"

#include "data/tables/cache_daos.h"
#include "settings/notification_preference_cache.h"

using namespace qw;
using namespace qw::settings_testing;

class NotificationPreferenceTest : public SettingsFixture {
protected:
    std::unique_ptr<UserSettingsApi> makeApi() {
        auto api = std::make_unique<UserSettingsApi>(client.get());
        UserSettingsApi::LocalSide local;
        local.db = db.get();
        local.isOnline = [this] { return online; };
        local.enqueue = [this](QueuedOperation op) -> QCoro::Task<void> {
            queued.push_back(std::move(op));
            co_return;
        };
        api->setLocalSide(local);
        return api;
    }
    std::optional<NotificationPreferencesCacheTableData> localRow(const QString& uid, const QString& type) {
        return run(db->dao<NotificationPreferenceCacheDao>().find(uid, type));
    }
    std::optional<Json> remoteRow(const QString& uid, const QString& type) {
        const Json data = run(client->from("notification_preferences")
                                  .select()
                                  .eq("user_id", uid.toStdString())
                                  .eq("type", type.toStdString())
                                  .maybeSingle()
                                  .execute());
        if (data.is_object()) return data;
        return std::nullopt;
    }
};

// Online, offline and a refused send: the local row always holds the switch;
// exactly one of "synced and on the backend" or "unsynced and queued" follows.
TEST_F(NotificationPreferenceTest, LocalRowFirstThenBackendOrQueue) {
    struct Case {
        const char* name;
        bool online;
        bool backendFails;
        bool expectSent;
    };
    const Case cases[] = {
        {"online", true, false, true},
        {"offline", false, false, false},
        {"backend refuses", true, true, false},
    };
    const QString uid = signUp(*client, "prefs@example.test");
    auto api = makeApi();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("low_stock_") + QString::fromLatin1(c.name).replace(' ', '_');
        queued.clear();
        online = c.online;
        server->clearFaults();
        if (c.backendFails) {
            dev::Fault f;
            f.pathContains = "notification_preferences";
            f.status = 500;
            f.times = -1;
            server->injectFault(f);
        }
        run(api->setNotificationPreference(uid, key, false));
        server->clearFaults();

        const auto local = localRow(uid, key);
        ASSERT_TRUE(local.has_value());
        EXPECT_FALSE(local->enabled);
        ASSERT_TRUE(local->updatedAt.has_value());
        EXPECT_EQ(local->updatedAt, local->localUpdatedAt);
        EXPECT_EQ(local->isSynced, c.expectSent);

        const auto remote = remoteRow(uid, key);
        if (c.expectSent) {
            ASSERT_TRUE(remote.has_value());
            EXPECT_EQ(remote->at("enabled"), false);
            EXPECT_TRUE(remote->at("updated_at").is_string());  // the backend stamps its own time
            EXPECT_TRUE(queued.empty());
        } else {
            EXPECT_FALSE(remote.has_value());
            ASSERT_EQ(queued.size(), 1u);
            const Json payload{{"user_id", uid.toStdString()},
                               {"type", key.toStdString()},
                               {"enabled", false},
                               {"updated_at", local->updatedAt->toStdString()}};
            EXPECT_EQ(queued[0], (QueuedOperation{"NOTIF_PREF_UPSERT", "notification_preferences", uid + ":" + key, uid,
                                                  payload}));
        }
    }
}

TEST_F(NotificationPreferenceTest, ChangingASwitchAgainUpdatesTheSameRows) {
    const QString uid = signUp(*client, "again@example.test");
    auto api = makeApi();
    run(api->setNotificationPreference(uid, "reminders", false));
    run(api->setNotificationPreference(uid, "reminders", true));
    const Json all = run(client->from("notification_preferences").select().eq("user_id", uid.toStdString()).execute());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].at("enabled"), true);
    const SqlResult local =
        run(db->select("SELECT enabled, is_synced FROM notification_preferences_cache WHERE user_id = ?", {uid}));
    ASSERT_EQ(local.rowCount(), 1);
    EXPECT_TRUE(local.value(0, u"enabled").toBool());
    EXPECT_TRUE(local.value(0, u"is_synced").toBool());

    // Offline after a synced write: the row goes back to unsynced with the new value.
    online = false;
    run(api->setNotificationPreference(uid, "reminders", false));
    const auto row = run(db->dao<NotificationPreferenceCacheDao>().find(uid, "reminders"));
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(row->enabled);
    EXPECT_FALSE(row->isSynced);
    EXPECT_EQ(queued.size(), 1u);
}

// A queue that cannot store the change must not be reported as done.
TEST_F(NotificationPreferenceTest, QueueFailureReachesTheCaller) {
    const QString uid = signUp(*client, "qfail@example.test");
    auto api = makeApi();
    UserSettingsApi::LocalSide local;
    local.db = db.get();
    local.isOnline = [] { return false; };
    local.enqueue = [](QueuedOperation) -> QCoro::Task<void> {
        throw std::runtime_error("queue full");
        co_return;
    };
    api->setLocalSide(local);
    EXPECT_THROW(run(api->setNotificationPreference(uid, "x", true)), std::runtime_error);
    const auto row = run(db->dao<NotificationPreferenceCacheDao>().find(uid, "x"));
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(row->isSynced);
}
