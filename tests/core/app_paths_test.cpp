// The one data folder, and the move out of the old nested one.
#include "core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Each test gets its own temporary home with XDG_DATA_HOME pointing into it, so appDataDir() and
// moveLegacyData() work on throwaway files instead of the data of whoever runs the tests.
// GoogleTest builds a new fixture per test, so no files carry over.
class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the next line replaces it; TearDown puts it back for later tests in the same
        // process.
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", oldData); }

    // The old layout repeats the folder name three times. fresh() drops two of those levels, so
    // legacy("a") and fresh("a") are source and target of one move.
    QString legacy(const QString& name) { return home.filePath("data/Quillworth/Quillworth/Quillworth/" + name); }
    QString fresh(const QString& name) { return home.filePath("data/Quillworth/" + name); }
    static void write(const QString& path, const QByteArray& text) {
        // Opening a file for writing does not create its parent folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // The marker keeps a missing file from passing for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    QTemporaryDir home;
    QByteArray oldData;
};

TEST_F(AppPathsTest, TheDataFolderIsNamedOnceUnderXdgDataHome) {
    EXPECT_EQ(appDataDir(), QDir::cleanPath(home.filePath("data/Quillworth")));
    EXPECT_EQ(appDataPath("attachments"), home.filePath("data/Quillworth/attachments"));
}

TEST_F(AppPathsTest, OldNestedFilesMoveOnceWithTheirDatabaseSidecars) {
    write(legacy("quillworth_v2.sqlite"), "db");
    write(legacy("quillworth_v2.sqlite-wal"), "wal");
    write(legacy("quillworth_v2.sqlite-shm"), "shm");
    write(legacy("attachments/abc.pdf"), "pdf");
    write(fresh("attachments/kept.png"), "png");  // a folder on both sides merges

    // The database, its two sidecars and abc.pdf make four; kept.png was already in place and is
    // not counted.
    EXPECT_EQ(moveLegacyData(), 4);
    EXPECT_EQ(read(fresh("quillworth_v2.sqlite")), "db");
    EXPECT_EQ(read(fresh("quillworth_v2.sqlite-wal")), "wal");
    EXPECT_EQ(read(fresh("quillworth_v2.sqlite-shm")), "shm");
    EXPECT_EQ(read(fresh("attachments/abc.pdf")), "pdf");
    EXPECT_EQ(read(fresh("attachments/kept.png")), "png");
    // The old tree hangs below this folder, so the emptied folders must go as well as the files.
    EXPECT_FALSE(QFileInfo::exists(fresh("Quillworth")));

    EXPECT_EQ(moveLegacyData(), 0);  // a second start does nothing
    EXPECT_EQ(read(fresh("quillworth_v2.sqlite")), "db");
}

TEST_F(AppPathsTest, NothingAtTheNewPlaceIsOverwritten) {
    write(legacy("quillworth_v2.sqlite"), "old db");
    write(legacy("quillworth_v2.sqlite-wal"), "old wal");
    write(legacy("notes.txt"), "old notes");
    write(fresh("quillworth_v2.sqlite"), "new db");
    write(fresh("notes.txt"), "new notes");

    // Two files are blocked by their namesakes, and the wal stays because its database does.
    EXPECT_EQ(moveLegacyData(), 0);
    EXPECT_EQ(read(fresh("quillworth_v2.sqlite")), "new db");
    EXPECT_FALSE(QFileInfo::exists(fresh("quillworth_v2.sqlite-wal")));  // never joins another database
    EXPECT_EQ(read(fresh("notes.txt")), "new notes");
    // What could not move is still there.
    EXPECT_EQ(read(legacy("quillworth_v2.sqlite")), "old db");
    EXPECT_EQ(read(legacy("quillworth_v2.sqlite-wal")), "old wal");
    EXPECT_EQ(read(legacy("notes.txt")), "old notes");
}

TEST_F(AppPathsTest, AMoveStoppedAfterTheWalFinishesWithTheDatabase) {
    write(legacy("quillworth_v2.sqlite"), "db");
    write(fresh("quillworth_v2.sqlite-wal"), "wal moved before the stop");
    // Only the database is left to move, so the count is 1.
    EXPECT_EQ(moveLegacyData(), 1);
    EXPECT_EQ(read(fresh("quillworth_v2.sqlite")), "db");
    EXPECT_EQ(read(fresh("quillworth_v2.sqlite-wal")), "wal moved before the stop");
}

}  // namespace
}  // namespace qw
