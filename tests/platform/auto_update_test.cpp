#include "platform/auto_update_service.h"
#include "platform/update_signature.h"
#include "platform_fixture.h"
#include "raw_http_server.h"
#include "test_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::TestSigningKey;

// The first check proves that the key, bytes and signature belong together, so each later failure
// comes from the single input that was changed. Missing or unparsable input has to come back as an
// invalid result, not as a crash.
TEST(UpdateSignatureTest, AcceptsOnlyTheMatchingKeyAndBytes) {
    for (const char* type : {"ED25519", "EC"}) {
        SCOPED_TRACE(type);
        TestSigningKey key(type), other(type);
        const QByteArray file = "#!/bin/sh\necho new build\n";
        const QByteArray sig = key.sign(file);
        EXPECT_TRUE(verifySignature(file, sig, key.publicPem()).valid);
        EXPECT_FALSE(verifySignature(file + "x", sig, key.publicPem()).valid) << "changed bytes";
        EXPECT_FALSE(verifySignature(file, sig, other.publicPem()).valid) << "other key";
        EXPECT_FALSE(verifySignature(file, QByteArray(), key.publicPem()).valid) << "no signature";
        EXPECT_FALSE(verifySignature(file, sig, QByteArray()).valid) << "no key";
        EXPECT_FALSE(
            verifySignature(file, sig, "-----BEGIN PUBLIC KEY-----\ngarbage\n-----END PUBLIC KEY-----\n").valid);
    }
}

// One row: an artifact address and the file name it must give when the version is 2.1.0.
struct NameCase {
    const char* url;
    const char* expected;
};

class ArtifactNameTest : public ::testing::TestWithParam<NameCase> {};

// The name is joined to the AppImage folder later, so a separator or ".." surviving from the
// address would let a download land elsewhere.
TEST_P(ArtifactNameTest, StaysOneComponentInsideTheFolder) {
    EXPECT_EQ(AutoUpdateService::artifactFileName(GetParam().url, "2.1.0"), GetParam().expected);
}

// The name is the last path segment after percent-decoding, without the query. "..%2F..%2F.bashrc"
// therefore gives ".bashrc", and "My%20App.AppImage?x=1" gives "My App.AppImage". When no usable
// name is left, as with an empty path, a trailing slash or "%2E%2E" (which decodes to ".."), the
// name is built from the version instead.
INSTANTIATE_TEST_SUITE_P(Table, ArtifactNameTest,
                         ::testing::Values(NameCase{"https://dl.test/rel/Quillworth-2.1.0.AppImage",
                                                    "Quillworth-2.1.0.AppImage"},
                                           NameCase{"https://dl.test/rel/", "Quillworth-2.1.0-x86_64.AppImage"},
                                           NameCase{"https://dl.test", "Quillworth-2.1.0-x86_64.AppImage"},
                                           NameCase{"", "Quillworth-2.1.0-x86_64.AppImage"},
                                           NameCase{"https://dl.test/a/..%2F..%2F.bashrc", ".bashrc"},
                                           NameCase{"https://dl.test/a/%2E%2E", "Quillworth-2.1.0-x86_64.AppImage"},
                                           NameCase{"https://dl.test/a/My%20App.AppImage?x=1", "My App.AppImage"}));

