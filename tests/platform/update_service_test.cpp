/*
 * Checks how versions are compared, when an update counts as required, how long that answer is
 * remembered and how the download link is opened. Most tests feed the service from a map through
 * FakeConfig and move a fixed clock by hand, so neither network nor real minutes are involved. The
 * last two read the same settings over HTTP from the backend of PlatformFixture.
 */
#include "platform/desktop_opener.h"
#include "platform/update_service.h"
#include "platform/version_compare.h"
#include "platform_fixture.h"
#include "support/wait_until.h"

#include <QCoroTimer>
#include <gtest/gtest.h>
#include <map>

namespace qw {
namespace {

struct VersionCase {
    const char* a;
    const char* b;
    // Exactly -1, 0 or 1, since the test compares for equality and not just by sign.
    int expected;
};

class CompareVersionsTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionsTest, OrdersLikeNumbersWhereItCan) {
    const VersionCase c = GetParam();
    EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << "antisymmetric: " << c.b << " vs " << c.a;
}

// Missing parts count as zero (1.2 equals 1.2.0), parts compare as numbers (1.10 is above 1.9),
// and a suffix ranks above the plain version (1.2.0-beta over 1.2.0). The twenty-digit parts do
// not fit into 64 bits and still have to compare correctly.
INSTANTIATE_TEST_SUITE_P(Table, CompareVersionsTest,
                         ::testing::Values(VersionCase{"1.2", "1.2.0", 0}, VersionCase{"1.10", "1.9", 1},
                                           VersionCase{"1.4.2", "1.4.10", -1}, VersionCase{"1.4.2", "1.4", 1},
                                           VersionCase{"2.0", "10.0", -1}, VersionCase{"1.2.0-beta", "1.2.0", 1},
                                           VersionCase{"1.2.0-beta", "1.2.0-rc", -1}, VersionCase{"1.02", "1.2", 0},
                                           VersionCase{"1.0.0", "1", 0},
                                           VersionCase{"99999999999999999999.1", "99999999999999999998.9", 1},
                                           VersionCase{"1.a", "1.b", -1}));

// A reader over a map that counts the reads and can fail or be slow.
struct FakeConfig {
    std::map<QString, QString> values;
    int reads = 0;
    int running = 0;  // reads not finished yet; a timed-out read runs on after the check
    bool fail = false;
    int delayMs = 0;

    AppConfigReader reader() {
        return [this](QString key) -> QCoro::Task<std::optional<QString>> {
            ++reads;
            ++running;
            // Settings and value are taken before the wait, so a test that changes them meanwhile
            // affects later reads and not this one.
            const bool failNow = fail;
            const int delay = delayMs;
            std::optional<QString> v;
            if (auto it = values.find(key); it != values.end()) v = it->second;
            if (delay > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
            // Counted down before the throw, so a failing read also ends for TearDown, which waits
            // for zero.
            --running;
            if (failNow) throw std::runtime_error("backend down");
            co_return v;
        };
    }
};

class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the clock fixed, an answer ages only through advanceForTesting.
        Clock::setNowForTesting(Instant::utc(2026, 3, 1, 9));
        service.setPackageInfo([] { return PackageInfo{QStringLiteral("1.4.2"), 57}; });
        service.setConfigReader(config.reader());
        qw::log::setSink([this](const QString& l) { lines << l; });
    }
    void TearDown() override {
        // A read the check gave up on still runs; it must end before the reader goes.
        EXPECT_TRUE(test::waitUntil([this] { return config.running == 0; })) << "a config read never finished";
        qw::log::setSink({});
        Clock::setNowForTesting(std::nullopt);
    }
    std::optional<UpdateInfo> check(bool force = false) { return QCoro::waitFor(service.checkForUpdate(force)); }

    // Declared before service, whose reader points at it: members are destroyed in reverse order,
    // so the service goes first.
    FakeConfig config;
    UpdateService service;
    QStringList lines;
};

struct FloorCase {
    const char* name;
    // In these three fields nullopt means the key is absent, while an empty string is a stored but
    // empty value.
    std::optional<QString> minVersion;
    std::optional<QString> minBuild;
    std::optional<QString> url;
    bool required;
};

