#pragma once
// The shell's check before it opens a record's own page ("/jobs/<id>" and the
// like): a record kept on this device by another account is never shown.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

class SqlExecutor;

struct RecordRoute {
    QString table;  // one of our own fixed table names
    QString id;
};

// The table and id a location's record page reads; none for other locations.
std::optional<RecordRoute> recordRouteFor(const QString& location);

enum class RecordAccess { notARecord, allowed, missing, foreign };

// Owner (user_id) of a row, or none when the row is not there.
using RecordOwnerLookup = std::function<QCoro::Task<std::optional<QString>>(RecordRoute route)>;

// Whether the signed-in user may open the location. Nobody signed in never
// reaches a record page.
QCoro::Task<RecordAccess> checkRecordRoute(QString location, std::optional<QString> userId, RecordOwnerLookup ownerOf);

// Reads the owner from the local database (the table name comes from our list).
RecordOwnerLookup localRecordOwnerLookup(SqlExecutor& db);

}  // namespace qw