// The self-updater with a fake AppImage in a temp folder; downloads of
// "https://updates.quillworth.test/<path>" are served by the stand-in's file store.
class AutoUpdateTest : public testing::PlatformFixture {
public:
    // The base SetUp runs first because the fixture's server and config helpers come from there.
    // The payload is a 32-byte script repeated 64 times, 2048 bytes in all, which the oversized
    // row relies on when it lowers the cap to 1000.
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_TRUE(appDir.isValid());
        appImage = appDir.path() + "/Quillworth.AppImage";
        writeFile(appImage, oldBytes);
        payload = QByteArray("#!/bin/sh\necho quillworth 2.1.0\n").repeated(64);
        publicKey = key.publicPem();
    }

    // The path, version and key hooks read the fixture members at call time, so a test may change
    // those even after this returns. sizeCapForTest is copied here, so it must be set before
    // deps() is called. The hooks capture the fixture, so the service must not outlive it.
    AutoUpdateService::Deps deps() {
        AutoUpdateService::Deps d;
        d.timers = &timers;
        d.appImagePath = [this] { return appImage; };
        d.packageInfo = [this] { return PackageInfo{running, runningBuild}; };
        d.fetch = [this](QNetworkAccessManager& nam, const QNetworkRequest& req) {
            ++fetches;
            QNetworkRequest r(req);
            QUrl u = req.url();
            if (u.host() == "updates.quillworth.test") r.setUrl(QUrl(fileBase + u.path().mid(1)));
            return nam.get(r);
        };
        d.publicKeyPem = [this] { return publicKey; };
        d.sizeCap = sizeCapForTest;
        // Returning true reports a successful launch without running anything.
        d.startDetached = [this](const QString& p) {
            started << p;
            return true;
        };
        // Records the code and returns, so control comes back to the test after the service asks
        // to exit.
        d.exitProcess = [this](int code) { exitCodes << code; };
        // The co_return makes this lambda a coroutine, which gives the service a task to await
        // that finishes at once.
        d.closeDatabase = [this]() -> QCoro::Task<void> {
            ++closes;
            co_return;
        };
        return d;
    }

    // Publishes `bytes` as version 2.1.0 with its digest and signature.
    void publish(const QByteArray& bytes,
                 const QString& url = "https://updates.quillworth.test/rel/Quillworth-2.1.0.AppImage") {
        // The file always goes to the same store path, whatever url says, so passing another url
        // changes just the configured address.
        publishFile("rel/Quillworth-2.1.0.AppImage", bytes);
        fileBase = server->url() + "/storage/v1/object/public/job-files/";
        setConfig("LATEST_VERSION_LINUX", "2.1.0");
        setConfig("LATEST_BUILD_LINUX", "7");
        setConfig("AUTO_UPDATE_URL_LINUX", url);
        // Padding and upper case are deliberate: the successful tests pass only if the service
        // trims the configured digest and compares it without regard to case.
        setConfig("AUTO_UPDATE_SHA256_LINUX", "  " + sha256Hex(bytes).toUpper() + " ");
        setConfig("AUTO_UPDATE_SIGNATURE_LINUX", QString::fromLatin1(key.sign(bytes).toBase64()));
    }

    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper but not
    // the calling test. The file is flushed and closed when f goes out of scope, so a following
    // read sees all the bytes.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that is missing or cannot be opened reads as empty, so comparing with non-empty bytes
    // also proves that the file exists.
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Staged names start with a dot, so without QDir::Hidden this list would be empty even when a
    // file was left behind.
    QStringList stagedFiles() const { return QDir(appDir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden); }

    // These members are public because the lambdas in the refusal table are not members and change
    // them through an AutoUpdateTest reference.
    QTemporaryDir appDir;
    QString appImage;
    QByteArray oldBytes = "#!/bin/sh\necho quillworth 1.0\n";
    QByteArray payload;
    TestSigningKey key;
    QByteArray publicKey;
    QString fileBase;
    QString running = "2.0.5";
    int runningBuild = 3;
    ManualTimerSource timers;
    int fetches = 0;
    QStringList started;
    QList<int> exitCodes;
    int closes = 0;
    qint64 sizeCapForTest = AutoUpdateService::kSizeCap;
};

