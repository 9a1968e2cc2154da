// The start-up stop for a local database that cannot be used: the screen names
// the file and the cause, a damaged file is set aside (renamed, never deleted)
// and a fresh one opens, and quitting leaves everything as it was.
#include "app/local_store_screen.h"
#include "backend/backend_fixture.h"
#include "core/data_folder_lock.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "support/file_bytes.h"
#include "ui/app_button.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Each test works in its own temporary directory: XDG_DATA_HOME points there while the test runs,
// so the database and the lock under test use a folder that starts without a database file. A test
// prepares the folder, calls start(), acts on the screen and waits for `done`.
class LocalStoreStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
        // Dropped after the variable has changed, so that an instance left by an earlier test does
        // not go on using the earlier path.
        AppDatabase::resetInstance();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    void TearDown() override {
        // Deletes a screen that a failed assertion left open, which shownScreen() in the next test
        // could otherwise find. topLevelWidgets() returns a list of its own, so deleting inside
        // the loop does not disturb the iteration.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<LocalStoreScreen*>(w)) delete w;
        AppDatabase::resetInstance();
        qputenv("XDG_DATA_HOME", oldDataHome_);
    }
    QString folder() const { return home_.filePath("Quillworth"); }
    QString file() const { return QDir(folder()).filePath(AppDatabase::fileName()); }
    // A failed ASSERT here returns from this helper, not from the calling test. The file is closed
    // when `f` goes out of scope, so the bytes are on disk before start() looks at them.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Gives null when no visible screen turns up before the wait ends, so callers assert on the
    // result. If two are visible at once, the later one in Qt's list is returned.
    static LocalStoreScreen* shownScreen() {
        LocalStoreScreen* found = nullptr;
        testing::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<LocalStoreScreen*>(w); s && s->isVisible()) found = s;
            return found != nullptr;
        });
        return found;
    }
    // Starts the check; `done` and `usable` are filled when it ends.
    void start(DataFolderLock* folderLock = nullptr) {
        // The lambda captures nothing and takes its values as parameters: parameters are copied
        // into the coroutine frame, while captures would die with the temporary lambda at the
        // first suspension. The returned task is dropped on purpose; a QCoro task starts at once
        // and runs on without its handle.
        [](LocalStoreStartTest* self, DataFolderLock* folderLock) -> QCoro::Task<void> {
            LocalStoreStart start;
            start.folderLock = folderLock;
            start.onFolderHeld = [self] { ++self->heldCalls; };
            // A fixed stamp makes the name of the set-aside file predictable: file() followed by
            // ".damaged-STAMP".
            start.stamp = [] { return QStringLiteral("STAMP"); };
            auto checking = ensureLocalStoreUsable(std::move(start));
            self->usable = co_await std::move(checking);
            // Set after `usable`, so a test that has waited for `done` reads the final result.
            self->done = true;
        }(this, folderLock);
    }

    bool done = false;
    // Stays false while the check runs, so it means something only once `done` is true.
    bool usable = false;
    int heldCalls = 0;

private:
    QTemporaryDir home_;
    QByteArray oldDataHome_;
};

TEST_F(LocalStoreStartTest, DamagedFileIsSetAsideAndAFreshDatabaseOpens) {
    // 4096 bytes of 0x5a lack the SQLite header, which gives the "not a database" cause expected
    // below. An empty file would not do, since SQLite takes one for a new database.
    write(file(), QByteArray(4096, '\x5a'));
    start();
    LocalStoreScreen* screen = shownScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(done);
    EXPECT_EQ(screen->problem().kind, LocalStoreProblemKind::damaged);
    EXPECT_EQ(screen->title(), translate("local_store.title_damaged"));
    EXPECT_TRUE(screen->body().contains(file())) << screen->body().toStdString();
    EXPECT_TRUE(screen->body().contains("not a database")) << "the cause is shown";
    ASSERT_NE(screen->setAsideButton(), nullptr);
    ASSERT_NE(screen->quitButton(), nullptr);

    QTest::mouseClick(screen->setAsideButton(), Qt::LeftButton, {}, screen->setAsideButton()->rect().center());
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_TRUE(usable);
    QFile aside(file() + ".damaged-STAMP");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(4096, '\x5a')) << "the old file is kept as it was";
    // The fresh database is the one the program now uses.
    EXPECT_EQ(AppDatabase::instance().selectBlocking("PRAGMA user_version").at(0, 0).toInteger(),
              AppDatabase::schemaVersion);
}

