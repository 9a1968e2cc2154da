#include "platform/diagnostics/error_reporter.h"

#include "backend/network_errors.h"
#include "core/async.h"
#include "platform/diagnostics/crash_files.h"
#include "platform/diagnostics/diagnostics_fixture.h"
#include "platform/diagnostics/qt_message_error.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qw {
namespace {

using namespace std::chrono_literals;
using testing::readJsonFile;
using testing::writeTextFile;

class ReporterTest : public ::testing::Test, public testing::ReporterFixture {};

// A stored queue file of `count` reports, oldest first.
Json queueFileOf(int count, const QString& kind = "platform") {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        ErrorReport r = testing::ReporterFixture::report(testing::ReporterFixture::word(i), kind);
        list.push_back(r.toSummaryJson());
    }
    return Json{{"kuyruk", list}, {"son_kayit", Json::object()}};
}

TEST_F(ReporterTest, InstallReadsBackAndIsReadyAtOnce) {
    auto r = makeReporter();
    EXPECT_TRUE(r->isInstalled());
    EXPECT_TRUE(r->isRestored());
    EXPECT_TRUE(r->isReady());
    EXPECT_EQ(r->diagnosticsFolder(), diagnosticsDir());
    EXPECT_EQ(r->appVersion(), "1.4.2");
    EXPECT_EQ(r->buildNumber(), 57);
    EXPECT_EQ(r->deviceFacts()["platform"], "linux");
    EXPECT_EQ(timers.activeCount(30s), 1);  // the rescan
    r->install();                           // a second call changes nothing
    EXPECT_EQ(timers.activeCount(30s), 1);
}

TEST_F(ReporterTest, AcceptKeepsItsLimits) {
    writeTextFile(diagnosticsDir() + "/queue.json", QByteArray::fromStdString(queueFileOf(99).dump()));
    auto r = makeReporter();
    ASSERT_EQ(r->queue().size(), 99);
    const QString oldest = r->queue().first().eventId;

    r->accept(report("first"));
    r->accept(report("second"));  // pushes the oldest stored report out
    EXPECT_EQ(r->queue().size(), ErrorReporter::kMaxQueue);
    EXPECT_NE(r->queue().first().eventId, oldest);
    EXPECT_EQ(timers.activeCount(30s), 2);  // the rescan and the upload

    // One report a fingerprint and hour.
    r->accept(report("first"));
    EXPECT_EQ(r->acceptedThisRun(), 2);
    advanceClock(59min);
    r->accept(report("first"));
    EXPECT_EQ(r->acceptedThisRun(), 2);
    advanceClock(2min);
    r->accept(report("first"));
    EXPECT_EQ(r->acceptedThisRun(), 3);

    // Fifty a run.
    for (int i = 0; i < 60; ++i) r->accept(report(testing::ReporterFixture::word(i)));
    EXPECT_EQ(r->acceptedThisRun(), ErrorReporter::kMaxPerRun);
    const QList<ErrorReport> queued = r->queue();
    EXPECT_EQ(queued.last().message, testing::ReporterFixture::word(46));
    // Every accepted report is in the file at once.
    const Json file = readJsonFile(diagnosticsDir() + "/queue.json");
    EXPECT_EQ(file["kuyruk"].back()["kimlik"], queued.last().eventId.toStdString());
}