TEST_F(AutoUpdateTest, GoodSignedFileIsStagedThenSwappedIn) {
    publish(payload);
    AutoUpdateService svc(deps());
    QList<int> percents;
    QObject::connect(&svc, &AutoUpdateService::progressChanged, [&](int p) { percents << p; });
    run(svc.checkAndStage());
    ASSERT_EQ(svc.status(), AutoUpdateStatus::ready) << logLines.join('\n').toStdString();
    // Staging happens beside the AppImage, under the artifact name with a leading dot and a
    // ".part" suffix.
    const QString stagedPath = appDir.path() + "/.Quillworth-2.1.0.AppImage.part";
    EXPECT_EQ(svc.stagedPath(), std::optional<QString>(stagedPath));
    EXPECT_EQ(svc.stagedVersion(), std::optional<QString>("2.1.0"));
    EXPECT_EQ(readFile(stagedPath), payload);
    EXPECT_EQ(readFile(appImage), oldBytes) << "nothing replaced before the user accepts";
    // Must stop the test here if it fails, since last() on an empty list is not allowed.
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(logged("[AutoUpdate] 2.0.5+3 → 2.1.0+7"));

    run(svc.checkAndStage());  // ready: later passes do nothing
    EXPECT_EQ(fetches, 1);

    EXPECT_TRUE(run(svc.applyIfReady()));
    EXPECT_EQ(readFile(appImage), payload);
    // The fake AppImage was written as a plain file, so the execute bit has to come from the
    // update step.
    EXPECT_TRUE(QFileInfo(appImage).permissions() & QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(stagedPath));
    EXPECT_EQ(started, QStringList{appImage});
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(AutoUpdateTest, EcdsaKeysWorkToo) {
    TestSigningKey ec("EC");
    publish(payload);
    // Replaces the signature that publish() made with the fixture's own key. The signature and
    // publicKey have to change together, or verification fails.
    setConfig("AUTO_UPDATE_SIGNATURE_LINUX", QString::fromLatin1(ec.sign(payload).toBase64()));
    publicKey = ec.publicPem();
    AutoUpdateService svc(deps());
    run(svc.checkAndStage());
    EXPECT_EQ(svc.status(), AutoUpdateStatus::ready) << svc.lastError().toStdString();
}

// One way to break a good release. arrange changes the published setup, message must appear in
// both lastError() and the log, downloads tells whether a fetch happens before the refusal, and
// offersManualLink whether a manual address is offered afterwards.
struct Refusal {
    const char* name;
    std::function<void(AutoUpdateTest&)> arrange;
    const char* message;
    bool downloads;
    bool offersManualLink;
};

// Uses WithParamInterface because the fixture already has the gtest Test base; TestWithParam would
// bring in a second one.
class AutoUpdateRefusalTest : public AutoUpdateTest, public ::testing::WithParamInterface<Refusal> {};

// arrange must run after publish(), which would overwrite its config changes, and before deps(),
// which copies the size cap. Calling applyIfReady() at the end shows that a failed check cannot be
// applied anyway.
TEST_P(AutoUpdateRefusalTest, RefusedWithAClearMessageAndNothingReplaced) {
    const Refusal& r = GetParam();
    publish(payload);
    r.arrange(*this);
    AutoUpdateService svc(deps());
    run(svc.checkAndStage());
    EXPECT_EQ(svc.status(), AutoUpdateStatus::failed);
    EXPECT_TRUE(svc.lastError().contains(r.message)) << svc.lastError().toStdString();
    EXPECT_TRUE(logged(r.message));
    EXPECT_EQ(fetches > 0, r.downloads);
    EXPECT_EQ(svc.manualDownloadUrl().has_value(), r.offersManualLink);
    EXPECT_TRUE(stagedFiles().isEmpty()) << stagedFiles().join(',').toStdString();
    EXPECT_FALSE(svc.stagedPath().has_value());
    EXPECT_FALSE(run(svc.applyIfReady()));
    EXPECT_EQ(readFile(appImage), oldBytes);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());
}

