// Runs a helper program that really fails, then starts a reporter over what it
// left behind, as the next start of the program would.
#include "platform/diagnostics/diagnostics_fixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks what survives a failing process by running the helper in one of three modes and reading
// the files it leaves under a temporary home. A native crash leaves a crash file, which a reporter
// started afterwards in the test process turns into a queued report. Exceptions are put into the
// helper's own queue.json while it is still running, so those tests read that file directly. The
// helper has to finish before either is looked at.
class FailingRunTest : public ::testing::Test, public testing::ReporterFixture {
protected:
    struct Run {
        QProcess::ExitStatus status;
        int code;
        QByteArray output;
    };
    Run runHelper(const QString& mode) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the helper's data folder into the test's home, so that both processes use the
        // same files.
        env.insert("XDG_DATA_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Under the sanitizers, the crash must end the helper as a crash, as it would the program.
        QString asan = env.value("ASAN_OPTIONS");
        // Appended so that options already set stay in force: "a=1" becomes
        // "a=1:handle_segv=0:handle_abort=0", and an empty value gets no leading colon.
        env.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "handle_segv=0:handle_abort=0");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QW_ERROR_REPORTER_HELPER), {mode});
        // EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(p.waitForFinished(60000)) << mode.toStdString();
        return Run{p.exitStatus(), p.exitCode(), p.readAllStandardOutput()};
    }
    QStringList crashFiles() const { return QDir(crashDir()).entryList(QDir::Files); }
    // The support folder of the helper is its data folder, as for the program.
    QString helperQueue() const { return home.path() + "/Quillworth/diagnostics/queue.json"; }
};

TEST_F(FailingRunTest, ASegfaultLeavesOneCrashFileThatTheNextStartReports) {
    const Run run = runHelper("segv");
    EXPECT_EQ(run.status, QProcess::CrashExit);
    ASSERT_EQ(crashFiles().size(), 1) << crashFiles().join(",").toStdString();
    EXPECT_TRUE(crashFiles().first().endsWith(".json"));

    // Building the reporter is what takes in the crash file; the queue is filled and the file is
    // gone once this returns.
    auto next = makeReporter();
    EXPECT_TRUE(crashFiles().isEmpty());
    ASSERT_EQ(next->queue().size(), 1);
    const ErrorReport crash = next->queue().first();
    EXPECT_EQ(crash.kind, "native_crash");
    EXPECT_EQ(crash.errorType, "SIGSEGV");
    EXPECT_EQ(crash.uptimeSeconds, 90);
    EXPECT_EQ(crash.screens, (QStringList{"/jobs/:id", "/jobs/:id/edit"}));
    // Version and build are those of the run that crashed, carried over in the file, and not those
    // of the reporter that reads it.
    EXPECT_EQ(crash.appVersion, "2.0.0");
    EXPECT_EQ(crash.buildNumber, 77);
    EXPECT_EQ(crash.details["sinyal"], 11);
    // rfind with position 0 can match at the very start alone, so this is a prefix test that
    // leaves room for arguments or offsets after the name.
    EXPECT_EQ(crash.topFrame().toStdString().rfind("qw::helperWriteToProtectedPage", 0), 0u)
        << crash.stack.toStdString();
}

TEST_F(FailingRunTest, AnExceptionInAnEventHandlerIsReportedAndTheProgramGoesOn) {
    const Run run = runHelper("handler");
    // The exception was caught at event delivery: the helper printed on afterwards and ended
    // normally.
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.output.contains("still running"));
    EXPECT_TRUE(crashFiles().isEmpty());
    const Json queue = testing::readJsonFile(helperQueue());
    ASSERT_EQ(queue["kuyruk"].size(), 1u) << queue.dump();
    const Json& r = queue["kuyruk"][0];
    EXPECT_EQ(r["tur"], "toolkit");
    EXPECT_EQ(r["hata_turu"], "std::runtime_error");
    EXPECT_EQ(r["mesaj"], "drawer 3 jammed");
    EXPECT_EQ(r["ayrinti"]["kutuphane"], "Qt");
    const QString context = QString::fromStdString(r["ayrinti"]["baglam"].get<std::string>());
    EXPECT_TRUE(context.startsWith("while delivering ") && context.contains(" to ")) << context.toStdString();
    EXPECT_EQ(r["ekranlar"], Json::array({"/jobs/:id", "/jobs/:id/edit"}));
}

TEST_F(FailingRunTest, AnUncaughtExceptionIsSavedAsOneReportWithItsThrowSite) {
    const Run run = runHelper("uncaught");
    // The process still dies after the report is saved; recording the exception does not swallow
    // it.
    EXPECT_EQ(run.status, QProcess::CrashExit);
    // The abort that follows adds no second report of the same failure.
    EXPECT_TRUE(crashFiles().isEmpty());
    const Json queue = testing::readJsonFile(helperQueue());
    ASSERT_EQ(queue["kuyruk"].size(), 1u) << queue.dump();
    // Reads the stored form back through the reporter's own parser, which gives nothing for an
    // entry it cannot use.
    const auto r = ErrorReport::fromSummaryJson(queue["kuyruk"][0]);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "platform");
    EXPECT_EQ(r->errorType, "std::logic_error");
    EXPECT_EQ(r->message, "till drawer never closed");
    // The top frame is where the exception was thrown, not the handler that ran at termination.
    EXPECT_EQ(r->topFrame().toStdString().rfind("qw::helperThrowUncaught", 0), 0u) << r->stack.toStdString();
}

}  // namespace
}  // namespace qw