TEST_F(ReporterTest, ScreenRoutesAreNormalisedAndKept) {
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {{"/jobs/123?tab=notes#top", "/jobs/:id"},
                {"/jobs/7", "/jobs/7"},
                {"/jobs/0b7e3f50-1234-4abc-8DEF-0123456789ab/edit", "/jobs/:id/edit"},
                {"/vault/x0b7e3f50-1234-4abc-8def-0123456789abx", "/vault/:id"},
                {"/vault/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "/vault/:id"},
                {"/vault/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "/vault/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
                {"/settings#a?b", "/settings"},
                {"/todo/ab12", "/todo/ab12"}};
    for (const Row& row : rows) EXPECT_EQ(normalizeScreenRoute(row.in).toStdString(), row.out) << row.in;

    auto idle = makeReporter(false);
    idle->recordScreen("/jobs");  // not installed: nothing
    EXPECT_TRUE(idle->screens().isEmpty());

    auto r = makeReporter();
    r->recordScreen("/clients/12");
    r->recordScreen("/clients/99?x=1");
    EXPECT_EQ(r->screens(), QStringList{"/clients/:id"});
    for (int i = 0; i < 11; ++i) r->recordScreen(QString("/p%1").arg(QChar('a' + i)));
    ASSERT_EQ(r->screens().size(), ErrorReporter::kMaxScreens);
    EXPECT_EQ(r->screens().first(), "/pb");
    EXPECT_EQ(readJsonFile(diagnosticsDir() + "/session.json")["ekranlar"].back(), "/pk");
}

TEST_F(ReporterTest, ToolkitAndPlatformHooksBuildCleanReports) {
    auto r = makeReporter();
    r->recordScreen("/invoices/42");
    advanceClock(75s);

    FrameworkErrorDetails silent;
    silent.error = std::make_exception_ptr(std::runtime_error("quiet"));
    silent.silent = true;
    r->onFrameworkError(silent);
    EXPECT_TRUE(r->queue().isEmpty());

    FrameworkErrorDetails plain;
    plain.error = std::make_exception_ptr(std::out_of_range("index 7 of client ali@example.com"));
    plain.library = "Qt";
    r->onFrameworkError(plain);
    ASSERT_EQ(r->queue().size(), 1);
    const ErrorReport first = r->queue().last();
    EXPECT_EQ(first.kind, "toolkit");
    EXPECT_EQ(first.errorType, "std::out_of_range");
    EXPECT_EQ(first.message, "index 7 of client <e-posta>");
    EXPECT_EQ(first.details, (Json{{"kutuphane", "Qt"}}));
    EXPECT_EQ(first.screens, QStringList{"/invoices/:id"});
    EXPECT_EQ(first.uptimeSeconds, 75);
    EXPECT_EQ(first.appVersion, "1.4.2");

    FrameworkErrorDetails withContext;
    withContext.error = std::make_exception_ptr(QtMessageError("QPainter::begin failed"));
    withContext.library = "Qt";
    withContext.context = "\n\nwhile delivering Paint to JobCard\nsecond line";
    r->onFrameworkError(withContext);
    EXPECT_EQ(r->queue().last().errorType, "QtMessageError");
    EXPECT_EQ(r->queue().last().details["baglam"], "while delivering Paint to JobCard");

    const QString stack = "quillworth(_ZN2qw3runEv+0x10) [0x1]";
    r->onPlatformError(std::make_exception_ptr(std::runtime_error("Failed host lookup: 'api.test'")), stack);
    EXPECT_EQ(r->queue().size(), 2);
    r->onPlatformError(std::make_exception_ptr(NetworkException(QNetworkReply::ConnectionRefusedError)), stack);
    EXPECT_EQ(r->queue().size(), 2);
    r->onPlatformError(std::make_exception_ptr(std::runtime_error("ledger locked")), stack);
    ASSERT_EQ(r->queue().size(), 3);
    EXPECT_EQ(r->queue().last().kind, "platform");
    EXPECT_EQ(r->queue().last().topFrame(), "qw::run()+0x10");
}

// The process hooks: Qt's message handler, detached tasks, once only.
int g_previousCalls = 0;
void countingHandler(QtMsgType, const QMessageLogContext&, const QString&) { ++g_previousCalls; }

TEST_F(ReporterTest, ProcessHooksFeedOneReporterAndAreChainedOnce) {
    g_previousCalls = 0;
    const QtMessageHandler before = qInstallMessageHandler(countingHandler);
    {
        ErrorReporter::Deps d = deps();
        d.processHooks = true;
        ErrorReporter r(d);
        r.install();
        r.install();
        EXPECT_EQ(ErrorReporter::active(), &r);
        qCritical("Drawer motor stalled");
        qWarning("only a warning");
        ASSERT_EQ(r.queue().size(), 1);
        EXPECT_EQ(r.queue().first().kind, "toolkit");
        EXPECT_EQ(r.queue().first().errorType, "QtMessageError");
        EXPECT_EQ(r.queue().first().message, "Drawer motor stalled");
        EXPECT_EQ(g_previousCalls, 2);  // each message reached the earlier handler once

        QObject context;
        detach(
            []() -> QCoro::Task<void> {
                throw std::invalid_argument("quantity below zero");
                co_return;
            }(),
            &context, "Test");
        ASSERT_TRUE(test::waitUntil([&] { return r.queue().size() == 2; }));
        EXPECT_EQ(r.queue().last().kind, "platform");
        EXPECT_EQ(r.queue().last().errorType, "std::invalid_argument");
    }
    EXPECT_EQ(ErrorReporter::active(), nullptr);
    qCritical("after the reporter");
    EXPECT_EQ(g_previousCalls, 3);
    qInstallMessageHandler(before);
}

TEST_F(ReporterTest, WatchdogReportsOverrunsBetweenFiveAndOneHundredTwentySeconds) {
    auto r = makeReporter();
    EXPECT_FALSE(r->watchdogRunning());  // not in the foreground
    r->onLifecycleChange(LifecycleState::resumed);
    ASSERT_TRUE(r->watchdogRunning());
    r->recordScreen("/jobs/123");

    struct Step {
        const char* name;
        qint64 lateMs;  // beyond the tick's own second
        int reports;    // hang reports so far
    } steps[] = {{"the first tick only starts counting", 0, 0},
                 {"4.9 s late", 4900, 0},
                 {"5.0 s late", 5000, 1},
                 {"121 s late", 121000, 1},
                 {"on time", 0, 1}};
    for (const Step& s : steps) {
        monotonic += (1000 + s.lateMs) * 1000;
        timers.advance(1s);
        EXPECT_EQ(r->queue().size(), s.reports) << s.name;
    }
    const ErrorReport hang = r->queue().first();
    EXPECT_EQ(hang.kind, "hang");
    EXPECT_EQ(hang.errorType, "Donma");
    EXPECT_EQ(hang.message, "5.0 sn");
    EXPECT_EQ(hang.details, (Json{{"kaynak", "bekci"}, {"sure_sn", 5.0}}));
    EXPECT_EQ(hang.fingerprint, "3467202437e519900e5fd72e11a2825a");  // hang|Donma|/jobs/:id

    // A second hang on the same screen within the hour is dropped; another screen counts.
    monotonic += 7000 * 1000;
    timers.advance(1s);
    EXPECT_EQ(r->queue().size(), 1);
    r->recordScreen("/clients");
    monotonic += 7000 * 1000;
    timers.advance(1s);
    EXPECT_EQ(r->queue().size(), 2);

    // Time in the background never counts: the first tick after the return does not report.
    r->onLifecycleChange(LifecycleState::inactive);
    EXPECT_FALSE(r->watchdogRunning());
    r->recordScreen("/todo");
    monotonic += 60'000'000;
    r->onLifecycleChange(LifecycleState::resumed);
    monotonic += 9'000'000;
    timers.advance(1s);
    EXPECT_EQ(r->queue().size(), 2);
    monotonic += 6'000'000 + 1'000'000;
    timers.advance(1s);
    EXPECT_EQ(r->queue().size(), 3);
}

TEST_F(ReporterTest, SessionFileFollowsTheRun) {
    auto r = makeReporter();
    const Json session = readJsonFile(diagnosticsDir() + "/session.json");
    std::vector<std::string> keys;
    for (auto it = session.begin(); it != session.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"basladi", "son", "surum", "derleme", "on_planda", "temiz", "ekranlar"}));
    EXPECT_EQ(session["basladi"], "2025-03-01T09:00:00.000Z");
    EXPECT_EQ(session["surum"], "1.4.2");
    EXPECT_EQ(session["derleme"], 57);
    EXPECT_EQ(session["on_planda"], false);

    advanceClock(90s);
    r->onLifecycleChange(LifecycleState::resumed);
    EXPECT_EQ(readJsonFile(diagnosticsDir() + "/session.json")["on_planda"], true);
    EXPECT_EQ(readJsonFile(diagnosticsDir() + "/session.json")["son"], "2025-03-01T09:01:30.000Z");
    r->onLifecycleChange(LifecycleState::detached);
    const Json last = readJsonFile(diagnosticsDir() + "/session.json");
    EXPECT_EQ(last["temiz"], true);
    EXPECT_EQ(last["on_planda"], false);

    // The next run reads it before writing its own.
    auto next = makeReporter();
    ASSERT_TRUE(next->previousRun());
    EXPECT_EQ((*next->previousRun())["temiz"], true);
    EXPECT_EQ(readJsonFile(diagnosticsDir() + "/session.json")["temiz"], false);
}