class UpdateFloorTest : public UpdateServiceTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(UpdateFloorTest, DecidesAgainstProgram142Build57) {
    const FloorCase c = GetParam();
    if (c.minVersion) config.values["MIN_SUPPORTED_VERSION_LINUX"] = *c.minVersion;
    if (c.minBuild) config.values["MIN_SUPPORTED_BUILD_LINUX"] = *c.minBuild;
    if (c.url) config.values["UPDATE_URL_LINUX"] = *c.url;
    const auto info = check();
    ASSERT_EQ(info.has_value(), c.required);
    if (info) {
        EXPECT_EQ(info->currentVersion, "1.4.2");
        EXPECT_EQ(info->currentBuild, 57);
        // Rows that require an update must set both minVersion and url, as they are dereferenced
        // here.
        EXPECT_EQ(info->minimumVersion, *c.minVersion);
        EXPECT_EQ(info->updateUrl, *c.url);
    }
    // An answer of "no update needed" is remembered just like a required one.
    EXPECT_TRUE(service.isFresh());
}

// The version decides first and the build only on a tie: floor 1.4 with build 999 lets 1.4.2 pass,
// while floor 1.4.2 with build 58 stops build 57. Without a link or a version floor nothing is
// required, and an empty or unreadable build blocks nobody.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFloorTest,
    ::testing::Values(FloorCase{"higher_build", "1.4.2", "58", "https://x.test/dl", true},
                      FloorCase{"same_build", "1.4.2", "57", "https://x.test/dl", false},
                      FloorCase{"empty_build", "1.4.2", "", "https://x.test/dl", false},
                      FloorCase{"numeric_parts", "1.4.10", std::nullopt, "https://x.test/dl", true},
                      FloorCase{"shorter_floor", "1.4", "999", "https://x.test/dl", false},
                      FloorCase{"no_url", "1.5", "0", "", false},
                      FloorCase{"missing_url", "1.5", "0", std::nullopt, false},
                      FloorCase{"no_floor", std::nullopt, "99", "https://x.test/dl", false},
                      FloorCase{"bad_build_counts_zero", "1.4.2", "abc", "https://x.test/dl", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateServiceTest, RequiredAnswerIsKeptFiveMinutesUnlessForced) {
    config.values = {{"MIN_SUPPORTED_VERSION_LINUX", "2.0"}, {"UPDATE_URL_LINUX", "https://x.test/dl"}};
    ASSERT_TRUE(check().has_value());
    const int afterFirst = config.reads;
    // One second short of five minutes, so the remembered answer still has to be used.
    Clock::advanceForTesting(std::chrono::seconds(299));
    config.values.clear();  // the backend changed; the memory answer still holds
    for (int i = 0; i < 3; ++i) {
        const auto kept = check();
        ASSERT_TRUE(kept.has_value()) << "read " << i;
        EXPECT_EQ(kept->updateUrl, "https://x.test/dl") << "read " << i;
    }
    EXPECT_EQ(config.reads, afterFirst);
    EXPECT_FALSE(check(true).has_value()) << "a forced check goes to the backend at once";
    EXPECT_GT(config.reads, afterFirst);

    config.values = {{"MIN_SUPPORTED_VERSION_LINUX", "2.0"}, {"UPDATE_URL_LINUX", "https://x.test/dl"}};
    // An answer holds at 299 seconds and no longer at 300. The forced check found no floor, so the
    // update reported below can only come from a new read.
    Clock::advanceForTesting(std::chrono::seconds(300));
    EXPECT_FALSE(service.isFresh());
    EXPECT_TRUE(check().has_value());
}

TEST_F(UpdateServiceTest, BackendErrorFailsOpenAndIsNotKept) {
    config.values = {{"MIN_SUPPORTED_VERSION_LINUX", "2.0"}, {"UPDATE_URL_LINUX", "https://x.test/dl"}};
    config.fail = true;
    // The stored floor 2.0 would require an update for 1.4.2, but a failed read must not lock the
    // user out.
    EXPECT_FALSE(check().has_value());
    EXPECT_FALSE(service.isFresh());
    EXPECT_TRUE(lines.filter("[UpdateService] checkForUpdate error (fail-open): ").size() == 1)
        << lines.join('\n').toStdString();
    config.fail = false;
    const int before = config.reads;
    EXPECT_TRUE(check().has_value()) << "the next call asks again";
    EXPECT_GT(config.reads, before);
}

TEST_F(UpdateServiceTest, SlowFloorReadCountsAsNoFloorAndIsKept) {
    config.values = {{"MIN_SUPPORTED_VERSION_LINUX", "2.0"}, {"UPDATE_URL_LINUX", "https://x.test/dl"}};
    config.delayMs = 300;
    // The read takes ten times as long as the service waits, so it is still sleeping when the
    // check returns. TearDown waits for it to end.
    service.setReadTimeout(std::chrono::milliseconds(30));
    EXPECT_FALSE(check().has_value());
    // Unlike a backend error, a time-out is remembered as an answer.
    EXPECT_TRUE(service.isFresh());
    config.delayMs = 0;
    EXPECT_FALSE(check().has_value()) << "the time-out answer is kept";
}

// Opening always succeeds here, so a false from launchUpdateUrl cannot come from openUrl.
class RecordingOpener : public DesktopOpener {
public:
    bool canOpenUrl(const QUrl& url) override { return url.scheme() == "https"; }
    bool openUrl(const QUrl& url) override {
        urls << url;
        return true;
    }
    bool openFile(const QString& path) override {
        files << path;
        return true;
    }
    QList<QUrl> urls;
    QStringList files;
};

TEST_F(UpdateServiceTest, LaunchUpdateUrlUsesTheOpenerOnlyWhenItCanOpen) {
    RecordingOpener opener;
    DesktopOpener::setInstance(&opener);
    UpdateInfo info;
    info.updateUrl = "https://x.test/dl";
    EXPECT_TRUE(QCoro::waitFor(service.launchUpdateUrl(info)));
    // This text has no scheme, so canOpenUrl refuses it and urls stays at one entry.
    info.updateUrl = "not a url";
    EXPECT_FALSE(QCoro::waitFor(service.launchUpdateUrl(info)));
    // The global pointer refers to a local object and must be cleared before that object goes out
    // of scope.
    DesktopOpener::setInstance(nullptr);
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0].toString(), "https://x.test/dl");
}

