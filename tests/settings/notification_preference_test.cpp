/*
 * Follows a notification switch through the local cache table, the backend table and the queue for
 * later sending. A change is written to the cache first; then it either reaches the backend and is
 * marked synced, or stays unsynced and is queued. A pull goes the other way and overwrites cached
 * rows with the backend's, but leaves unsynced ones alone so that no pending change is lost. The
 * test server stands in for the backend, and the fixture's `online` flag and `queued` list steer
 * and record the offline path.
 */
#include "settings_fixture.h"

#include "data/tables/cache_daos.h"

using namespace qw;
using namespace qw::settings_testing;

class NotificationPreferenceTest : public SettingsFixture {
protected:
    // Builds the API with its local side tied to the fixture. The callbacks hold `this` and read
    // `online` at the time of the call, so a test can go offline without building a new API, but
    // the API must not outlive the fixture.
    std::unique_ptr<UserSettingsApi> makeApi() {
        auto api = std::make_unique<UserSettingsApi>(client.get());
        UserSettingsApi::LocalSide local;
        local.db = db.get();
        local.isOnline = [this] { return online; };
        // Only records the operation; nothing is sent later, so tests can inspect exactly what was
        // queued.
        local.enqueue = [this](QueuedOperation op) -> QCoro::Task<void> {
            queued.push_back(std::move(op));
            co_return;
        };
        api->setLocalSide(local);
        return api;
    }
    std::optional<NotificationPreferencesCacheTableData> localRow(const QString& uid, const QString& type) {
        return run(db->dao<NotificationPreferencesDao>().find(uid, type));
    }
    std::optional<Json> remoteRow(const QString& uid, const QString& type) {
        const Json data = run(client->from("notification_preferences")
                                  .select()
                                  .eq("user_id", uid.toStdString())
                                  .eq("type", type.toStdString())
                                  .maybeSingle()
                                  .execute());
        // When no row matches, the answer is not an object, and that is turned into an empty
        // optional.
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
        // Each case gets its own type, for example "low_stock_backend_refuses", so a row left by
        // an earlier case cannot satisfy the checks.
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
        // The fault is not tied to a method, so it has to go before `remoteRow` reads the same
        // table.
        server->clearFaults();

        const auto local = localRow(uid, key);
        ASSERT_TRUE(local.has_value());
        EXPECT_FALSE(local->enabled);
        ASSERT_TRUE(local->updatedAt.has_value());
        // A local change stamps both times with the same moment.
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
            // The queued payload carries the time from the local row, so a later send still tells
            // when the switch was changed, not when it was sent.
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
    // Two writes for the same user and type must leave one backend row, not two.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].at("enabled"), true);
    // Reads the table directly because the row count matters: a lookup that returns a single row
    // would hide a duplicate.
    const SqlResult local =
        run(db->select("SELECT enabled, is_synced FROM notification_preferences_cache WHERE user_id = ?", {uid}));
    ASSERT_EQ(local.rowCount(), 1);
    EXPECT_TRUE(local.value(0, u"enabled").toBool());
    EXPECT_TRUE(local.value(0, u"is_synced").toBool());

    // Offline after a synced write: the row goes back to unsynced with the new value.
    online = false;
    run(api->setNotificationPreference(uid, "reminders", false));
    const auto row = run(db->dao<NotificationPreferencesDao>().find(uid, "reminders"));
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(row->enabled);
    EXPECT_FALSE(row->isSynced);
    // The two online changes queued nothing, so the single entry comes from the offline one.
    EXPECT_EQ(queued.size(), 1u);
}

// A queue that cannot store the change must not be reported as done.
TEST_F(NotificationPreferenceTest, QueueFailureReachesTheCaller) {
    const QString uid = signUp(*client, "qfail@example.test");
    auto api = makeApi();
    UserSettingsApi::LocalSide local;
    local.db = db.get();
    // Being offline forces the change into the queue, which is the step that fails here.
    local.isOnline = [] { return false; };
    local.enqueue = [](QueuedOperation) -> QCoro::Task<void> {
        throw std::runtime_error("queue full");
        // Never reached, but its presence makes the lambda a coroutine, so the exception travels
        // through the task instead of leaving at the call.
        co_return;
    };
    api->setLocalSide(local);
    EXPECT_THROW(run(api->setNotificationPreference(uid, "x", true)), std::runtime_error);
    // The cache is written before the queue is tried, so the switch survives the failure and its
    // unsynced mark shows that it is still pending.
    const auto row = run(db->dao<NotificationPreferencesDao>().find(uid, "x"));
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(row->isSynced);
}

// The settings screen's refresh: backend rows replace the cached switches,
// except a type whose local change has not reached the backend yet.
class PreferencePullTest : public NotificationPreferenceTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since signing up needs the client.
        NotificationPreferenceTest::SetUp();
        uid = signUp(*client, "pull@example.test");
        const Json rows = Json::array({
            {{"user_id", uid.toStdString()}, {"type", "low_stock"}, {"enabled", true}},
            {{"user_id", uid.toStdString()}, {"type", "invoice_notifications"}, {"enabled", false}},
            {{"user_id", uid.toStdString()}, {"type", "form_submission"}},
        });
        run(client->from("notification_preferences").insert(rows).execute());
        api = makeApi();
    }
    // Writes the row by SQL because `setNotificationPreference` would also contact the backend or
    // the queue and choose the synced mark itself. The fixed old time makes an untouched row easy
    // to recognise.
    void cacheRow(const char* type, bool enabled, bool synced) {
        run(db->execute("INSERT INTO notification_preferences_cache (user_id, type, enabled, updated_at, "
                        "local_updated_at, is_synced) VALUES (?, ?, ?, '2026-03-01T00:00:00.000Z', "
                        "'2026-03-01T00:00:00.000Z', ?)",
                        {uid, type, enabled, synced}));
    }

    QString uid;
    std::unique_ptr<UserSettingsApi> api;
};

