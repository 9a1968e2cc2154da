#pragma once
// The online half of a repository insert: the row goes to the backend and the
// local copy is stored again as sent.
#include "backend/backend_errors.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "sync/backend_calls.h"
#include "sync/sync_values.h"

#include <QCoroTask>
#include <QString>

namespace qw {

// Stores a new row on the backend and marks the local copy sent with the
// backend's own time stamp and number (the next edit's expected stamp must be the one the
// backend holds, or it is refused as stale); false when offline or when the
// insert failed (logged as `failureLog` followed by the error), and the caller
// queues it instead. Rows with secrets log the error without the backend's
// details (withDetails false), which may echo the row.
template <class Companion, class Dao>
QCoro::Task<bool> insertRemotelyAndMarkSent(bool online, BackendClient* client, Dao& dao, QString table, Json row,
                                            QString failureLog, bool withDetails = true) {
    if (!online) co_return false;
    try {
        QCoro::Task<Json> remote = supabaseCall<Json>(backendcall::insert(client, table, row, true));
        const Json stored = co_await std::move(remote);
        if (const std::optional<QString> stamp = firstRowUpdatedAt(stored)) row["updated_at"] = stamp->toStdString();
        auto sent = Companion::fromMap(row, true);
        // A map's own number is never taken (the local one stays); the backend's is.
        if constexpr (requires { sent.recordNo; }) {  // the numbered tables
            if (const std::optional<qint64> no = firstRowRecordNo(table, stored))
                sent = Companion::withRecordNo(sent, *no);
        }
        auto synced = dao.upsert(std::move(sent));
        co_await std::move(synced);
        co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(failureLog + (withDetails ? errorText(error) : errorTextWithoutDetails(error)));
    }
    co_return false;
}

}  // namespace qw