TEST_F(ReporterTest, TheLegacyFolderMovesIntoPlaceOnce) {
    const QString legacy = supportDir() + "/hata_bildirimi";
    writeTextFile(legacy + "/oturum.json", R"({"basladi":"2025-02-01T00:00:00Z"})");
    writeTextFile(legacy + "/kuyruk.json", QByteArray::fromStdString(queueFileOf(3).dump()));
    auto r = makeReporter();
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_EQ(r->queue().size(), 3);
    EXPECT_EQ((*r->previousRun())["basladi"], "2025-02-01T00:00:00Z");

    // With both folders there, the old one goes unread.
    writeTextFile(legacy + "/kuyruk.json", QByteArray::fromStdString(queueFileOf(7).dump()));
    ErrorReporter::migrateLegacyFolder(legacy, diagnosticsDir());
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_EQ(readJsonFile(diagnosticsDir() + "/queue.json")["kuyruk"].size(), 3u);
}

TEST_F(ReporterTest, StoredQueueIsReadBackWithinItsLimits) {
    Json stored = queueFileOf(150);
    stored["kuyruk"][149]["tur"] = "no_such_kind";
    const QString recent = QString(32, 'a');
    const QString old = QString(32, 'b');
    const qint64 now = Clock::now().millisSinceEpoch();
    stored["son_kayit"] = Json{{recent.toStdString(), now - 59 * 60'000}, {old.toStdString(), now - 61 * 60'000}};
    writeTextFile(diagnosticsDir() + "/queue.json", QByteArray::fromStdString(stored.dump()));

    auto r = makeReporter();
    ASSERT_EQ(r->queue().size(), 100);
    EXPECT_EQ(r->queue().first().message, testing::ReporterFixture::word(49));
    EXPECT_EQ(r->queue().last().message, testing::ReporterFixture::word(148));
    EXPECT_TRUE(r->recentFingerprints().contains(recent));
    EXPECT_FALSE(r->recentFingerprints().contains(old));

    ErrorReport blocked = report("anything");
    blocked.fingerprint = recent;
    r->accept(blocked);
    EXPECT_EQ(r->acceptedThisRun(), 0);
    ErrorReport free = report("anything");
    free.fingerprint = old;
    r->accept(free);
    EXPECT_EQ(r->acceptedThisRun(), 1);
}

