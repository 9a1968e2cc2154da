#pragma once
// The tables cloud sync may name, and the checks every table or column name
// taken from data passes before it reaches SQL text or a backend request.
#include <QSet>
#include <QString>
#include <QStringList>

namespace qw {

// The 23 tables a queued operation or a remote row may name.
const QStringList& syncedTableNames();
bool isSyncedTable(const QString& table);

// The 24 local tables whose watchers raw writes of the engine notify.
const QStringList& syncRegistryTableNames();
// The registered table of that name as a one-element set; empty when unknown.
QSet<QString> syncTablesFor(const QString& table);

// Tables with a backend-given running number (`record_no`).
bool isNumberedTable(const QString& table);

// "^[a-z][a-z0-9_]*$"
bool isSafeIdentifier(const QString& name);

// History deletes a queued DELETE or DELETE_HISTORY may carry out.
bool isAllowedHistoryDelete(const QString& table, const QString& column);

// Parent tables whose file columns the upload queue may rewrite.
bool isFileParentTable(const QString& table);

}  // namespace qw
