/*
 * Checks how the module switches and the setup wizard's state move between the account's
 * onboarding JSON, the local prefs and the server. A test first calls start(), which signs a user
 * up, inserts a user_settings row holding the onboarding under test and initialises the shared
 * settings service. The module calls then run on top of that service, and their effect is read
 * back from the AppModules singleton, from prefs or from the stored row.
 */
#include "settings_fixture.h"

#include "settings/app_modules.h"
#include "support/literals.h"

using namespace qw;
using namespace qw::settings_testing;

class AppModulesTest : public SettingsFixture {
protected:
    // Online during start-up unless told otherwise (then no background refresh runs).
    QString start(const char* email, const char* onboarding, bool onlineAtStart = true) {
        const QString uid = signUp(*client, email);
        Json row = j(R"({"tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})");
        row["user_id"] = uid.toStdString();
        row["onboarding"] = j(onboarding);
        run(client->from("user_settings").insert(row).execute());
        // The flag has to be set before init, which runs under it; it returns to true afterwards
        // so that the test's own calls are made online.
        online = onlineAtStart;
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
        online = true;
        return uid;
    }
    AppModules& modules() { return AppModules::instance(); }
};

TEST_F(AppModulesTest, SwitchingAModuleOffRaisesTheRevisionOnce) {
    start("mods@example.test", R"({"setup":{"done":true,"modules":{}}})", false);
    run(service().refreshSettingsFromRemote());
    // The revision is sampled only after the signature has settled, or a late update would spoil
    // the before + 1 checks.
    ASSERT_TRUE(waitUntil([&] { return modules().modulesSignature() == "111111"; }));
    const int before = modules().revision();
    Json setup = modules().setupModules();
    setup["tv"] = false;
    run(modules().saveSetupSection(Json{{"modules", setup}}));
    // One digit per module, with tv in second place, so switching it off turns 111111 into 101111.
    EXPECT_EQ(modules().modulesSignature(), QStringLiteral("101111"));
    EXPECT_EQ(modules().revision(), before + 1);
    EXPECT_FALSE(modules().isEnabled("tv"));
    EXPECT_TRUE(modules().isEnabled("pos"));
    // A change that leaves the switches alone does not count.
    run(service().mergeOnboarding(j(R"({"_flow":{"offered":true}})")));
    EXPECT_EQ(modules().revision(), before + 1);
    // Removing a key of the section with null.
    run(modules().saveSetupSection(j(R"({"draft":{"page":3}})")));
    EXPECT_TRUE(modules().setupSection().contains("draft"));
    run(modules().saveSetupSection(j(R"({"draft":null})")));
    EXPECT_FALSE(modules().setupSection().contains("draft"));
    // The draft came and went as a key of its own, so the module map saved earlier is untouched.
    EXPECT_EQ(modules().setupModules(), setup);
}

TEST_F(AppModulesTest, PendingSetupOnTheAccountIsAdoptedOnceByANewDevice) {
    // The online start alone picks up the account's pending mark: no AppModules call stands
    // between it and the checks.
    start("pending@example.test", R"({"setup":{"pending":true,"done":false}})");
    EXPECT_TRUE(modules().setupPending());
    EXPECT_TRUE(prefs->value("setup_pending").toBool());
    EXPECT_TRUE(prefs->value("setup_remote_checked").toBool());

    // The wizard finishes: the flags go, the section is replaced.
    run(modules().finishSetup("vehicle", "van", j(R"({"pos":false,"tv":false,"vehicles":true})")));
    EXPECT_FALSE(modules().setupPending());
    EXPECT_FALSE(prefs->contains("setup_pending"));
    EXPECT_FALSE(prefs->contains("setup_remote_checked"));
    EXPECT_TRUE(modules().isSetupDone());
    EXPECT_EQ(modules().modulesSignature(), QStringLiteral("001111"));
    const Json stored = backendRow(*client, currentUserIdOf(client.get()).value())->at("onboarding");
    EXPECT_EQ(stored.at("setup").at("trade"), "vehicle");
    // at() throws on a missing key, so the draft must be stored as an explicit null, not left out.
    EXPECT_TRUE(stored.at("setup").at("draft").is_null());
}

TEST_F(AppModulesTest, OwedMarkIsKeptWhenItCannotBeSentAndSentAtTheNextStart) {
    const QString uid = start("owed@example.test", R"({})", false);
    dev::Fault f;
    f.method = "PATCH";
    f.pathContains = "user_settings";
    f.status = 500;
    f.times = 2;  // the guarded merge and the plain write after it
    server->injectFault(f);
    run(modules().markSetupPendingOnSignUp());
    server->clearFaults();
    // A failed send does not undo the local mark; the owed flag records that the server still
    // lacks it.
    EXPECT_TRUE(modules().setupPending());
    EXPECT_TRUE(prefs->value("setup_remote_owed").toBool());
    EXPECT_EQ(logs.filter("[AppModules] kurulum işareti sunucuya yazılamadı: ").size(), 1);

    run(modules().checkSetupPending());
    EXPECT_FALSE(prefs->contains("setup_remote_owed"));
    // The row began with an empty onboarding object and the earlier writes were refused, so this
    // mark comes from the later send.
    EXPECT_EQ(backendRow(*client, uid)->at("onboarding").at("setup").at("pending"), true);
}