TEST_F(ReporterTest, MergingKeepsWhatTheFileHasAndDropsWhatWasSent) {
    const ErrorReport a = report("alpha");
    const ErrorReport b = report("bravo");
    ErrorReport aChanged = a;
    aChanged.message = "alpha again";
    const Json other = report("other instance").toSummaryJson();
    const qint64 now = 10'000'000;
    const Json file{{"kuyruk", Json::array({a.toSummaryJson(), other, b.toSummaryJson(), Json{{"kimlik", 5}}})},
                    {"son_kayit", Json{{"f1", now - 1000}, {"f2", now - 3'600'000}, {"f3", now - 10}}}};
    const QString text =
        ErrorReporter::mergeQueueFile({aChanged, report("charlie")}, QString::fromStdString(file.dump()), {b.eventId},
                                      now, {{"f1", now - 5000}, {"f3", now}, {"f4", now}});
    const Json merged = Json::parse(text.toStdString());
    QStringList messages;
    for (const Json& e : merged["kuyruk"]) messages << QString::fromStdString(e["mesaj"].get<std::string>());
    EXPECT_EQ(messages, (QStringList{"alpha again", "other instance", "charlie"}));
    EXPECT_EQ(merged["son_kayit"], (Json{{"f1", now - 1000}, {"f3", now}, {"f4", now}}));

    // Undecodable content counts as empty; more than 100 keeps the last 100.
    QList<ErrorReport> many;
    for (int i = 0; i < 120; ++i) many << report(testing::ReporterFixture::word(i));
    const Json capped = Json::parse(ErrorReporter::mergeQueueFile(many, "{oops", {}, now, {}).toStdString());
    ASSERT_EQ(capped["kuyruk"].size(), 100u);
    EXPECT_EQ(capped["kuyruk"][0]["mesaj"], testing::ReporterFixture::word(20).toStdString());
}

TEST_F(ReporterTest, TwoInstancesSavingIntoOneQueueFileLoseNoReport) {
    auto first = makeReporter();
    auto second = makeReporter();
    first->accept(report("from the first"));
    second->accept(report("from the second"));
    first->accept(report("first again"));
    second->accept(report("second again"));
    QStringList messages;
    const Json file = readJsonFile(diagnosticsDir() + "/queue.json");
    for (const Json& e : file["kuyruk"]) messages << QString::fromStdString(e["mesaj"].get<std::string>());
    EXPECT_EQ(messages, (QStringList{"from the first", "from the second", "first again", "second again"}))
        << file.dump();
}

TEST_F(ReporterTest, AFailedRenameLeavesTheContentAndNoTemporaryFile) {
    const QString path = home.filePath("queue.json");
    writeTextFile(path, "old");
    writeFileAtomically(path, "new through rename");
    EXPECT_EQ(testing::readTextFile(path), "new through rename");
    writeFileAtomically(path, "new without rename", [](const QString&, const QString&) { return false; });
    EXPECT_EQ(testing::readTextFile(path), "new without rename");
    EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
    EXPECT_THROW(writeFileAtomically(home.filePath("no/such/folder/q.json"), "x"), std::runtime_error);
}

