#pragma once
// The steps that bring a database file of an older release to the current
// schema, and the indexes every file has, new or upgraded.
#include "core/errors.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <vector>

namespace qw {

class SqlConnection;

struct UpgradeStatement {
    QString sql;
    // Most steps add a column a file may already have; their errors are dropped.
    bool ignoreErrors = false;
};

struct UpgradeStep {
    int version;  // runs when the stored version is below it
    std::vector<UpgradeStatement> statements;
};

// Every step, in the order they run (not strictly by number: 28, then 39 down
// to 29, then 27 last).
const std::vector<UpgradeStep>& upgradeSteps();

// The unique indexes of the schema. Upgraded files get them from steps 6 and 7;
// a new file runs the same statements right after creating its tables, so both
// end with the same schema.
const QStringList& uniqueIndexStatements();

// Indexes that only speed up reads. They belong to no version step: every
// file, new or upgraded, gets them when it opens (createLookupIndexes).
const QStringList& lookupIndexStatements();

// Creates the lookup indexes a file lacks; a failure is logged, not thrown.
void createLookupIndexes(SqlConnection& connection);
// The search indexes of jobs, vehicles and stock items (search/search_index.h), created and
// filled from the rows when missing.
void createSearchIndexes(SqlConnection& connection);

// An upgrade that stopped. The file is left exactly as it was before the
// upgrade began (same tables, rows and stored version), so opening it again
// retries from the start.
class SchemaUpgradeException : public AppException {
public:
    SchemaUpgradeException(int fromVersion, int step, QString cause);
    int fromVersion() const { return from_; }
    int step() const { return step_; }
    const QString& cause() const { return cause_; }
    const QString& message() const { return message_; }

private:
    int from_;
    int step_;
    QString cause_;
    QString message_;
};

// Runs every step numbered above `from` (up to `to`) and stores `to` as the
// file's version, all in one transaction: either the whole upgrade is applied
// or nothing is. Throws SchemaUpgradeException when a step that may not fail does.
void upgradeSchema(SqlConnection& connection, int from, int to);

}  // namespace qw
