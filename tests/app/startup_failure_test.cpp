// The program itself, started with a `.env` that cannot reach a backend: it tells the user
// why and ends with a failure code, and the error reporter keeps the error as it keeps any
// uncaught one.
#include "support/file_bytes.h"
#include "support/program_environment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(ProgramStartFailure, IsToldToTheUserAndReachesTheErrorReporter) {
#ifndef QW_PROGRAM
    GTEST_SKIP() << "the program is not built here (sanitizer build)";
#else
    struct Case {
        const char* name;
        const char* env;
        const char* said;
    };
    const Case cases[] = {
        {"key left empty", "SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=\n", "must both be set"},
        {"empty file", "\n", "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(test::writeBytes(home.filePath(".env"), c.env));
        QProcess program;
        program.setProcessEnvironment(test::programEnvironmentUnder(home.path()));
        program.start(QStringLiteral(QW_PROGRAM), {"--env", home.filePath(".env"), "--instance-name",
                                                   QStringLiteral("start-failure-") + QString::fromLatin1(c.name)});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        const QString queue = home.filePath("data/Quillworth/diagnostics/queue.json");
        ASSERT_TRUE(QFile::exists(queue)) << "nothing was reported";
        EXPECT_TRUE(QString::fromUtf8(test::readBytes(queue)).contains(QLatin1String(c.said)))
            << test::readBytes(queue).toStdString();
    }
#endif
}

}  // namespace
}  // namespace qw
