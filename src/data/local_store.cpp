/*
 * Opens the database file, proves that it can be read and written, and turns SQLite errors into a
 * problem with a kind, a path and a cause. openStoreFile() constructs the connection and passes it
 * to checkStoreUsable(); a SqliteException from either step goes through classifyStoreFailure()
 * and leaves as a LocalStoreError. Separate helpers compare the file with the registered tables,
 * recognise store failures in later statements and rename a file out of the way.
 */
#include "data/local_store.h"

#include "data/sql_connection.h"
#include "data/table_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

namespace qw {

// The base class is initialised before the member, so the message is built while the problem still
// holds its texts; only then is it moved. The result reads like "damaged: /data/a.db (cause)".
LocalStoreError::LocalStoreError(LocalStoreProblem problem)
    : AppException((localStoreProblemName(problem.kind) + QStringLiteral(": ") + problem.path + QStringLiteral(" (") +
                    problem.cause + QLatin1Char(')'))
                       .toStdString()),
      problem_(std::move(problem)) {}

QString localStoreProblemName(LocalStoreProblemKind kind) {
    switch (kind) {
    case LocalStoreProblemKind::damaged: return QStringLiteral("damaged");
    case LocalStoreProblemKind::readOnlyFile: return QStringLiteral("read-only file");
    case LocalStoreProblemKind::readOnlyFolder: return QStringLiteral("read-only folder");
    case LocalStoreProblemKind::folderUnavailable: return QStringLiteral("folder cannot be created");
    case LocalStoreProblemKind::newerVersion: return QStringLiteral("made by a newer version");
    case LocalStoreProblemKind::inUse: return QStringLiteral("in use by another running program");
    case LocalStoreProblemKind::other: return QStringLiteral("cannot be opened");
    }
    return QStringLiteral("cannot be opened");
}

namespace {
bool folderWritable(const QString& path) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.isDir() && folder.isWritable();
}
}  // namespace

LocalStoreProblem classifyStoreFailure(const QString& path, const SqliteException& error) {
    LocalStoreProblem p;
    p.path = path;
    p.cause = error.message();
    const QFileInfo file(path);
    if (file.isDir()) {
        p.kind = LocalStoreProblemKind::damaged;
        p.cause = QStringLiteral("a folder is where the database file should be");
        return p;
    }
    // Extended result codes are on: the primary code is the low byte.
    switch (error.resultCode() & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: p.kind = LocalStoreProblemKind::damaged; break;
    case SQLITE_READONLY:
        // A writable file that still reports read-only points to its folder, where the journal has
        // to be created. SQLITE_READONLY_DIRECTORY says so directly: its value 1544 has the low
        // byte 8, which is SQLITE_READONLY and leads to this case.
        if (error.extendedResultCode() == SQLITE_READONLY_DIRECTORY || (file.exists() && file.isWritable()))
            p.kind = LocalStoreProblemKind::readOnlyFolder;
        else
            p.kind = LocalStoreProblemKind::readOnlyFile;
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        // The file is blamed first, then its folder. A missing folder also fails folderWritable(),
        // so it is reported as readOnlyFolder; if both allow writing, the kind stays other.
        if (file.exists() && !file.isWritable())
            p.kind = LocalStoreProblemKind::readOnlyFile;
        else if (!folderWritable(path))
            p.kind = LocalStoreProblemKind::readOnlyFolder;
        else
            p.kind = LocalStoreProblemKind::other;
        break;
    default: p.kind = LocalStoreProblemKind::other;
    }
    return p;
}

void checkStoreUsable(SqlConnection& connection, const QString& path) {
    try {
        // Reading the schema finds a file that is no database or was cut short.
        connection.select(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // A write that is undone finds a read-only file or a folder where the
        // journal cannot be created; nothing in the file changes.
        const int version = connection.userVersion();
        // IMMEDIATE asks for the write lock at once, so a file that cannot be locked for writing
        // fails here.
        connection.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            connection.setUserVersion(version);
        } catch (...) {
            // SQLite ends the transaction by itself on some errors. A ROLLBACK without a
            // transaction would throw and replace the error that is to be classified.
            if (connection.inTransaction()) connection.executeScript(QStringLiteral("ROLLBACK"));
            throw;
        }
        connection.executeScript(QStringLiteral("ROLLBACK"));
    } catch (const SqliteException& e) {
        throw LocalStoreError(classifyStoreFailure(path, e));
    }
}

std::unique_ptr<SqlConnection> openStoreFile(const QString& path) {
    std::unique_ptr<SqlConnection> connection;
    try {
        connection = std::make_unique<SqlConnection>(path);
    } catch (const SqliteException& e) {
        throw LocalStoreError(classifyStoreFailure(path, e));
    }
    checkStoreUsable(*connection, path);
    return connection;
}

bool storeHoldsOurSchema(SqlConnection& connection) {
    for (const auto& reg : tableRegistry()) {
        const TableSpec& spec = reg.spec();
        QSet<QString> present;
        // The table name comes from our own registry.
        connection.forEachRow(QStringLiteral("PRAGMA table_info(\"%1\")").arg(spec.sqlName), {},
                              [&present](const SqlCursor& c) { present.insert(c.at(0, 1).toText()); });
        // A missing table yields no rows from table_info, so its first expected column already
        // fails. Columns the file has beyond the expected ones are ignored.
        for (const QString& column : spec.columnNames)
            if (!present.contains(column)) return false;
    }
    return true;
}

bool isLocalStoreFailure(const std::exception& error) {
    if (dynamic_cast<const LocalStoreError*>(&error)) return true;
    const auto* e = dynamic_cast<const SqliteException*>(&error);
    if (!e) return false;
    // The mask reduces extended codes to their primary one: a unique constraint failure, 2067,
    // becomes 19 (SQLITE_CONSTRAINT) and returns false, because it concerns the row and not the
    // store.
    switch (e->resultCode() & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PERM: return true;
    default: return false;
    }
}

QString setStoreAside(const QString& path, const QString& stamp) {
    // The suffix goes after the stamp, so "a.db" and "a.db-wal" with stamp "1" become
    // "a.db.damaged-1" and "a.db.damaged-1-wal". SQLite finds these side files by the database
    // name plus suffix, so the renamed set still belongs together.
    const QString target = path + QStringLiteral(".damaged-") + stamp;
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString from = path + suffix;
        if (!QFileInfo::exists(from)) continue;
        if (!QDir().rename(from, target + suffix))
            throw std::runtime_error(("cannot rename " + from + " to " + target + suffix).toStdString());
    }
    return target;
}

}  // namespace qw
