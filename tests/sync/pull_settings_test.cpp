// The settings row push (the pull is covered with the table pulls).
#include "pull_fixture.h"
#include "sync/settings_row_sync.h"
#include "sync/sync_engine.h"

namespace qw::pulltest {
namespace {

// The push of device B's cached row, as its sync engine runs it.
void pushSettingsOfB(AppDatabase& db, BackendClient& client) {
    // A new engine for each call carries nothing over from the push before. Whether a row is sent
    // again then depends on what the database says about it.
    SyncEngine engine;
    engine.setDatabase(&db);
    engine.setBackend(&client);
    await(engine.pushUnsyncedSettings());
}

TEST_F(PullFixture, UnsyncedSettingsRowIsPushedOnceWithFallbacksForCorruptJson) {
    // The server says onboarding is done and the cached row below says it is not, so a push that
    // included the column would show up as false.
    seed("user_settings", {Json{{"currency", "USD"}, {"onboarding", Json{{"done", true}}}}});
    dbB->executeBlocking("INSERT INTO user_settings_cache (id, user_id, full_name, currency, vault_categories, "
                         "tax_rates, invoice_settings, onboarding, is_synced) VALUES ('u1', ?, 'Ann Smith', 'EUR', "
                         "'not json [', '[19]', '', '{\"done\":false}', 0)",
                         {userId});
    Lines lines;
    pushSettingsOfB(*dbB, *client);
    EXPECT_EQ(lines.count("[SyncEngine] pushed unsynced user_settings"), 1);
    // The vault_categories text cannot be parsed, so it is replaced by an empty list and logged
    // once. The bad column does not hold back the rest of the row.
    EXPECT_EQ(lines.count("[SyncEngine] corrupt JSON in settings field, using fallback"), 1);
    const std::vector<Json> server = serverRows("user_settings");
    ASSERT_EQ(server.size(), 1u);
    EXPECT_EQ(server[0]["currency"], "EUR");
    EXPECT_EQ(server[0]["full_name"], "Ann Smith");
    EXPECT_EQ(server[0]["vault_categories"], Json::array());
    EXPECT_EQ(server[0]["tax_rates"], Json::array({19}));
    EXPECT_EQ(server[0]["invoice_settings"], Json::object());
    EXPECT_EQ(server[0]["onboarding"], Json({{"done", true}})) << "onboarding is never pushed";
    // The flag is set once the server has taken the row, and that is what makes the second push
    // below send nothing.
    EXPECT_EQ(rows(*dbB, "SELECT is_synced FROM user_settings_cache").at(0, 0).toInteger(), 1);

    lines.all.clear();
    pushSettingsOfB(*dbB, *client);
    EXPECT_EQ(lines.count("pushed unsynced user_settings"), 0) << "a synced row is not sent again";
}

TEST_F(PullFixture, SettingsPushBodyKeepsColumnOrderAndLeavesOutServerColumns) {
    UserSettingsCacheTableData row{};
    row.id = "u";
    row.userId = userId;
    row.currency = "EUR";
    row.vaultCategories = "[]";
    row.inventoryStructure = "{}";
    row.invoiceSettings = "{}";
    row.onboarding = "{}";
    row.fullName = QString();
    Json body = settingsrowsync::pushBody(row);
    QStringList keys;
    // The keys are collected in the order the body yields them, because the checks are about the
    // first and last position as well as presence.
    for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys.first(), "currency");
    EXPECT_EQ(keys.last(), "default_phone_country_code") << "an empty full name is not sent";
    for (const char* never : {"id", "user_id", "onboarding", "created_at", "updated_at"})
        EXPECT_FALSE(keys.contains(never)) << never;
    row.fullName = "Ann";
    body = settingsrowsync::pushBody(row);
    // The name comes after the fixed columns, so filling it in adds a last key and leaves the
    // order before it as it was.
    EXPECT_EQ(QString::fromStdString((--body.end()).key()), "full_name");

    // Failure keeps the row unsynced for the next run.
    dbB->executeBlocking("INSERT INTO user_settings_cache (id, user_id, is_synced) VALUES ('u2', ?, 0)", {userId});
    dev::Fault f;
    // The row goes out as a PATCH, so only that method fails. The error must be logged, and
    // is_synced must stay 0 or the change would never be sent.
    f.method = "PATCH";
    f.pathContains = "/rest/v1/user_settings";
    f.status = 500;
    server->injectFault(f);
    Lines lines;
    pushSettingsOfB(*dbB, *client);
    EXPECT_EQ(lines.count("[SyncEngine] push user_settings error: "), 1);
    EXPECT_EQ(rows(*dbB, "SELECT is_synced FROM user_settings_cache").at(0, 0).toInteger(), 0);
}

}  // namespace
}  // namespace qw::pulltest
