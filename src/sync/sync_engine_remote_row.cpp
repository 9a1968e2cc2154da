// Reading one backend row without touching the local copy.
#include "backend/supabase_call.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/sync_conflict.h"
#include "sync/sync_engine.h"
#include "sync/synced_tables.h"

namespace qw {

QCoro::Task<std::optional<Json>> SyncEngine::fetchRemoteRow(QString table, QString recordId) {
    // Only our own table names reach the request path.
    if (!isSyncedTable(table)) co_return std::nullopt;
    auto call = backendcall::selectWhere(&backend(), table, QStringLiteral("*"), QStringLiteral("id"), recordId, 1);
    QCoro::Task<Json> fetch = supabaseCall<Json>(std::move(call));
    const Json rows = co_await std::move(fetch);
    if (!rows.is_array() || rows.empty() || !rows[0].is_object()) co_return std::nullopt;
    // Vault secrets as this device's edits hold them, for the comparisons of a conflict.
    Json row = table == QLatin1String("vault") ? vaultSecretsAsTyped(rows[0]) : rows[0];
    co_return row;
}

}  // namespace qw
