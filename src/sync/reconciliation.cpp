#include "sync/reconciliation.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "data/sync_dao.h"
#include "sync/synced_tables.h"

#include <chrono>

namespace qw {

namespace {

void reconcileLog(const QString& line) { debugLog(QStringLiteral("[InitialSync] ") + line); }

QString idOf(const Json& row) {
    const auto it = row.find("id");
    if (it == row.end() || it->is_null()) return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

}  // namespace

QCoro::Task<std::vector<QString>> InitialSync::listRemoteIds(QString table, QString userId) {
    BackendClient* c = &client();
    std::vector<QString> ids;
    // Keyset pages: an offset would skip ids when rows go away mid-listing,
    // and a skipped id would read as "deleted on the server".
    std::optional<Json> afterId;
    for (;;) {
        std::function<QCoro::Task<Json>()> call = [c, table, userId, afterId]() {
            QueryBuilder q = c->from(table);
            q.select(QStringLiteral("id")).eq(QStringLiteral("user_id"), Json(userId.toStdString()));
            if (afterId) q.gt(QStringLiteral("id"), *afterId);
            q.order(QStringLiteral("id"), true, false).limit(kReconcilePageSize);
            return q.execute();
        };
        // Bounded: a listing that never answers must not leave the run hanging.
        QCoro::Task<Json> pageTask = supabaseCall<Json>(std::move(call), std::chrono::seconds(30));
        const Json page = co_await std::move(pageTask);
        if (!page.is_array()) throw std::runtime_error(("unexpected listing answer for " + table).toStdString());
        for (const Json& row : page) {
            const QString id = idOf(row);
            if (!id.isEmpty()) ids.push_back(id);
        }
        if (int(page.size()) < kReconcilePageSize) break;
        const auto lastId = page.back().find("id");
        if (lastId == page.back().end() || lastId->is_null()) break;
        afterId = *lastId;
    }
    co_return ids;
}

QCoro::Task<void> InitialSync::reconcileAll(QString userId) {
    for (const QString& table : reconciledTables()) {
        QCoro::Task<void> one = reconcileTable(table, userId);
        co_await std::move(one);
    }
    reconcileLog(QStringLiteral("reconciliation complete"));
}

QCoro::Task<void> InitialSync::reconcileTable(QString table, QString userId) {
    if (!reconciledTables().contains(table)) co_return;  // only our own table names reach SQL
    try {
        QSet<QString> local, unsynced;
        {
            QCoro::Task<SqlResult> q = db().select(
                QStringLiteral("SELECT id, is_synced FROM ") + table + QStringLiteral(" WHERE user_id = ?"), {userId});
            const SqlResult r = co_await std::move(q);
            for (int i = 0; i < r.rowCount(); ++i) {
                const QString id = r.at(i, 0).toText();
                local.insert(id);
                if (r.at(i, 1).toInteger() == 0) unsynced.insert(id);
            }
        }
        // The listing must come from this user's session from start to end:
        // a listing for another session says nothing about these rows.
        if (signedInUser() != std::optional<QString>(userId))
            throw SyncStateError("signed-in user is not the reconciled user; nothing deleted");
        QCoro::Task<std::vector<QString>> listing = listRemoteIds(table, userId);
        const std::vector<QString> remoteList = co_await std::move(listing);
        if (signedInUser() != std::optional<QString>(userId))
            throw SyncStateError("signed-in user changed during the listing; nothing deleted");
        const QSet<QString> remote(remoteList.begin(), remoteList.end());

        QSet<QString> queued;
        try {
            QCoro::Task<SqlResult> q =
                db().select(QStringLiteral("SELECT record_id FROM sync_queue WHERE table_name = ? AND user_id = ?"),
                            {table, userId});
            const SqlResult r = co_await std::move(q);
            for (int i = 0; i < r.rowCount(); ++i) queued.insert(r.at(i, 0).toText());
        } catch (const std::exception&) {}

        QStringList orphans;
        for (const QString& id : local)
            if (!remote.contains(id) && !queued.contains(id) && !unsynced.contains(id)) orphans << id;
        if (!orphans.isEmpty()) {
            for (int from = 0; from < orphans.size(); from += kDeleteChunk) {
                const QStringList chunk = orphans.mid(from, kDeleteChunk);
                QStringList marks;
                SqlParams params;
                for (const QString& id : chunk) {
                    marks << QStringLiteral("?");
                    params.push_back(id);
                }
                // Only the user's rows, and only ones still in step with the server.
                params.push_back(userId);
                const QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id IN (") +
                                    marks.join(", ") + QStringLiteral(") AND user_id = ? AND is_synced = 1");
                // The history of the rows that went goes with them, in the same worker call.
                QCoro::Task<int> del = db().run([sql, params = std::move(params), table, chunk](SqlConnection& c) {
                    c.execute(sql, params);
                    return deleteHistoryOfGoneRecords(c, table, chunk);
                });
                if (co_await std::move(del) > 0) db().notifyTablesUpdated({QStringLiteral("sync_queue")});
            }
            reconcileLog(QStringLiteral("reconciled ") + table + QStringLiteral(": deleted ") +
                         QString::number(orphans.size()) + QStringLiteral(" orphaned rows"));
        }
        QSet<QString> missing;
        for (const QString& id : remote)
            if (!local.contains(id)) missing.insert(id);
        QCoro::Task<void> heal = selfHeal(table, userId, std::move(missing));
        co_await std::move(heal);
    } catch (const std::exception& e) {
        reconcileLog(QStringLiteral("reconcile ") + table + QStringLiteral(" error: ") + errorText(e));
    }
}

QCoro::Task<void> InitialSync::selfHeal(QString table, QString userId, QSet<QString> missing) {
    const QString key = userId + QStringLiteral("::") + table;
    if (missing.isEmpty()) {
        selfHealAttempts_.remove(key);
        co_return;
    }
    const int attempts = selfHealAttempts_.value(key, 0);
    if (attempts >= kMaxSelfHealAttempts) {
        reconcileLog(table + QStringLiteral(": ") + QString::number(missing.size()) +
                     QStringLiteral(" rows still missing after ") + QString::number(kMaxSelfHealAttempts) +
                     QStringLiteral(" repair attempts — giving up this session"));
        co_return;
    }
    const std::optional<TablePull> pull = tableSyncFn(table);
    if (!pull) {
        reconcileLog(table + QStringLiteral(": no sync fn for self-heal, skipping"));
        co_return;
    }
    selfHealAttempts_.insert(key, attempts + 1);
    reconcileLog(table + QStringLiteral(": ") + QString::number(missing.size()) +
                 QStringLiteral(" rows on server but not local → clearing watermark and re-pulling (attempt ") +
                 QString::number(attempts + 1) + QLatin1Char(')'));
    QString error;
    try {
        QCoro::Task<int> del = db().dao<SyncDao>().deleteMeta(table, userId);
        co_await std::move(del);
        QCoro::Task<void> again = (*pull)(userId);
        co_await std::move(again);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!error.isEmpty()) reconcileLog(table + QStringLiteral(" self-heal re-pull failed: ") + error);
}

}  // namespace qw