// A missing signature, a missing key and a non-https address are refused before any fetch; the
// other rows need a response first. The manual link is offered in the three signature and key
// rows, and not for a bad digest, address, size or HTTP status.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoUpdateRefusalTest,
    ::testing::Values(
        Refusal{"wrong_hash",
                [](AutoUpdateTest& t) { t.setConfig("AUTO_UPDATE_SHA256_LINUX", sha256Hex("other bytes")); },
                "SHA-256 mismatch — expected ", true, false},
        Refusal{"missing_signature", [](AutoUpdateTest& t) { t.setConfig("AUTO_UPDATE_SIGNATURE_LINUX", ""); },
                "no signature in AUTO_UPDATE_SIGNATURE_LINUX", false, true},
        Refusal{"signature_of_other_key",
                [](AutoUpdateTest& t) {
                    // The digest still matches the payload, so the signature is the one check left
                    // to refuse this file.
                    TestSigningKey other;
                    t.setConfig("AUTO_UPDATE_SIGNATURE_LINUX", QString::fromLatin1(other.sign(t.payload).toBase64()));
                },
                "signature check failed", true, true},
        Refusal{"no_key_configured", [](AutoUpdateTest& t) { t.publicKey.clear(); }, "no update signing key configured",
                false, true},
        Refusal{"http_url",
                [](AutoUpdateTest& t) {
                    t.setConfig("AUTO_UPDATE_URL_LINUX",
                                "http://updates.quillworth.test/rel/Quillworth-2.1.0.AppImage");
                },
                "refusing update address that is not https", false, false},
        Refusal{"oversized", [](AutoUpdateTest& t) { t.sizeCapForTest = 1000; }, "artifact too large: ", true, false},
        Refusal{"not_found",
                [](AutoUpdateTest& t) {
                    t.setConfig("AUTO_UPDATE_URL_LINUX", "https://updates.quillworth.test/rel/missing.AppImage");
                },
                "download HTTP 400", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The installed version and build to compare with the published 2.1.0+7, and whether that should
// lead to a download.
struct NoPassCase {
    const char* name;
    const char* running;
    int build;
    const char* sha;  // empty: the real digest
    bool downloads;
};

class AutoUpdateDecisionTest : public AutoUpdateTest, public ::testing::WithParamInterface<NoPassCase> {};

TEST_P(AutoUpdateDecisionTest, DownloadsOnlyWhenNewerWithAValidDigest) {
    const NoPassCase c = GetParam();
    publish(payload);
    // Tests the first character, so an empty string keeps the digest that publish() set.
    if (*c.sha) setConfig("AUTO_UPDATE_SHA256_LINUX", c.sha);
    running = c.running;
    runningBuild = c.build;
    AutoUpdateService svc(deps());
    run(svc.checkAndStage());
    EXPECT_EQ(fetches > 0, c.downloads);
    EXPECT_EQ(svc.status(), c.downloads ? AutoUpdateStatus::ready : AutoUpdateStatus::idle);
}

// The version decides first and the build counts only on a tie: 2.0.9+99 updates despite its
// higher build, 2.1.0+6 updates because 6 is below 7, and 2.1.0+7 and 2.1.1+0 do not. A digest of
// the wrong length stops the check before any fetch and leaves the status idle, not failed,
// although 1.0 is older.
INSTANTIATE_TEST_SUITE_P(Table, AutoUpdateDecisionTest,
                         ::testing::Values(NoPassCase{"older", "2.0.9", 99, "", true},
                                           NoPassCase{"same_version_higher_build", "2.1.0", 6, "", true},
                                           NoPassCase{"same_version_same_build", "2.1.0", 7, "", false},
                                           NoPassCase{"newer", "2.1.1", 0, "", false},
                                           NoPassCase{"digest_63_chars", "1.0", 0,
                                                      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoUpdateTest, NothingPublishedLeavesStatusAlone) {
    AutoUpdateService svc(deps());
    run(svc.checkAndStage());
    EXPECT_EQ(svc.status(), AutoUpdateStatus::idle);
    EXPECT_EQ(fetches, 0);
}

// A failed apply must not lose the ready state or touch the installed file, and must not exit the
// process.
TEST_F(AutoUpdateTest, StagedFileDeletedByHandKeepsTheBanner) {
    publish(payload);
    AutoUpdateService svc(deps());
    run(svc.checkAndStage());
    ASSERT_EQ(svc.status(), AutoUpdateStatus::ready);
    QFile::remove(*svc.stagedPath());
    EXPECT_FALSE(run(svc.applyIfReady()));
    EXPECT_EQ(svc.status(), AutoUpdateStatus::ready);
    EXPECT_TRUE(logged("[AutoUpdate] apply failed — staying on 2.1.0"));
    EXPECT_EQ(readFile(appImage), oldBytes);
    EXPECT_TRUE(exitCodes.isEmpty());
}

// The file passed its check when it was staged, so this holds only if apply checks the bytes on
// disk again before swapping them in.
TEST_F(AutoUpdateTest, StagedFileChangedAfterVerificationIsNotApplied) {
    publish(payload);
    AutoUpdateService svc(deps());
    run(svc.checkAndStage());
    ASSERT_EQ(svc.status(), AutoUpdateStatus::ready);
    writeFile(*svc.stagedPath(), "#!/bin/sh\necho tampered\n");
    EXPECT_FALSE(run(svc.applyIfReady()));
    EXPECT_EQ(readFile(appImage), oldBytes);
    EXPECT_TRUE(started.isEmpty());
}

// Without a usable AppImage the first check only logs why; the write test leaves nothing behind.
TEST_F(AutoUpdateTest, AvailabilityReasons) {
    {
        AutoUpdateService svc(deps());
        EXPECT_TRUE(svc.isAvailable());
        EXPECT_FALSE(QFileInfo::exists(appDir.path() + "/.quillworth-write-test")) << "write-test file removed";
    }
    // The cases run in order on shared fixture state, which is why the last one sets appImage
    // again after the one before cleared it.
    const struct {
        const char* reason;
        std::function<void()> arrange;
    } cases[] = {
        {"appimage-missing", [&] { appImage = appDir.path() + "/gone.AppImage"; }},
        {"no-appimage-env", [&] { appImage.clear(); }},
        // A folder where the write-test file cannot be written.
        {"appimage-dir-readonly",
         [&] {
             // A directory with the probe's name cannot be opened as a file, even by root, whereas
             // removing write permission would not stop root.
             appImage = appDir.path() + "/Quillworth.AppImage";
             ASSERT_TRUE(QDir(appDir.path()).mkdir(".quillworth-write-test"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        c.arrange();
        AutoUpdateService svc(deps());
        EXPECT_FALSE(svc.isAvailable());
        // Cleared so that the comparison below sees just what the scheduled check logs. It matches
        // the whole joined text, so a second "unavailable" line would fail it too.
        logLines.clear();
        svc.startSchedule();
        timers.advance(std::chrono::seconds(45));
        EXPECT_EQ(logLines.filter("[AutoUpdate] unavailable").join('\n'),
                  QStringLiteral("[AutoUpdate] unavailable on this platform: ") + c.reason);
        EXPECT_FALSE(svc.hasPeriodicTimer());
    }
    EXPECT_EQ(fetches, 0);
}

TEST_F(AutoUpdateTest, StartChecksAfter45SecondsThenEverySixHours) {
    publish(payload);
    AutoUpdateService svc(deps());
    svc.startSchedule();
    // The second call must not arm another timer; the fetch count of 1 and the single active timer
    // below depend on that.
    svc.startSchedule();
    timers.advance(std::chrono::seconds(44));
    EXPECT_EQ(fetches, 0);
    timers.advance(std::chrono::seconds(1));
    // The timers are manual but the download uses a real local connection, so the event loop has
    // to run before the result can be seen.
    spin(300);
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(svc.hasPeriodicTimer());
    ASSERT_EQ(svc.status(), AutoUpdateStatus::ready);
    timers.advance(std::chrono::hours(6));
    spin(50);
    EXPECT_EQ(fetches, 1) << "ready: later passes do nothing";
    EXPECT_EQ(timers.activeCount(), 1) << "the six-hour timer is re-armed";
}

TEST_F(AutoUpdateTest, StartWithoutAppImageOnlyLogs) {
    // With no path, the first check logs the reason and arms no periodic timer, so it is not
    // repeated later.
    appImage.clear();
    AutoUpdateService svc(deps());
    svc.startSchedule();
    timers.advance(std::chrono::seconds(45));
    EXPECT_TRUE(logged("[AutoUpdate] unavailable on this platform: no-appimage-env"));
    EXPECT_FALSE(svc.hasPeriodicTimer());
    EXPECT_EQ(fetches, 0);
}

// Streams the stand-in never sends.
class AutoUpdateStreamTest : public AutoUpdateTest {};

// Without a Content-Length the size cannot be refused from the headers, so the cap has to be
// applied to the bytes as they arrive: 5000 are sent against a cap of 4096.
TEST_F(AutoUpdateStreamTest, CapIsEnforcedWithoutALength) {
    testing::RawHttpServer http([](QTcpSocket& s) {
        testing::RawHttpServer::send(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n", QByteArray(5000, 'x'), true);
    });
    auto d = deps();
    d.sizeCap = 4096;
    // Ignores the requested address and goes to the raw server, so the https address given to
    // download() just has to pass the service's own address check.
    d.fetch = [&](QNetworkAccessManager& nam, const QNetworkRequest&) {
        return nam.get(QNetworkRequest(QUrl(http.url())));
    };
    AutoUpdateService svc(d);
    EXPECT_EQ(run(svc.download("https://updates.quillworth.test/x")), std::nullopt);
    EXPECT_TRUE(logged("[AutoUpdate] artifact exceeded size cap mid-stream"));

    d.sizeCap = 5000;  // equal to the cap is accepted
    AutoUpdateService svc2(d);
    const auto ok = run(svc2.download("https://updates.quillworth.test/x"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->size(), 5000);
}

// The header promises 1000 bytes and 900 arrive. download() must notice this itself, because no
// digest or signature check runs when it is called directly.
TEST_F(AutoUpdateStreamTest, TruncatedBodyIsRefused) {
    testing::RawHttpServer http([](QTcpSocket& s) {
        testing::RawHttpServer::send(s, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n", QByteArray(900, 'x'), true);
    });
    auto d = deps();
    d.fetch = [&](QNetworkAccessManager& nam, const QNetworkRequest&) {
        return nam.get(QNetworkRequest(QUrl(http.url())));
    };
    AutoUpdateService svc(d);
    EXPECT_EQ(run(svc.download("https://updates.quillworth.test/x")), std::nullopt);
    EXPECT_TRUE(logged("[AutoUpdate] truncated: got 900 of 1000 bytes")) << logLines.join('\n').toStdString();
}

// Ten of 1000 bytes arrive and then nothing more. The wait for further data is cut to 100 ms, so
// the test ends quickly and the logged message shows that limit.
TEST_F(AutoUpdateStreamTest, StalledStreamEndsAsError) {
    testing::RawHttpServer http([](QTcpSocket& s) {
        testing::RawHttpServer::send(s, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n", QByteArray(10, 'x'), false);
    });
    auto d = deps();
    d.chunkTimeout = std::chrono::milliseconds(100);
    d.fetch = [&](QNetworkAccessManager& nam, const QNetworkRequest&) {
        return nam.get(QNetworkRequest(QUrl(http.url())));
    };
    AutoUpdateService svc(d);
    EXPECT_EQ(run(svc.download("https://updates.quillworth.test/x")), std::nullopt);
    EXPECT_TRUE(logged("[AutoUpdate] download failed: no data for 100 ms"));
}

}  // namespace
}  // namespace qw