TEST_F(PreferencePullTest, BackendRowsFillTheCacheButUnsyncedLocalChangesStay) {
    // The cache says off and unsynced while the backend says on, so the pull has a real conflict
    // to settle.
    cacheRow("low_stock", false, false);
    run(api->pullNotificationPreferences(uid));
    const QMap<QString, bool> prefs = run(api->notificationPreferences(uid));
    // The fallback passed to `value` is the opposite of the expected result, so a missing entry
    // fails the check instead of passing by chance.
    EXPECT_EQ(prefs.value("low_stock", true), false) << "the unsynced local switch wins";
    EXPECT_EQ(prefs.value("invoice_notifications", true), false);
    EXPECT_EQ(prefs.value("form_submission", false), true) << "a row without a value means enabled";
    // A type found in neither place has no entry at all; the caller must bring its own default.
    EXPECT_FALSE(prefs.contains("calendar_job_reminder"));

    const auto kept = localRow(uid, "low_stock");
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(kept->isSynced);
    // The unchanged time shows that the pull did not rewrite the row.
    EXPECT_EQ(kept->updatedAt, QStringLiteral("2026-03-01T00:00:00.000Z"));
}

// A pulled row carries the backend's time and no local change time.
TEST_F(PreferencePullTest, PulledRowsKeepTheBackendTimeAndNoLocalChangeTime) {
    // This row is synced, so the pull may replace it: it turns from on to off and loses the local
    // change time it was inserted with.
    cacheRow("invoice_notifications", true, true);
    run(api->pullNotificationPreferences(uid));
    struct Case {
        const char* type;
        bool enabled;
    };
    const Case cases[] = {{"invoice_notifications", false}, {"low_stock", true}, {"form_submission", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto row = localRow(uid, c.type);
        const auto remote = remoteRow(uid, c.type);
        ASSERT_TRUE(row.has_value());
        ASSERT_TRUE(remote.has_value());
        EXPECT_EQ(row->enabled, c.enabled);
        EXPECT_TRUE(row->isSynced);
        // Stops here if the time is not text, because extracting a string from another JSON type
        // would throw.
        ASSERT_TRUE(remote->at("updated_at").is_string());
        EXPECT_EQ(row->updatedAt, QString::fromStdString(remote->at("updated_at").get<std::string>()));
        EXPECT_FALSE(row->localUpdatedAt.has_value()) << row->localUpdatedAt.value_or("").toStdString();
    }
}

TEST_F(PreferencePullTest, AFailedPullLeavesTheCacheToAnswer) {
    cacheRow("low_stock", false, true);
    server->injectFault(dev::Fault{"GET", "notification_preferences", 500, {}, 0, false, false, 1});
    EXPECT_ANY_THROW(run(api->pullNotificationPreferences(uid)));
    // The backend has low_stock switched on and two further types. Getting only the cached "off"
    // shows that the failed pull wrote nothing and that reading takes its answer from the cache.
    EXPECT_EQ(run(api->notificationPreferences(uid)), (QMap<QString, bool>{{"low_stock", false}}));
    // A user without cached rows gets an empty map, not an error.
    EXPECT_TRUE(run(api->notificationPreferences(QStringLiteral("nobody"))).isEmpty());
}
