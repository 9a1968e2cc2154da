#pragma once
// Removes what the local database keeps of one user, for an account that is deleted.
#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace qw {

class AppDatabase;

// The tables cleared, in order: history first, then the records they name, then caches and
// the sync bookkeeping; payments last of all.
const QStringList& userDataTables();

// Deletes the user's rows from every table of userDataTables() in one transaction: all or
// nothing, a failure is passed on. Other users' rows stay.
QCoro::Task<void> clearUserData(AppDatabase& db, QString userId);

}  // namespace qw
