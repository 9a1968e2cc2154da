/*
 * Fills four hooks of the sync engine so that its refusals, deletions and accepted updates reach
 * the conflict store. A stale refusal runs through keepStaleConflict, whose result is translated
 * into the engine's own outcome; the other hooks call the recorder or the store and finish without
 * waiting on anything. The hooks hold plain pointers to the engine and the store, so both must
 * outlive them.
 */
#include "sync/conflicts/conflict_engine_hooks.h"

#include "sync/conflicts/conflict_baseline.h"
#include "sync/conflicts/conflict_field_table.h"

namespace qw {

StaleConflictOutcome toStaleConflictOutcome(StaleRecordResult result) {
    switch (result) {
    case StaleRecordResult::kept: return StaleConflictOutcome::kept;
    case StaleRecordResult::nothingToAsk: return StaleConflictOutcome::nothingToAsk;
    case StaleRecordResult::notRecorded: break;
    }
    return StaleConflictOutcome::noConflictSpec;
}

QCoro::Task<StaleConflictOutcome> keepStaleConflict(SyncConflictStore* store, std::optional<QString> userId,
                                                    QString table, QString recordId, Json payload, Json serverRow,
                                                    Json base) {
    // The base arrives as its own argument; left in the payload, its key would be recorded as if
    // it were a column of the edit.
    if (payload.is_object()) payload.erase(kConflictBaseKey);
    // Anything but an object, such as null, becomes nullopt, so a missing row is not taken for an
    // empty one.
    const std::optional<Json> remote = serverRow.is_object() ? std::optional<Json>(serverRow) : std::nullopt;
    const std::optional<Json> baseCopy = base.is_object() ? std::optional<Json>(base) : std::nullopt;
    co_return toStaleConflictOutcome(recordStaleConflict(table, recordId, payload, remote, baseCopy, userId, *store));
}

void installConflictHooks(SyncEngine& engine, SyncConflictStore& store) {
    // Needed once for the queue, apart from the engine's hooks; installing again just sets the
    // same check.
    installTrackedFieldsCheck();
    SyncEngine* e = &engine;
    SyncConflictStore* s = &store;
    engine.hooks().recordStaleConflict = [e, s](QString table, QString recordId, Json payload, Json serverRow,
                                                Json base) {
        // The user is read at each call, not at installation, so a later sign-in is followed. The
        // arguments move into the coroutine's own by-value parameters and stay valid if it
        // suspends.
        return keepStaleConflict(s, e->currentUserId(), std::move(table), std::move(recordId), std::move(payload),
                                 std::move(serverRow), std::move(base));
    };
    engine.hooks().keepEditOfDeletedRecord = [e, s](QString table, QString recordId, Json edited) -> QCoro::Task<void> {
        recordEditOfDeletedRecord(table, recordId, edited, e->currentUserId(), *s);
        co_return;
    };
    engine.hooks().noteChangedBeforeDelete = [e, s](QString table, QString recordId, Json deletedRow,
                                                    Json serverRow) -> QCoro::Task<void> {
        recordChangedBeforeDelete(table, recordId, deletedRow, serverRow, e->currentUserId(), *s);
        co_return;
    };
    // Here the engine passes the user id itself, so it is not read from the engine at this point
    // as in the other hooks.
    engine.hooks().narrowAfterUpdate = [s](QString table, QString recordId, Json base,
                                           QString userId) -> QCoro::Task<void> {
        s->narrowAfterUpdate(table, recordId, base, userId);
        co_return;
    };
}

}  // namespace qw
