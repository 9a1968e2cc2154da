#pragma once
// The tables cloud sync may name, and the checks every table or column name
// taken from data passes before it reaches SQL text or a backend request.
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "data/sql_value.h"

namespace qw {

class SqlConnection;

// The 23 tables a queued operation or a remote row may name.
const QStringList& syncedTableNames();
bool isSyncedTable(const QString& table);

// Tables with a backend-given running number (`record_no`).
bool isNumberedTable(const QString& table);

// "^[a-z][a-z0-9_]*$"
bool isSafeIdentifier(const QString& name);

// History deletes a queued DELETE or DELETE_HISTORY may carry out.
bool isAllowedHistoryDelete(const QString& table, const QString& column);

// The history table whose rows follow a record of a table, and its column naming the record.
struct HistoryLink {
    QString table;
    QString column;
};
// None for tables without history.
std::optional<HistoryLink> historyLinkOf(const QString& table);
// The history table's link when `table` is one; none otherwise.
std::optional<HistoryLink> historyLinkByHistoryTable(const QString& historyTable);
// The table of the records a history table's rows follow; none for other tables.
std::optional<QString> historyParentTable(const QString& historyTable);

// The statement deleting the history rows of those `ids` of `table` that are no longer in
// it: a record whose delete was held back keeps its history. Every local delete of records
// runs it in the same worker call, so history goes with its record whichever path deleted
// it. None when the table has no history or there are no ids.
std::optional<std::pair<QString, SqlParams>> historyOfGoneRecordsDelete(const QString& table, const QStringList& ids);

// The statement taking out of the queue the history rows of those gone records that this
// device wrote and has not pushed yet: pushed, they would be refused for want of their
// record, or stay on the backend with none. None when the table has no history or no ids.
std::optional<std::pair<QString, SqlParams>> queuedHistoryOfGoneRecordsDelete(const QString& table,
                                                                              const QStringList& ids);

// Both of the above on `c`, for a worker call that has just deleted those records of
// `table`; every path that deletes records locally because the backend no longer has them
// calls it. Gives how many queued operations went (the queue's watchers are told by the caller).
int deleteHistoryOfGoneRecords(SqlConnection& c, const QString& table, const QStringList& ids);

// Parent tables whose file columns the upload queue may rewrite.
bool isFileParentTable(const QString& table);

}  // namespace qw
