// A database file that cannot be used is found when it opens, with the
// reason; a newer program's file keeps its version and is used only when it
// holds our tables; a damaged file is set aside, never deleted.
#include "data/app_database.h"
#include "data/local_store.h"
#include "data/sql_connection.h"
#include "engine_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qw {
namespace {

QString dbPath(const QString& folder) { return QDir(folder).filePath(AppDatabase::fileName()); }

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A complete (empty) database of this program.
QByteArray goodDatabaseBytes() {
    QTemporaryDir dir;
    {
        AppDatabase db(AppDatabaseOptions{dir.path()});
        db.selectBlocking(QStringLiteral("SELECT 1"));
    }
    return readBytes(dbPath(dir.path()));
}

// Runs `check` without root's right to write anything (read-only files and
// folders only exist for ordinary users); returns its result.
int asOrdinaryUser(const std::function<int()>& check) {
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(200);
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

constexpr int kUsable = 100;

int kindOfOpen(const QString& path) {
    try {
        openStoreFile(path);
        return kUsable;
    } catch (const LocalStoreError& e) {
        return int(e.problem().kind);
    }
}

TEST(LocalStoreCheck, EachUnusableFileIsNamedWithItsReason) {
    const QByteArray good = goodDatabaseBytes();
    ASSERT_GT(good.size(), 8 * 4096) << "the fixture must span many pages";
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        int expected;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const QString& f) {
             QByteArray junk(8192, '\0');
             for (char& c : junk) c = char(QRandomGenerator::global()->bounded(256));
             writeBytes(dbPath(f), junk);
         },
         int(LocalStoreProblemKind::damaged)},
        {"half a file", [&good](const QString& f) { writeBytes(dbPath(f), good.left(good.size() / 2)); },
         int(LocalStoreProblemKind::damaged)},
        {"first bytes only", [&good](const QString& f) { writeBytes(dbPath(f), good.left(60)); },
         int(LocalStoreProblemKind::damaged)},
        {"a folder in its place", [](const QString& f) { QDir(f).mkdir(AppDatabase::fileName()); },
         int(LocalStoreProblemKind::damaged)},
        {"read-only file",
         [&good](const QString& f) {
             writeBytes(dbPath(f), good);
             chmod(QFile::encodeName(dbPath(f)).constData(), 0444);
         },
         int(LocalStoreProblemKind::readOnlyFile)},
        {"read-only folder with the file",
         [&good](const QString& f) {
             writeBytes(dbPath(f), good);
             chmod(QFile::encodeName(dbPath(f)).constData(), 0666);
             chmod(QFile::encodeName(f).constData(), 0555);
         },
         int(LocalStoreProblemKind::readOnlyFolder)},
        {"read-only folder without the file", [](const QString& f) { chmod(QFile::encodeName(f).constData(), 0555); },
         int(LocalStoreProblemKind::readOnlyFolder)},
        {"a good file",
         [&good](const QString& f) {
             writeBytes(dbPath(f), good);
             chmod(QFile::encodeName(dbPath(f)).constData(), 0666);
         },
         kUsable},
        {"no file yet", [](const QString&) {}, kUsable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Reachable by the ordinary user the checks run as.
        chmod(QFile::encodeName(dir.path()).constData(), 0777);
        chmod(QFile::encodeName(folder).constData(), 0777);
        c.prepare(folder);
        const QByteArray before = readBytes(dbPath(folder));
        EXPECT_EQ(asOrdinaryUser([&] { return kindOfOpen(dbPath(folder)); }), c.expected);
        EXPECT_EQ(readBytes(dbPath(folder)), before) << "checking changed the file";
        chmod(QFile::encodeName(folder).constData(), 0777);
    }
}

TEST(LocalStoreCheck, TheDatabaseReportsTheProblemInsteadOfRunningOn) {
    QTemporaryDir dir;
    writeBytes(dbPath(dir.path()), QByteArray(4096, 'x'));
    AppDatabase db(AppDatabaseOptions{dir.path()});
    const std::optional<LocalStoreProblem> problem = test::await(db.checkOpen());
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->kind, LocalStoreProblemKind::damaged);
    EXPECT_EQ(problem->path, dbPath(dir.path()));
    EXPECT_FALSE(problem->cause.isEmpty());

    // A data folder that cannot be made: its parent is a file.
    writeBytes(dir.filePath("plain-file"), "x");
    AppDatabase nowhere(AppDatabaseOptions{dir.filePath("plain-file/Quillworth")});
    const std::optional<LocalStoreProblem> missing = test::await(nowhere.checkOpen());
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->kind, LocalStoreProblemKind::folderUnavailable);
    EXPECT_EQ(missing->path, dir.filePath("plain-file/Quillworth"));

    QTemporaryDir fresh;
    AppDatabase ok(AppDatabaseOptions{fresh.path()});
    EXPECT_FALSE(test::await(ok.checkOpen()).has_value());
}

TEST(LocalStoreCheck, ANewerProgramsFileKeepsItsVersion) {
    struct Case {
        const char* name;
        const char* extraStatement;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"added a table", "CREATE TABLE future_things (id TEXT)", true},
        {"added a column", "ALTER TABLE clients ADD COLUMN future_col TEXT", true},
        {"dropped a column we use", "ALTER TABLE clients DROP COLUMN notes", false},
        {"dropped a table we use", "DROP TABLE todos", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeBytes(dbPath(dir.path()), goodDatabaseBytes());
        {
            SqlConnection conn(dbPath(dir.path()));
            conn.executeScript(QString::fromLatin1(c.extraStatement));
            conn.setUserVersion(41);
        }
        {
            AppDatabase db(AppDatabaseOptions{dir.path()});
            const std::optional<LocalStoreProblem> problem = test::await(db.checkOpen());
            EXPECT_EQ(problem.has_value(), !c.usable);
            if (problem) {
                EXPECT_EQ(problem->kind, LocalStoreProblemKind::newerVersion);
            }
        }
        SqlConnection after(dbPath(dir.path()));
        EXPECT_EQ(after.userVersion(), 41) << "the stored version was lowered";
    }
}

TEST(LocalStoreCheck, SettingAsideRenamesTheFileAndItsJournals) {
    QTemporaryDir dir;
    const QString path = dbPath(dir.path());
    writeBytes(path, "garbage");
    writeBytes(path + "-journal", "journal");
    const QString aside = setStoreAside(path, "20240101-120000");
    EXPECT_EQ(aside, path + ".damaged-20240101-120000");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(readBytes(aside), "garbage");
    EXPECT_EQ(readBytes(aside + "-journal"), "journal");

    // A fresh file then opens in its place.
    AppDatabase db(AppDatabaseOptions{dir.path()});
    EXPECT_FALSE(test::await(db.checkOpen()).has_value());
    EXPECT_EQ(readBytes(aside), "garbage");
}

}  // namespace
}  // namespace qw
