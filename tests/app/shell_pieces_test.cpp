#include "app/asset_licences.h"
#include "app/local_time_zone.h"
#include "app/terminal_slot.h"
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// ---- licences ----

TEST(AssetLicences, ListsOnlyWhatIsShippedInTheFixedOrder) {
    QTemporaryDir dir;
    // Written out of order on purpose; the list order is the fixed one.
    writeFile(dir.filePath("licenses/onnxruntime.txt"), "MIT License\nCopyright Microsoft");
    writeFile(dir.filePath("fonts/Roboto-LICENSE.txt"), "Roboto attribution\n\nSIL OPEN FONT LICENSE 1.1");
    writeFile(dir.filePath("fonts/JetBrainsMono-LICENSE.txt"), "JetBrains Mono attribution\n\nOFL");
    writeFile(dir.filePath("licenses/twemoji.txt"), "CC-BY 4.0");
    writeFile(dir.filePath("fonts/Outfit-LICENSE.txt"), "   \n");  // blank: left out
    const QList<LicenceEntry> entries = readAssetLicences(dir.path());
    QStringList names;
    for (const LicenceEntry& e : entries) names << e.packages.join('|');
    EXPECT_EQ(names, (QStringList{"Twemoji (flag emoji)", "JetBrains Mono (font)", "Roboto (font)", "ONNX Runtime"}));
    EXPECT_EQ(entries.value(2).text, "Roboto attribution\n\nSIL OPEN FONT LICENSE 1.1");
}

TEST(AssetLicences, TheFullTableHasNineteenEntriesWithElevenFonts) {
    const QList<LicenceSource>& all = assetLicenceSources();
    ASSERT_EQ(all.size(), 19);
    EXPECT_EQ(all[0].package, "Twemoji (flag emoji)");
    EXPECT_EQ(all[1].package, "Noto Sans / Noto Sans Arabic");
    int fonts = 0;
    for (const LicenceSource& s : all) fonts += s.package.endsWith(" (font)") ? 1 : 0;
    EXPECT_EQ(fonts, 11);
    EXPECT_EQ(all[3].package, "Manrope (font)");
    EXPECT_EQ(all[3].relativePath, "fonts/Manrope-LICENSE.txt");
    EXPECT_EQ(all.last().package, "BiRefNet (Windows, Linux)");
}

TEST(AssetLicences, TheShippedLicencesAreRegisteredOnce) {
    LicenceRegistry::instance().clear();
    registerAssetLicences(QStringLiteral(QW_SOURCE_DIR "/assets"));
    registerAssetLicences(QStringLiteral(QW_SOURCE_DIR "/assets"));
    const QList<LicenceEntry> entries = LicenceRegistry::instance().entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].packages, QStringList{"Manrope (font)"});
    EXPECT_TRUE(entries[0].text.contains("SIL OPEN FONT LICENSE")) << entries[0].text.left(200).toStdString();
    EXPECT_EQ(entries[1].packages, QStringList{"ONNX Runtime"});
    EXPECT_TRUE(entries[1].text.contains("MIT License")) << entries[1].text.left(200).toStdString();
    LicenceRegistry::instance().clear();
}

// ---- the card terminal's saved settings ----

TEST(TerminalConfigParse, ReadsTheStoredForm) {
    struct Row {
        const char* name;
        const char* text;  // nullptr: nothing stored
        bool readable;
        int port = 20007, password = 0;
        bool fis = true, vp = true, vi = true;
        const char* host = "";
        const char* label = "";
    } rows[] = {
        {"nothing stored", nullptr, false},
        {"blank", "  ", false},
        {"not json", "{p:zvt", false},
        {"a list", R"(["zvt"])", false},
        {"only p and h", R"({"p":"zvt","h":"10.0.0.5"})", true, 20007, 0, true, true, true, "10.0.0.5"},
        {"everything",
         R"({"p":"zvt","h":"term","port":22000,"s":123456,"n":"Counter","fis":false,"vp":false,"vi":true})", true,
         22000, 123456, false, false, true, "term", "Counter"},
        {"port as text", R"({"p":"zvt","h":"10.0.0.5","port":"20007"})", false},
        {"password as text", R"({"p":"zvt","h":"10.0.0.5","s":"1"})", false},
        {"fractions cut toward zero", R"({"p":"zvt","h":"x","port":20007.9,"s":12.7})", true, 20007, 12, true, true,
         true, "x"},
        {"host of spaces", R"({"p":"zvt","h":"   "})", false},
        {"host missing", R"({"p":"zvt"})", false},
        {"host as number", R"({"p":"zvt","h":42})", true, 20007, 0, true, true, true, "42"},
        {"host kept untrimmed", R"({"p":"zvt","h":" t1 "})", true, 20007, 0, true, true, true, " t1 "},
        {"other protocol", R"({"p":"opi","h":"x"})", false},
        {"protocol missing", R"({"h":"x"})", false},
        {"flags that are not booleans count as on", R"({"p":"zvt","h":"x","fis":0,"vp":"no","vi":null})", true, 20007,
         0, true, true, true, "x"},
        {"port beyond int", R"({"p":"zvt","h":"x","port":1e30})", false},
    };
    for (const Row& r : rows) {
        const std::optional<QString> text = r.text ? std::optional<QString>(QString::fromUtf8(r.text)) : std::nullopt;
        const std::optional<TerminalConfig> c = TerminalConfig::parse(text);
        ASSERT_EQ(c.has_value(), r.readable) << r.name;
        if (!c) continue;
        EXPECT_EQ(c->host, r.host) << r.name;
        EXPECT_EQ(c->port, r.port) << r.name;
        EXPECT_EQ(c->password, r.password) << r.name;
        EXPECT_EQ(c->name, r.label) << r.name;
        EXPECT_EQ(c->receiptOnDevice, r.fis) << r.name;
        EXPECT_EQ(c->defaultForPos, r.vp) << r.name;
        EXPECT_EQ(c->defaultForJobs, r.vi) << r.name;
    }
}

