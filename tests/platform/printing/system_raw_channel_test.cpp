/*
 * Tests SystemRawChannel, which collects the written bytes and hands them to the lp command as one
 * temporary file on flush. FakeLp stands in for lp and keeps the arguments, a copy of the file and
 * its mode, since the file itself is gone once flush returns. The order is open, write, flush; the
 * tests also check that no job file is left behind, whether printing succeeds or fails.
 */
#include "core/app_paths.h"
#include "core/state_error.h"
#include "fake_lp.h"
#include "platform/printing/printer_channel.h"
#include "printing_fixture.h"
#include "support/await_task.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace qw {
namespace {

class SystemRawChannelTest : public testing::PrintingFixture {
public:
    QStringList leftFiles() const { return QDir(appTempDir()).entryList(QDir::Files); }
    // The message of the error the task ends with, empty when it ends well.
    template <class T> QString failureOf(QCoro::Task<T>&& task) {
        // Only AppException is turned into text; any other exception escapes and fails the test.
        // The message is read as UTF-8 because the expected texts hold Turkish letters.
        try {
            test::await(std::move(task));
        } catch (const AppException& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

TEST_F(SystemRawChannelTest, EverythingWrittenGoesToLpAsOnePrivateFile) {
    testing::FakeLp lp;
    SystemRawChannel channel("Office Printer");
    test::await(channel.open());
    test::await(channel.write("\x1b@"));
    test::await(channel.write("receipt"));
    EXPECT_FALSE(lp.ran()) << "nothing is printed before the flush";
    // lp offers no way back from the printer, so a status query on this channel has no answer.
    EXPECT_EQ(test::await(channel.query(escPosStatusQuery(), std::chrono::milliseconds(600))), std::nullopt);
    test::await(channel.flush());

    const QStringList args = lp.arguments();
    // Fatal on purpose: args[4] is read below and must exist.
    ASSERT_EQ(args.size(), 5) << args.join('|').toStdString();
    EXPECT_EQ(args.mid(0, 4), (QStringList{"-d", "Office Printer", "-o", "raw"}));
    EXPECT_EQ(QFileInfo(args[4]).absolutePath(), QFileInfo(appTempDir()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(args[4]).fileName().startsWith("qw_fis_"));
    EXPECT_EQ(lp.fileCopy(), QByteArray("\x1b@receipt"));
    EXPECT_EQ(lp.fileMode(), "600") << "the job file is the user's alone";
    // The directory is closed to group and others as well, so they can neither list it nor reach a
    // file in it.
    EXPECT_EQ(QFileInfo(appTempDir()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ExeGroup),
              0);
    EXPECT_FALSE(QFile::exists(args[4]));
    EXPECT_TRUE(leftFiles().isEmpty());

    // The buffer was taken: a second flush prints nothing more.
    testing::FakeLp second;
    test::await(channel.flush());
    test::await(channel.close());
    // Asked of a new FakeLp, because the first one has already run.
    EXPECT_FALSE(second.ran());
}

TEST_F(SystemRawChannelTest, FailuresOfLpReachTheCallerAndLeaveNoFile) {
    {
        testing::FakeLp lp(1, "lp: The printer or class does not exist.");
        SystemRawChannel channel("Till");
        test::await(channel.open());
        test::await(channel.write("x"));
        // The message carries lp's exit code, here 1, and its error text.
        EXPECT_EQ(failureOf(channel.flush()), "lp başarısız (1): lp: The printer or class does not exist.");
        EXPECT_TRUE(lp.ran());
    }
    EXPECT_TRUE(leftFiles().isEmpty());

    // No lp on PATH at all.
    QTemporaryDir empty;
    // PATH belongs to the whole process. failureOf catches the expected error, so the old value is
    // put back before the checks and later tests find it intact.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    SystemRawChannel channel("Till");
    test::await(channel.open());
    test::await(channel.write("x"));
    const QString missing = failureOf(channel.flush());
    qputenv("PATH", path);
    EXPECT_TRUE(missing.startsWith("lp bulunamadı (cups-client kurulu mu?): ")) << missing.toStdString();
    EXPECT_TRUE(leftFiles().isEmpty());
}

TEST_F(SystemRawChannelTest, OnlyPrinterNamesReachLp) {
    struct Case {
        const char* printer;
        const char* openError;   // empty: opens
        const char* printError;  // empty: prints
    };
    // A blank name fails at open. A name with a leading dash opens but is refused at flush before
    // lp starts, as lp could read it as an option. Dashes further in, as in "EPSON_TM-T20", are
    // fine.
    const Case cases[] = {
        {"", "yazıcı adı boş", ""},
        {"   ", "yazıcı adı boş", ""},
        {"-oraw", "", "geçersiz yazıcı adı: -oraw"},
        {"-d", "", "geçersiz yazıcı adı: -d"},
        {"EPSON_TM-T20", "", ""},
    };
    for (const Case& c : cases) {
        testing::FakeLp lp;
        SystemRawChannel channel(c.printer);
        EXPECT_EQ(failureOf(channel.open()), QString::fromUtf8(c.openError)) << c.printer;
        // The channel did not open, so there is nothing to write or flush.
        if (*c.openError) continue;
        test::await(channel.write("x"));
        EXPECT_EQ(failureOf(channel.flush()), QString::fromUtf8(c.printError)) << c.printer;
        EXPECT_EQ(lp.ran(), !*c.printError) << c.printer;
        if (lp.ran()) {
            // The arguments start with -d, so index 1 is the printer name.
            EXPECT_EQ(lp.arguments().value(1), c.printer);
        }
    }
    EXPECT_TRUE(leftFiles().isEmpty());
}

}  // namespace
}  // namespace qw
