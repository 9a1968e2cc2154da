#pragma once
// Connects the kept conflicts to the sync engine's apply step: a stale
// refusal is kept for the user, an accepted update narrows what is kept, and
// the queue's merge of pending updates learns the tracked columns.
#include "sync/conflicts/sync_conflict.h"
#include "sync/sync_engine.h"

#include <QCoroTask>

namespace qw {

// What the engine makes of the result: an edit that could not be kept is
// parked (noConflictSpec) instead of being dropped.
StaleConflictOutcome toStaleConflictOutcome(StaleRecordResult result);

// The engine's hooks, for the signed-in user of the engine's backend.
QCoro::Task<StaleConflictOutcome> keepStaleConflict(SyncConflictStore* store, std::optional<QString> userId,
                                                    QString table, QString recordId, Json payload, Json serverRow,
                                                    Json base);
void installConflictHooks(SyncEngine& engine, SyncConflictStore& store = SyncConflictStore::instance());

}  // namespace qw