TEST_F(LocalStoreStartTest, QuittingLeavesTheFileAndClosingTheWindowIsQuitting) {
    const QByteArray junk(100, 'q');
    write(file(), junk);
    start();
    LocalStoreScreen* screen = shownScreen();
    ASSERT_NE(screen, nullptr);
    screen->close();
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_FALSE(usable);
    QFile kept(file());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), junk);
    EXPECT_FALSE(QFile::exists(file() + ".damaged-STAMP"));
}

TEST_F(LocalStoreStartTest, AFolderThatCannotBeMadeOffersTryAgainAndLooksAgain) {
    // The data folder's place is taken by a file: fix it, then try again.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    // With a plain file at this path, no directory can be made there.
    write(folder(), "in the way");
    start();
    LocalStoreScreen* screen = shownScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->problem().kind, LocalStoreProblemKind::folderUnavailable);
    EXPECT_EQ(screen->setAsideButton(), nullptr) << "nothing to set aside";
    ASSERT_NE(screen->retryButton(), nullptr);
    EXPECT_TRUE(screen->body().contains(folder()));

    // Only the obstacle goes; the folder is not made here, so the retry has to create it before
    // the database can open.
    ASSERT_TRUE(QFile::remove(folder()));
    QTest::mouseClick(screen->retryButton(), Qt::LeftButton, {}, screen->retryButton()->rect().center());
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_TRUE(usable);
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(LocalStoreStartTest, AFolderAnotherProgramHoldsIsNotOpenedUntilItIsFree) {
    const QString session = QDir(folder()).filePath("session");
    ASSERT_TRUE(test::writeBytes(session, "token-of-the-other-program"));
    // Held through a pointer so that the lock can be released in the middle of the test. It lives
    // in this same process, which is why the holder's id expected on the screen is the test's own.
    auto other = std::make_unique<DataFolderLock>();
    ASSERT_EQ(other->claim(), DataFolderLock::Claim::held);

    DataFolderLock mine;
    start(&mine);
    LocalStoreScreen* screen = shownScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(done);
    EXPECT_EQ(screen->problem().kind, LocalStoreProblemKind::inUse);
    EXPECT_EQ(screen->title(), translate("local_store.title_in_use"));
    EXPECT_TRUE(screen->body().contains(folder())) << screen->body().toStdString();
    EXPECT_TRUE(screen->body().contains(QString::number(QCoreApplication::applicationPid())))
        << "the holder is named: " << screen->body().toStdString();
    EXPECT_EQ(screen->setAsideButton(), nullptr);
    ASSERT_NE(screen->retryButton(), nullptr);
    // Nothing of the other program's is touched, and nothing of ours has started.
    EXPECT_EQ(heldCalls, 0);
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(test::readBytes(session), "token-of-the-other-program");

    // Still running: trying again shows the screen again.
    LocalStoreScreen* before = screen;
    QTest::mouseClick(screen->retryButton(), Qt::LeftButton, {}, screen->retryButton()->rect().center());
    // A refused retry puts up a new screen object, so the pointers are compared: a visible screen
    // alone could still be the old one.
    ASSERT_TRUE(testing::waitUntil([&] {
        screen = shownScreen();
        return screen && screen != before;
    }));
    EXPECT_EQ(screen->problem().kind, LocalStoreProblemKind::inUse);
    EXPECT_FALSE(done);

    other.reset();  // the other program ends
    QTest::mouseClick(screen->retryButton(), Qt::LeftButton, {}, screen->retryButton()->rect().center());
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_TRUE(usable);
    EXPECT_TRUE(mine.isHeld());
    // Three attempts were made, the start and two retries, but only the last got the folder, hence
    // one call.
    EXPECT_EQ(heldCalls, 1);
    EXPECT_TRUE(QFile::exists(file()));
}

}  // namespace
}  // namespace qw
