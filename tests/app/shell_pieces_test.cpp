/*
 * Checks two start-up pieces: the registry of licence texts for bundled assets, and the choice of
 * the local time zone. The licence tests point registerAssetLicences at a folder, either a
 * temporary one or the source tree's assets, and read the result back from LicenceRegistry. The
 * time zone tests pass in a lookup function in place of the device's own answer. Registry, zone
 * and log ring are shared by the process, so they are cleared or reset around the checks that use
 * them.
 */
#include "app/asset_licences.h"
#include "app/local_time_zone.h"
#include "core/log.h"

#include "support/source_dir.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Creates missing parent folders first. The file is closed, and so flushed, when f goes out of
// scope, so the text is on disk on return. ASSERT_TRUE needs a void function and leaves only this
// helper; the calling test runs on with a recorded failure.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// ---- licences ----

TEST(AssetLicences, ListsOnlyWhatIsShippedInTheFixedOrder) {
    QTemporaryDir dir;
    // Written out of order on purpose; the list order is the fixed one, the libraries last.
    writeFile(dir.filePath("licenses/minizip.txt"), "License: zlib");
    writeFile(dir.filePath("licenses/onnxruntime.txt"), "MIT License\nCopyright Microsoft");
    writeFile(dir.filePath("fonts/Roboto-LICENSE.txt"), "Roboto attribution\n\nSIL OPEN FONT LICENSE 1.1");
    writeFile(dir.filePath("fonts/JetBrainsMono-LICENSE.txt"), "JetBrains Mono attribution\n\nOFL");
    writeFile(dir.filePath("licenses/twemoji.txt"), "CC-BY 4.0");
    writeFile(dir.filePath("fonts/Outfit-LICENSE.txt"), "   \n");  // blank: left out
    LicenceRegistry::instance().clear();
    // Clears the registry on every way out, a failed assertion included. Being declared after dir,
    // the guard runs before the temporary folder is removed, so no entry outlives the files it
    // reads.
    const auto cleared = qScopeGuard([] { LicenceRegistry::instance().clear(); });
    registerAssetLicences(dir.path());
    const QList<LicenceEntry> entries = LicenceRegistry::instance().entries();
    QStringList names;
    for (const LicenceEntry& e : entries) names << e.packages.join('|');
    // Six files were written and five names remain, because the blank Outfit text is dropped.
    EXPECT_EQ(names, (QStringList{"Twemoji (flag emoji)", "JetBrains Mono (font)", "Roboto (font)", "ONNX Runtime",
                                  "minizip"}));
    // value() returns an empty entry when the list is too short, so a missing font fails the
    // comparison without an out-of-range access.
    EXPECT_EQ(entries.value(2).text, "Roboto attribution\n\nSIL OPEN FONT LICENSE 1.1");
    // Read when asked: a text delivered later shows on the next read.
    writeFile(dir.filePath("licenses/libxlsxwriter.txt"), "BSD-2-Clause");
    // The five from before plus the new one, with no second call to registerAssetLicences.
    EXPECT_EQ(LicenceRegistry::instance().entries().size(), 6);
}

TEST(AssetLicences, TheFullTableHasNineteenEntriesWithElevenFonts) {
    const QList<LicenceSource>& all = assetLicenceSources();
    // Stops here on a wrong size, because the fixed indexes below reach up to 18.
    ASSERT_EQ(all.size(), 19);
    EXPECT_EQ(all[0].package, "Twemoji (flag emoji)");
    EXPECT_EQ(all[1].package, "Noto Sans / Noto Sans Arabic");
    int fonts = 0;
    // Counts by the name's suffix. The Noto Sans entry has no such suffix and is not among the
    // eleven.
    for (const LicenceSource& s : all) fonts += s.package.endsWith(" (font)") ? 1 : 0;
    EXPECT_EQ(fonts, 11);
    EXPECT_EQ(all[3].package, "Manrope (font)");
    EXPECT_EQ(all[3].relativePath, "fonts/Manrope-LICENSE.txt");
    EXPECT_EQ(all[17].package, "ONNX Runtime");
    EXPECT_EQ(all.last().package, "BiRefNet (Windows, Linux)");
}

TEST(AssetLicences, TheShippedLicencesAreRegisteredOnce) {
    LicenceRegistry::instance().clear();
    registerAssetLicences(qw::test::sourcePath(QStringLiteral("assets")));
    // The repeated call must add nothing: six entries are expected, not twelve. Sources without a
    // text in the assets folder stay out of the list.
    registerAssetLicences(qw::test::sourcePath(QStringLiteral("assets")));
    const QList<LicenceEntry> entries = LicenceRegistry::instance().entries();
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[0].packages, QStringList{"Manrope (font)"});
    EXPECT_TRUE(entries[0].text.contains("SIL OPEN FONT LICENSE")) << entries[0].text.left(200).toStdString();
    EXPECT_EQ(entries[1].packages, QStringList{"JetBrains Mono (font)"});
    EXPECT_TRUE(entries[1].text.contains("SIL OPEN FONT LICENSE")) << entries[1].text.left(200).toStdString();
    EXPECT_EQ(entries[2].packages, QStringList{"ONNX Runtime"});
    EXPECT_TRUE(entries[2].text.contains("MIT License")) << entries[2].text.left(200).toStdString();
    EXPECT_EQ(entries[3].packages, QStringList{"libxlsxwriter"});
    EXPECT_TRUE(entries[3].text.contains("BSD-2-Clause")) << entries[3].text.left(200).toStdString();
    EXPECT_EQ(entries[4].packages, QStringList{"minizip"});
    EXPECT_TRUE(entries[4].text.contains("License: zlib")) << entries[4].text.left(200).toStdString();
    EXPECT_EQ(entries[5].packages, QStringList{"rlottie"});
    EXPECT_TRUE(entries[5].text.contains("License: LGPL-2.1+")) << entries[5].text.left(200).toStdString();
    LicenceRegistry::instance().clear();
}

// ---- the local time zone ----

class LocalTimeZoneTest : public ::testing::Test {
protected:
    // The chosen zone is global, and the tests here expect UTC at their start.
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
    // One unknown name, one empty answer and one of blanks; all three must end the same way.
    struct Row {
        const char* reported;
    } rows[] = {{"Mars/Olympus_Mons"}, {""}, {"   "}};
    for (const Row& r : rows) {
        // Emptied for each row, so that a line logged for an earlier row cannot satisfy the check.
        log::clearRing();
        initLocalTimeZoneOrDefault([&] { return QByteArray(r.reported); });
        EXPECT_EQ(localTimeZoneName(), "UTC") << r.reported;
        const QStringList lines = log::recentLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith("[main] timezone init failed: ");
        })) << r.reported;
    }
    // The plain variant reports the failure to its caller; the OrDefault variant used above turns
    // it into a log line.
    EXPECT_THROW(initLocalTimeZone([] { return QByteArray("Nowhere/Else"); }), std::runtime_error);
}

// After a failure the zone already in force stays, here Tokyo. It does not fall back to UTC.
TEST_F(LocalTimeZoneTest, AFailedLookupKeepsAZoneSetEarlier) {
    initLocalTimeZone([] { return QByteArray("Asia/Tokyo"); });
    initLocalTimeZoneOrDefault([] { return QByteArray("Not/AZone"); });
    EXPECT_EQ(localTimeZoneName(), "Asia/Tokyo");
}

}  // namespace
}  // namespace qw