TEST(TerminalConfigParse, UsableOnlyWithAHostAndAPortInRange) {
    struct Row {
        int port;
        bool usable;
    } rows[] = {{0, false}, {1, true}, {65535, true}, {65536, false}, {-5, false}};
    for (const Row& r : rows) {
        TerminalConfig c;
        c.host = "10.0.0.5";
        c.port = r.port;
        EXPECT_EQ(c.isUsable(), r.usable) << r.port;
    }
}

TEST(TerminalSlotRestore, TheStoredSettingsBecomeCurrentAndListenersHear) {
    QTemporaryDir dir;
    QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
    TerminalSlot slot;
    QSignalSpy changed(&slot, &TerminalSlot::changed);

    prefs.setValue("terminal_slot", R"({"p":"zvt","h":"192.168.1.40","port":20007,"n":"Front desk"})");
    restoreTerminalConfig(prefs, slot);
    ASSERT_TRUE(slot.current().has_value());
    EXPECT_EQ(slot.current()->host, "192.168.1.40");
    EXPECT_EQ(slot.current()->name, "Front desk");
    EXPECT_EQ(changed.count(), 1);

    // Unreadable now: no terminal at all, and the listeners hear that too.
    prefs.setValue("terminal_slot", R"({"p":"zvt","h":"x","port":"20007"})");
    restoreTerminalConfig(prefs, slot);
    EXPECT_FALSE(slot.current().has_value());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(slot.revision(), 2);

    prefs.remove("terminal_slot");
    restoreTerminalConfig(prefs, slot);
    EXPECT_FALSE(slot.current().has_value());
    EXPECT_EQ(slot.revision(), 3);
}

// ---- the local time zone ----

class LocalTimeZoneTest : public ::testing::Test {
protected:
    void TearDown() override { resetLocalTimeZone(); }
};

TEST_F(LocalTimeZoneTest, TheDeviceZoneBecomesLocal) {
    EXPECT_EQ(localTimeZoneName(), "UTC");
    initLocalTimeZone([] { return QByteArray("Europe/Berlin"); });
    EXPECT_EQ(localTimeZoneName(), "Europe/Berlin");
    // Berlin is an hour ahead of UTC in January.
    const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(localTimeZone().offsetFromUtc(winter), 3600);
}

// What /etc/localtime names on a server image; Qt loads it though its id list omits it.
TEST_F(LocalTimeZoneTest, AnAliasZoneNameIsAccepted) {
    initLocalTimeZone([] { return QByteArray("Etc/UTC"); });
    EXPECT_EQ(localTimeZoneName(), "Etc/UTC");
}

TEST_F(LocalTimeZoneTest, AnUnknownOrMissingZoneIsLoggedAndTheDefaultStays) {
    struct Row {
        const char* reported;
    } rows[] = {{"Mars/Olympus_Mons"}, {""}, {"   "}};
    for (const Row& r : rows) {
        log::clearRing();
        initLocalTimeZoneOrDefault([&] { return QByteArray(r.reported); });
        EXPECT_EQ(localTimeZoneName(), "UTC") << r.reported;
        const QStringList lines = log::recentLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith("[main] timezone init failed: ");
        })) << r.reported;
    }
    EXPECT_THROW(initLocalTimeZone([] { return QByteArray("Nowhere/Else"); }), std::runtime_error);
}

TEST_F(LocalTimeZoneTest, AFailedLookupKeepsAZoneSetEarlier) {
    initLocalTimeZone([] { return QByteArray("Asia/Tokyo"); });
    initLocalTimeZoneOrDefault([] { return QByteArray("Not/AZone"); });
    EXPECT_EQ(localTimeZoneName(), "Asia/Tokyo");
}

}  // namespace
}  // namespace qw
