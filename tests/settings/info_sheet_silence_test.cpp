/*
 * Checks how the silencing of info sheets is decided, stored and undone across three places: the
 * service's memory, the device preferences and the account's onboarding object on the test server.
 * A choice in `_info_sheets.silenced` on the account outranks the device, and device flags count
 * only when the account holds no usable choice. Silencing updates memory, notifies listeners,
 * writes the preference and then the account. The service is a shared instance, so a test that
 * needs a clean state resets and configures it first.
 */
#include "settings_fixture.h"
#include "support/literals.h"

namespace qw::settings_testing {
namespace {

class InfoSheetSilenceTest : public SettingsFixture {};

// Whether sheets stay closed: the account's decision when it has one, else any kind silenced
// on this device.
TEST_F(InfoSheetSilenceTest, AccountDecisionWinsOverLocalChoices) {
    struct Case {
        const char* name;
        const char* onboarding;  // the account's onboarding object
        QStringList localKinds;
        bool silenced;
    };
    // A usable account value is a boolean inside an object. The text "no" is not one, so the local
    // kind "c" decides and the result is true; `false` in place of the section leaves no local
    // kind either, so the result is false.
    const std::vector<Case> cases = {
        {"nothing anywhere", R"({})", {}, false},
        {"one local kind silences all", R"({})", {"b"}, true},
        {"account false beats a local preference", R"({"_info_sheets":{"silenced":false}})", {"a"}, false},
        {"account true without local", R"({"_info_sheets":{"silenced":true}})", {}, true},
        {"flag that is no boolean is ignored", R"({"_info_sheets":{"silenced":"no"}})", {"c"}, true},
        {"section that is no object is ignored", R"({"_info_sheets":false})", {}, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flags loaded in one case would otherwise stay in the shared service and decide the next
        // one.
        SettingsService::resetInstance();
        configureService();
        prefs->clear();
        for (const QString& kind : c.localKinds) prefs->setValue("info_sheet_silenced_" + kind, true);
        Json row = j(R"({"tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})");
        row["onboarding"] = j(c.onboarding);
        startWithRow(QStringLiteral("silence%1@example.test").arg(i++), row);
        // The answer needs both sources loaded: first the account's onboarding, then the device
        // flags seeded above.
        run(service().fetchRemoteOnboarding());
        service().loadNoticeFlags();
        service().loadSilencedInfoSheets();
        EXPECT_EQ(service().infoSheetsSilenced(), c.silenced);
    }
}

TEST_F(InfoSheetSilenceTest, SilencingNotifiesStoresThePreferenceThenTellsTheAccount) {
    const QString uid = startWithRow("never@example.test", j(R"({"tax_rates":[0],"vault_categories":["v"],
        "quick_job_titles":["q"],"onboarding":{"setup":{"done":true}}})"));
    // Listeners hear of it before the account write, with the local state already in place.
    QStringList seenAtNotice;
    // Starts as true so that the check fails if no notice ever arrives.
    bool prefAtNotice = true;
    auto c = QObject::connect(&service(), &SettingsService::changed, [&] {
        // Once a notice has shown a silenced kind, later ones are ignored; they may come after the
        // preference is stored and would hide the order under test.
        if (!seenAtNotice.isEmpty()) return;
        seenAtNotice = service().silencedInfoSheets().values();
        prefAtNotice = prefs->value("info_sheet_silenced_b", false).toBool();
    });
    run(service().silenceInfoSheet("b"));
    QObject::disconnect(c);
    EXPECT_EQ(seenAtNotice, QStringList{"b"});
    EXPECT_FALSE(prefAtNotice);
    EXPECT_TRUE(prefs->value("info_sheet_silenced_b").toBool());
    const Json stored = backendRow(*client, uid)->at("onboarding");
    // The decision is merged into the onboarding object: `setup` must survive beside the new
    // section.
    EXPECT_EQ(stored, j(R"({"setup":{"done":true},"_info_sheets":{"silenced":true}})"));
    EXPECT_TRUE(service().infoSheetsSilenced());
}

TEST_F(InfoSheetSilenceTest, FailedAccountWriteIsLoggedAndTheLocalSilenceHolds) {
    startWithRow("offline-fail@example.test", j(R"({"tax_rates":[0],"vault_categories":["v"],
        "quick_job_titles":["q"]})"));
    // Every write of the settings row fails.
    dev::Fault f;
    // A fault names one method, so updates and inserts each get their own, while reads of the row
    // still work.
    f.pathContains = "user_settings";
    f.method = "PATCH";
    f.status = 500;
    f.times = -1;
    server->injectFault(f);
    f.method = "POST";
    server->injectFault(f);
    EXPECT_NO_THROW(run(service().silenceInfoSheet("a")));
    server->clearFaults();
    EXPECT_EQ(logs.filter(QString::fromUtf8("⚠️ bilgi ekranı kararı hesaba yazılamadı: ")).size(), 1);
    EXPECT_TRUE(prefs->value("info_sheet_silenced_a").toBool());
    EXPECT_TRUE(service().infoSheetsSilenced());
}

// Showing the sheets again undoes every local silence and acknowledgement and writes the
// account's decision, so a sheet silenced on another device shows here too.
TEST_F(InfoSheetSilenceTest, ShowingAgainClearsDeviceFlagsAndTheAccountDecision) {
    // Six of these keys belong to info sheets and must go; the seventh is a bystander that shows
    // the reset is selective.
    for (const char* key :
         {"info_sheet_silenced_a", "info_sheet_silenced_c", "ai_scan_disclaimer_shown", "fiscal_notice_acked",
          "vehicle_db_notice_acked", "label_printer_disclaimer_shown", "pos_drawer_with_receipt"})
        prefs->setValue(key, true);
    Json row = j(R"({"tax_rates":[0],"vault_categories":["v"],"quick_job_titles":["q"]})");
    row["onboarding"] = j(R"({"_info_sheets":{"silenced":true},"setup":{"done":true}})");
    const QString uid = startWithRow("again@example.test", row);
    service().loadNoticeFlags();
    service().loadSilencedInfoSheets();
    ASSERT_TRUE(service().infoSheetsSilenced());
    int changes = 0;
    QObject::connect(&service(), &SettingsService::changed, [&] { ++changes; });
    run(service().resetInfoSheets());
    // At least one notice is required; the exact number is left open.
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(service().silencedInfoSheets().isEmpty());
    EXPECT_FALSE(service().noticeFlag("fiscal_notice_acked"));
    EXPECT_FALSE(service().infoSheetsSilenced());
    // The keys must be gone, not merely set to false.
    for (const char* key : {"info_sheet_silenced_a", "info_sheet_silenced_c", "ai_scan_disclaimer_shown",
                            "fiscal_notice_acked", "vehicle_db_notice_acked", "label_printer_disclaimer_shown"})
        EXPECT_FALSE(prefs->contains(key)) << key;
    // Not an info sheet: left alone.
    EXPECT_TRUE(prefs->value("pos_drawer_with_receipt").toBool());
    const Json onboarding = backendRow(*client, uid)->at("onboarding");
    // An explicit false is stored instead of dropping the section. Without it, a device that still
    // holds a local silence would fall back to that and keep its sheets closed.
    EXPECT_EQ(onboarding.at("_info_sheets"), j(R"({"silenced":false})"));
    EXPECT_EQ(onboarding.at("setup"), j(R"({"done":true})"));
}

}  // namespace
}  // namespace qw::settings_testing
