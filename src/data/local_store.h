#pragma once
// Whether the local database file can be used at all, and why not: checked
// when the connection opens, so the program can stop with one clear screen
// instead of running on a store where every statement fails.
#include "core/errors.h"
#include <QString>
#include <memory>
#include <stdexcept>

namespace qw {

class SqlConnection;
class SqliteException;

enum class LocalStoreProblemKind {
    damaged,            // not a database, cut short, or a folder in its place
    readOnlyFile,       // the file cannot be written
    readOnlyFolder,     // the folder does not let us create the journal or the file
    folderUnavailable,  // the data folder cannot be created
    newerVersion,       // made by a newer program whose tables we cannot use
    inUse,              // another running program holds the data folder (path: the folder)
    other,              // any other failure of the file system
};

struct LocalStoreProblem {
    LocalStoreProblemKind kind = LocalStoreProblemKind::other;
    QString path;   // the file (or the folder for folderUnavailable)
    QString cause;  // the system's own words
};

class LocalStoreError : public AppException {
public:
    explicit LocalStoreError(LocalStoreProblem problem);
    const LocalStoreProblem& problem() const { return problem_; }

private:
    LocalStoreProblem problem_;
};

QString localStoreProblemName(LocalStoreProblemKind kind);

// The problem a failed open or first statement of `path` stands for.
LocalStoreProblem classifyStoreFailure(const QString& path, const SqliteException& error);

// Opens the file and checks it with checkStoreUsable; throws LocalStoreError.
std::unique_ptr<SqlConnection> openStoreFile(const QString& path);

// Reads the schema and tries a write that is rolled back; throws
// LocalStoreError when the file is damaged or cannot be written.
void checkStoreUsable(SqlConnection& connection, const QString& path);

// Whether every table and column of this program's schema is in the file
// (a file made by a newer program may still hold all of them).
bool storeHoldsOurSchema(SqlConnection& connection);

// Whether a failed statement failed because of the store itself (disk full,
// I/O error, read-only, damaged) rather than because of the row it wrote:
// every other write would fail the same way, so it is not a row to skip.
bool isLocalStoreFailure(const std::exception& error);

// Renames the file and its journal files to "<name>.damaged-<stamp>" beside
// it (never deletes anything); returns the new path of the file. Throws
// std::runtime_error when a rename fails.
QString setStoreAside(const QString& path, const QString& stamp);

}  // namespace qw
