// One program per data folder: a second one is refused while the first runs, and a
// lock left by a program that died is taken over.
#include "core/app_paths.h"
#include "core/data_folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace qw {
namespace {

using Claim = DataFolderLock::Claim;

QString lockPath(const QString& folder) { return QDir(folder).filePath(DataFolderLock::fileName()); }

TEST(DataFolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Quillworth");
    auto first = std::make_unique<DataFolderLock>(folder);
    ASSERT_EQ(first->claim(), Claim::held);
    EXPECT_TRUE(first->isHeld());
    EXPECT_EQ(first->claim(), Claim::held) << "claiming again keeps it";

    DataFolderLock second(folder);
    EXPECT_EQ(second.claim(), Claim::inUse);
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(second.folder(), folder);
    EXPECT_TRUE(second.holder().contains(QString::number(QCoreApplication::applicationPid())))
        << second.holder().toStdString();

    DataFolderLock elsewhere(dir.filePath("Other"));
    EXPECT_EQ(elsewhere.claim(), Claim::held) << "another folder is another lock";

    first.reset();
    EXPECT_FALSE(QFile::exists(lockPath(folder))) << "a clean end removes the lock";
    EXPECT_EQ(second.claim(), Claim::held);
}

TEST(DataFolderLock, TheProgramsOwnDataFolderByDefault) {
    DataFolderLock lock;
    ASSERT_EQ(lock.claim(), Claim::held);
    EXPECT_EQ(lock.folder(), appDataDir());
    EXPECT_TRUE(QFile::exists(lockPath(appDataDir())));
}

TEST(DataFolderLock, AFolderThatCannotHoldALockIsUnavailableNotInUse) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Quillworth");
    {
        QFile inTheWay(folder);
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    DataFolderLock lock(folder);
    EXPECT_EQ(lock.claim(), Claim::unavailable);
    EXPECT_FALSE(lock.failure().isEmpty());
    EXPECT_TRUE(lock.holder().isEmpty());

    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_EQ(lock.claim(), Claim::held) << "fixed, the next claim takes it";
}

TEST(DataFolderLock, TheLockOfAKilledProgramIsTakenOver) {
    QTemporaryDir dir;
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QW_LOCK_FOLDER", dir.path());
    // The child runs the one test it names, whatever share of the tests this process was given.
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=DataFolderLockChild.DISABLED_HoldUntilKilled"});
    ASSERT_TRUE(other.waitForStarted(5000));
    // Its test runner prints lines of its own first.
    QByteArray said;
    while (!said.startsWith("lock: ")) {
        while (!other.canReadLine())
            ASSERT_TRUE(other.waitForReadyRead(10000)) << other.readAllStandardError().toStdString();
        said = other.readLine().trimmed();
    }
    ASSERT_EQ(said, "lock: held");

    DataFolderLock mine(dir.path());
    EXPECT_EQ(mine.claim(), Claim::inUse) << "the other program runs";
    EXPECT_TRUE(mine.holder().contains(QString::number(other.processId()))) << mine.holder().toStdString();

    other.kill();  // SIGKILL: nothing is cleaned up
    ASSERT_TRUE(other.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(lockPath(dir.path()))) << "the dead program's lock is still there";
    EXPECT_EQ(mine.claim(), Claim::held);
    EXPECT_TRUE(mine.isHeld());
}

// Run only as the other program of the test above: holds the folder until killed.
TEST(DataFolderLockChild, DISABLED_HoldUntilKilled) {
    DataFolderLock lock(qEnvironmentVariable("QW_LOCK_FOLDER"));
    const bool held = lock.claim() == Claim::held;
    std::fprintf(stdout, "lock: %s\n", held ? "held" : "refused");
    std::fflush(stdout);
    ASSERT_TRUE(held);
    // Until the parent kills us, or ends and closes our input.
    while (std::fgetc(stdin) != EOF) {}
}

}  // namespace
}  // namespace qw