// Against the stand-in's app_config table over real HTTP.
class UpdateServiceBackendTest : public testing::PlatformFixture {};

TEST_F(UpdateServiceBackendTest, ReadsTheFloorFromAppConfig) {
    setConfig("MIN_SUPPORTED_VERSION_LINUX", "1.5.0");
    setConfig("UPDATE_URL_LINUX", "https://quillworth.test/download");
    UpdateService service;
    service.setPackageInfo([] { return PackageInfo{QStringLiteral("1.4.9"), 3}; });
    const auto info = run(service.checkForUpdate());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->minimumVersion, "1.5.0");
    EXPECT_EQ(info->minimumBuild, 0) << "no row for the build floor";
    EXPECT_EQ(info->updateUrl, "https://quillworth.test/download");
}

TEST_F(UpdateServiceBackendTest, ServerErrorIsNotKept) {
    setConfig("MIN_SUPPORTED_VERSION_LINUX", "1.5.0");
    setConfig("UPDATE_URL_LINUX", "https://quillworth.test/download");
    UpdateService service;
    service.setPackageInfo([] { return PackageInfo{QStringLiteral("1.4.9"), 3}; });
    server->injectFault(dev::Fault{QString(), "app_config", 500, {}, 0, false, false, -1});
    EXPECT_FALSE(run(service.checkForUpdate()).has_value());
    EXPECT_FALSE(service.isFresh());
    server->clearFaults();
    // The same unforced check now finds the floor, which shows that the failure was not remembered
    // as "no update".
    EXPECT_TRUE(run(service.checkForUpdate()).has_value());
}

}  // namespace
}  // namespace qw
