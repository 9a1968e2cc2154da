// The program itself, started on a data folder that another running program holds
// (with its own runtime folder, so the single-instance socket does not find the
// other): it stops at the screen that says so and leaves the folder as it was.
#include "core/data_folder_lock.h"
#include "support/file_bytes.h"
#include "support/program_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

class ProgramOnAHeldFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef QW_PROGRAM
        GTEST_SKIP() << "the program is not built here (sanitizer build)";
#endif
        ASSERT_TRUE(QDir().mkpath(folder()));
        // An address nothing answers on: the run never needs the backend.
        ASSERT_TRUE(
            test::writeBytes(home_.filePath(".env"), "SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=anon\n"));
    }
    QString folder() const { return home_.filePath("data/Quillworth"); }
    QString inFolder(const QString& name) const { return QDir(folder()).filePath(name); }

    struct Run {
        int exitCode = -1;
        QString errors;
    };
    // One run that saves a picture of what it shows and ends.
    Run runProgram() {
        Run run;
#ifdef QW_PROGRAM
        QProcess program;
        program.setProcessEnvironment(test::programEnvironmentUnder(home_.path()));
        program.start(QStringLiteral(QW_PROGRAM), {"--env", home_.filePath(".env"), "--screenshot",
                                                   home_.filePath("shot.png"), "--screenshot-delay", "1500"});
        EXPECT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(program.waitForFinished(60000));
        run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.errors = QString::fromLocal8Bit(program.readAllStandardError());
#endif
        return run;
    }

    QTemporaryDir home_;
};

TEST_F(ProgramOnAHeldFolderTest, ASecondProgramStopsAtTheScreenAndTouchesNothing) {
    ASSERT_TRUE(test::writeBytes(inFolder("session"), "token-of-the-running-program"));
    DataFolderLock running(folder());
    ASSERT_EQ(running.claim(), DataFolderLock::Claim::held);

    const Run second = runProgram();
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_TRUE(second.errors.contains("Quillworth is already running with the data folder " + folder()))
        << second.errors.toStdString();
    EXPECT_TRUE(second.errors.contains("at the local database screen")) << second.errors.toStdString();
    EXPECT_EQ(test::readBytes(inFolder("session")), "token-of-the-running-program");
    EXPECT_FALSE(QFile::exists(inFolder("quillworth_v2.sqlite"))) << "the database was not opened";
    EXPECT_FALSE(QFile::exists(inFolder("diagnostics"))) << "the error reporter did not start on the folder";
    EXPECT_TRUE(running.isHeld());
}

TEST_F(ProgramOnAHeldFolderTest, OnAFreeFolderItStartsAndLetsGoAtTheEnd) {
    const Run run = runProgram();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains("already running")) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains("at the local database screen")) << run.errors.toStdString();
    EXPECT_TRUE(QFile::exists(inFolder("quillworth_v2.sqlite")));
    EXPECT_FALSE(QFile::exists(inFolder(DataFolderLock::fileName())));
    DataFolderLock next(folder());
    EXPECT_EQ(next.claim(), DataFolderLock::Claim::held);
}

}  // namespace
}  // namespace qw
