/*
 * Checks how notification switches are merged from the backend and a local database table. Loading
 * online pulls the user's rows into the table and answers from the merged result, while offline
 * the table answers alone. The fixture signs a user up and inserts backend rows first, and a test
 * then adds local rows by SQL before it loads.
 */
#include "data/app_database.h"
#include "platform/notification_preferences.h"
#include "platform_fixture.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

class TypePreferencesTest : public testing::PlatformFixture {
public:
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_TRUE(dbDir.isValid());
        AppDatabaseOptions o;
        o.folder = dbDir.path();
        db = std::make_unique<AppDatabase>(o);
        user = signUp(*client, "prefs@example.test");
        // The third row leaves enabled out on purpose, to check how a missing value is read.
        const Json rows = Json::array({
            {{"user_id", user.toStdString()}, {"type", "low_stock"}, {"enabled", true}},
            {{"user_id", user.toStdString()}, {"type", "invoice_notifications"}, {"enabled", false}},
            {{"user_id", user.toStdString()}, {"type", "form_submission"}},
        });
        run(client->from("notification_preferences").insert(rows).execute());
    }
    void exec(const QString& sql, SqlParams p) { QCoro::waitFor(db->execute(sql, std::move(p))); }
    QMap<QString, bool> load(bool online) {
        return run(loadNotificationTypePreferences(*db, std::optional<QString>(user), online));
    }

    QTemporaryDir dbDir;
    std::unique_ptr<AppDatabase> db;
    QString user;
};

TEST_F(TypePreferencesTest, BackendRowsFillTheCacheButUnsyncedLocalChangesStay) {
    // Here is_synced is 0, so this local "off" has not reached the backend yet. The backend says
    // "on" for the same type and must not overwrite it.
    exec("INSERT INTO notification_preferences_cache (user_id, type, enabled, is_synced) VALUES (?, 'low_stock', 0, 0)",
         {SqlValue(user)});
    const QMap<QString, bool> prefs = load(true);
    EXPECT_EQ(prefs.value("low_stock", true), false) << "the unsynced local switch wins";
    EXPECT_EQ(prefs.value("invoice_notifications", true), false);
    EXPECT_EQ(prefs.value("form_submission", false), true) << "a row without a value means enabled";
    const auto cached = run(readCachedPreference(*db, user, "invoice_notifications"));
    ASSERT_TRUE(cached.has_value());
    EXPECT_FALSE(cached->enabled);
    EXPECT_TRUE(cached->isSynced);
    // Neither side has a row for this type, so loading must not invent one.
    EXPECT_FALSE(run(readCachedPreference(*db, user, "calendar_job_reminder")).has_value());
}

TEST_F(TypePreferencesTest, OfflineOnlyTheCacheAnswersAndFailuresAreLogged) {
    EXPECT_TRUE(load(false).isEmpty());
    // The pull gets a 500, which is logged and not thrown; the result is then just the row already
    // in the table.
    server->injectFault(dev::Fault{"GET", "notification_preferences", 500, {}, 0, false, false, 1});
    exec("INSERT INTO notification_preferences_cache (user_id, type, enabled, is_synced) VALUES (?, 'low_stock', 0, 1)",
         {SqlValue(user)});
    const QMap<QString, bool> prefs = load(true);
    EXPECT_EQ(prefs, (QMap<QString, bool>{{"low_stock", false}}));
    EXPECT_TRUE(logged("Pull prefs (non-fatal): "));
    // Without a user there is nothing to look up, so the result is empty even online.
    EXPECT_TRUE(run(loadNotificationTypePreferences(*db, std::nullopt, true)).isEmpty());
}

}  // namespace
}  // namespace qw
