// The program's text-only answers on a machine without any display: they print and end well.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each argument gets its own process, and the expected text is looked for in standard output only.
TEST(ProgramCommandLine, HelpAndVersionPrintAndEndWithoutADisplay) {
#ifndef QW_PROGRAM
    GTEST_SKIP() << "the program is not built here (sanitizer build)";
#else
    // All three runs share this home, so a data folder left by one run also fails the check in the
    // runs after it.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* argument;
        const char* printed;
    };
    const Case cases[] = {
        {"--help", "Usage:"},
        {"-h", "--screenshot <FILE>"},
        {"--version", "Quillworth "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess program;
        // The environment set on a QProcess replaces the inherited one, so it starts as a full
        // copy and loses only the display names.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Nothing to draw on: no X or Wayland display and no platform plugin named.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QW_PROGRAM), {QString::fromLatin1(c.argument)});
        // This is also false when the program could not be started.
        ASSERT_TRUE(program.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        // An exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(out.contains(QLatin1String(c.printed))) << out.toStdString();
        EXPECT_FALSE(QDir(home.filePath("data")).exists()) << "nothing is written for a text answer";
    }
#endif
}

}  // namespace