TEST_F(ReporterTest, ACrashFileIsReportedAsTheRunThatCrashed) {
    writeTextFile(diagnosticsDir() + "/session.json",
                  R"({"basladi":"2025-03-01T08:00:00.000Z","son":"2025-03-01T08:01:30.000Z","surum":"1.4.1",)"
                  R"("derleme":56,"on_planda":true,"temiz":false,"ekranlar":["/dashboard","/jobs/:id"]})");
    const QByteArray raw = "{\"kaynak\":\"signal\",\"ayrinti\":{\"sinyal\":11},\"zaman\":1740816060000}\n"
                           "quillworth(_ZN2qw7JobCard5paintEv+0x1f) [0x55]\n";
    writeTextFile(crashDir() + "/crash-1.json", raw);

    auto r = makeReporter();
    EXPECT_TRUE(r->crashFilesAtStart());
    EXPECT_FALSE(QFileInfo::exists(crashDir() + "/crash-1.json"));
    ASSERT_EQ(r->queue().size(), 1);
    const ErrorReport crash = r->queue().first();
    EXPECT_EQ(crash.kind, "native_crash");
    EXPECT_EQ(crash.errorType, "SIGSEGV");
    EXPECT_EQ(crash.uptimeSeconds, 90);
    EXPECT_EQ(crash.screens, (QStringList{"/dashboard", "/jobs/:id"}));
    EXPECT_EQ(crash.appVersion, "1.4.1");
    EXPECT_EQ(crash.buildNumber, 56);
    EXPECT_EQ(crash.eventId, sha1Hex32(QString::fromUtf8(raw)));
    EXPECT_EQ(crash.topFrame(), "qw::JobCard::paint()+0x1f");

    // The rescan 30 s later finds nothing more; one written meanwhile is taken then.
    writeTextFile(crashDir() + "/crash-2.json", R"({"kaynak":"abort"})");
    timers.advance(30s);
    ASSERT_TRUE(test::waitUntil([&] { return r->queue().size() == 2; }));
    EXPECT_EQ(r->queue().last().errorType, "SIGABRT");
}

// The crash scan deletes every ".json" file of its folder: the reporter's
// own files must never be there.
TEST_F(ReporterTest, QueueAndSessionFilesSurviveACrashScan) {
    struct Case {
        const char* name;
        std::function<QString()> supportDir;  // unset: the program's data folder
    } cases[] = {{"the program's data folder", {}},
                 {"a support folder that is the crash root", [this] { return home.path() + "/quillworth"; }}};
    for (const Case& c : cases) {
        ErrorReporter::Deps d = deps();
        d.supportDir = c.supportDir;
        auto r = std::make_unique<ErrorReporter>(d);
        r->install();
        ASSERT_TRUE(r->diagnosticsFolder()) << c.name;
        r->accept(report(QString("kept through the scan: ") + c.name));
        const QString queue = *r->queueFile();
        const QString session = *r->sessionFile();
        ASSERT_TRUE(QFileInfo::exists(queue)) << c.name;
        writeTextFile(crashDir() + "/crash-x.json", R"({"kaynak":"signal","ayrinti":{"sinyal":7}})");
        test::await(r->scanCrashFiles());
        EXPECT_FALSE(QFileInfo::exists(crashDir() + "/crash-x.json")) << c.name;
        EXPECT_TRUE(QFileInfo::exists(queue)) << c.name;
        EXPECT_TRUE(QFileInfo::exists(session)) << c.name;
        EXPECT_NE(QFileInfo(queue).absolutePath(), QFileInfo(crashDir()).absoluteFilePath()) << c.name;
        EXPECT_EQ(r->queue().last().errorType, "SIGBUS") << c.name;
    }
}

TEST_F(ReporterTest, DeviceFactsComeFromTheReleaseFiles) {
    writeTextFile(home.filePath("os-release"), "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    writeTextFile(home.filePath("lsb-release"), "DISTRIB_DESCRIPTION='Ubuntu 24.04'\n");
    struct Row {
        QStringList files;
        const char* name;
    } rows[] = {{{home.filePath("os-release"), home.filePath("lsb-release")}, "Debian GNU/Linux 12 (bookworm)"},
                {{home.filePath("none"), home.filePath("lsb-release")}, "Ubuntu 24.04"},
                {{home.filePath("none"), home.filePath("none")}, "Linux"}};
    for (const Row& row : rows) {
        const Json facts = readDeviceInfo(row.files);
        EXPECT_EQ(facts["os_version"], row.name);
        EXPECT_EQ(facts["platform"], "linux");
        EXPECT_FALSE(facts.contains("device_model"));
        EXPECT_TRUE(facts["build_mode"] == "debug" || facts["build_mode"] == "release");
    }
}

}  // namespace
}  // namespace qw
