/*
 * Compares the rows the local database holds for one user with the ids the server lists, table by
 * table, removes local rows that went away on the server and fetches rows that are missing here. A
 * local snapshot is taken first, then the paged listing, then the queued changes; from these come
 * the rows to delete and the rows to pull. Deletion is the risky half: odd answers, a changed
 * session or an unconfirmed large loss leave the rows in place. Shutdown is checked again after
 * awaits, because state can change while a coroutine is suspended.
 */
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

// An answer to the id listing that is not what was asked for: it says nothing
// about which rows the server has.
class MalformedListing : public std::runtime_error {
public:
    explicit MalformedListing(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The ids of one page: an array of at most `limit` objects, each with a
// non-empty text id (every reconciled table keys its rows by text).
std::vector<QString> idsOfPage(const Json& page, int limit, const QString& table) {
    const QString where = QStringLiteral("the id listing of ") + table;
    if (!page.is_array()) throw MalformedListing(where + QStringLiteral(" answered something other than a list"));
    // The caller takes a page shorter than the limit as the last one, so a page longer than the
    // limit would make that test meaningless.
    if (int(page.size()) > limit)
        throw MalformedListing(where + QStringLiteral(" answered more rows than asked for (") +
                               QString::number(page.size()) + QLatin1Char(')'));
    std::vector<QString> ids;
    ids.reserve(page.size());
    for (const Json& row : page) {
        // A row that is not an object gives end(), so the test below stops at its first condition
        // and never dereferences the iterator.
        const auto it = row.is_object() ? row.find("id") : row.end();
        if (it == row.end() || !it->is_string() || it->get<std::string>().empty())
            throw MalformedListing(where + QStringLiteral(" holds a row without a text id: ") +
                                   QString::fromStdString(row.dump()).left(80));
        ids.push_back(QString::fromStdString(it->get<std::string>()));
    }
    return ids;
}

}  // namespace

// Collects the user's ids page by page, each page starting after the last id of the one before. It
// returns a complete list or throws; a partial list must never get out, since the caller reads
// absence as deletion.
QCoro::Task<std::vector<QString>> InitialSync::listRemoteIds(QString table, QString userId) {
    BackendClient* c = &client();
    std::vector<QString> ids;
    // Keyset pages: an offset would skip ids when rows go away mid-listing,
    // and a skipped id would read as "deleted on the server".
    std::optional<Json> afterId;
    for (;;) {
        // Everything is captured by value, so the call owns its cursor and arguments however long
        // it stays suspended, and each invocation builds a fresh query.
        std::function<QCoro::Task<Json>()> call = [c, table, userId, afterId]() {
            QueryBuilder q = c->from(table);
            q.select(QStringLiteral("id")).eq(QStringLiteral("user_id"), Json(userId.toStdString()));
            // The comparison is strict, so the last id of the previous page is not listed again.
            // The first page has no lower bound.
            if (afterId) q.gt(QStringLiteral("id"), *afterId);
            // The order is part of the paging: the last id of a page works as a cursor only when
            // no smaller id is still to come.
            q.order(QStringLiteral("id"), true, false).limit(kReconcilePageSize);
            return q.execute();
        };
        // Bounded: a listing that never answers must not leave the run hanging.
        QCoro::Task<Json> pageTask = supabaseCall<Json>(std::move(call), std::chrono::seconds(30));
        const Json page = co_await std::move(pageTask);
        stopIfShutDown();
        const std::vector<QString> pageIds = idsOfPage(page, kReconcilePageSize, table);
        ids.insert(ids.end(), pageIds.begin(), pageIds.end());
        // A short page ends the listing. When the total is an exact multiple of the page size, one
        // more request is made and its empty page ends the loop, so back() below never meets an
        // empty vector.
        if (int(pageIds.size()) < kReconcilePageSize) break;
        afterId = Json(pageIds.back().toStdString());
    }
    co_return ids;
}

// Works through the tables one after another. An ordinary failure ends here as a log line, while
// one that arrives during shutdown is passed on so that the run stops.
QCoro::Task<void> InitialSync::reconcileAll(QString userId) {
    // Each table logs its own failures; what still escapes must not cost the run its marker.
    try {
        for (const QString& table : reconciledTables()) {
            QCoro::Task<void> one = reconcileTable(table, userId);
            co_await std::move(one);
        }
    } catch (...) {
        if (shutDown_) throw;
        reconcileLog(QStringLiteral("reconciliation error: ") + errorText(std::current_exception()));
        co_return;
    }
    reconcileLog(QStringLiteral("reconciliation complete"));
}

// Reconciles one table: snapshot, listing, choice of orphans, a check when the loss looks too
// large, deletion in chunks, then the pull of missing rows. The snapshot comes before the listing
// on purpose: a row created here while the listing runs is not in the snapshot and so cannot be
// taken for an orphan.
QCoro::Task<void> InitialSync::reconcileTable(QString table, QString userId) {
    if (!reconciledTables().contains(table)) co_return;  // only our own table names reach SQL
    try {
        QSet<QString> local, unsynced;
        {
            QCoro::Task<SqlResult> q = db().select(
                QStringLiteral("SELECT id, is_synced FROM ") + table + QStringLiteral(" WHERE user_id = ?"), {userId});
            const SqlResult r = co_await std::move(q);
            stopIfShutDown();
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
        stopIfShutDown();
        // The session may have changed while the pages were awaited. The throw lands in the
        // general handler below, so this table is left alone and the next one gets its turn.
        if (signedInUser() != std::optional<QString>(userId))
            throw SyncStateError("signed-in user changed during the listing; nothing deleted");
        const QSet<QString> remote(remoteList.begin(), remoteList.end());

        // Read after the listing, so that a change queued while the pages were coming in still
        // protects its row.
        QSet<QString> queued;
        try {
            QCoro::Task<SqlResult> q =
                db().select(QStringLiteral("SELECT record_id FROM sync_queue WHERE table_name = ? AND user_id = ?"),
                            {table, userId});
            const SqlResult r = co_await std::move(q);
            for (int i = 0; i < r.rowCount(); ++i) queued.insert(r.at(i, 0).toText());
        } catch (const std::exception&) {}
        // The handler above swallows whatever the queue read throws, so shutdown has to be checked
        // outside it.
        stopIfShutDown();

        QStringList orphans;
        // A row is an orphan only if the server does not list it, no change is queued for it and
        // it was in step at the snapshot. With local ids a, b, c, d, a listing of a, b queued and
        // c unsynced, only d is left.
        for (const QString& id : local)
            if (!remote.contains(id) && !queued.contains(id) && !unsynced.contains(id)) orphans << id;
        // A listing is one answer; one that would take all or most of the table
        // needs the server to say so a second time before a row goes.
        const qsizetype synced = local.size() - unsynced.size();
        // One local id in the listing, even that of an unsynced row, shows that the server lets
        // this session see rows of the table.
        bool listsNoneOfOurs = true;
        for (const QString& id : local)
            if (remote.contains(id)) {
                listsNoneOfOurs = false;
                break;
            }
        std::optional<QString> refusal;
        // Three outcomes, by size of loss. Suppose the threshold were 10, with 100 rows in step.
        // If the listing has some of ours, 8 orphans go at once, 40 go too (80 is not above 100),
        // and 60 need the check (120 is). If it has none of ours, 8 need the check and 60 are
        // refused outright.
        if (!orphans.isEmpty() && listsNoneOfOurs && orphans.size() > kTrustedDeleteCount) {
            // Rows an access policy hides are listed and counted exactly like rows
            // deleted on the server: that silence never empties a table here.
            refusal = QStringLiteral("the server shows none of the ") + QString::number(orphans.size()) +
                      QStringLiteral(" rows in step here");
        } else if (!orphans.isEmpty() &&
                   (listsNoneOfOurs || (orphans.size() > kTrustedDeleteCount && orphans.size() * 2 > synced))) {
            QCoro::Task<std::optional<QString>> check = whyNotConfirmedGone(table, userId, remote.size(), orphans);
            refusal = co_await std::move(check);
            stopIfShutDown();
            if (signedInUser() != std::optional<QString>(userId))
                throw SyncStateError("signed-in user changed during the check; nothing deleted");
        }
        if (refusal) {
            unreconciled_.insert(table);
            reconcileLog(QStringLiteral("reconcile ") + table + QStringLiteral(" refused: ") + *refusal +
                         QStringLiteral("; ") + QString::number(orphans.size()) +
                         QStringLiteral(" rows the listing leaves out are kept"));
            // Emptying the list skips only the deletion. The missing rows are still pulled further
            // down, since adding rows loses nothing.
            orphans.clear();
        }
        if (!orphans.isEmpty()) {
            for (int from = 0; from < orphans.size(); from += kDeleteChunk) {
                // mid() returns a shorter last chunk when the count does not divide evenly. Each
                // statement binds one parameter more than the chunk has ids.
                const QStringList chunk = orphans.mid(from, kDeleteChunk);
                QStringList marks;
                // Parameters are bound by position, so the ids go in first and the user last.
                // Three ids give IN (?, ?, ?) AND user_id = ? with four values.
                SqlParams params;
                for (const QString& id : chunk) {
                    marks << QStringLiteral("?");
                    params.push_back(id);
                }
                // Only the user's rows, and only ones still in step with the server.
                params.push_back(userId);
                // The is_synced condition is tested again at the moment of deletion, because the
                // row may have been edited here since the snapshot was read.
                const QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id IN (") +
                                    marks.join(", ") + QStringLiteral(") AND user_id = ? AND is_synced = 1");
                // The history of the rows that went goes with them, in the same worker call.
                QCoro::Task<int> del = db().run([sql, params = std::move(params), table, chunk](SqlConnection& c) {
                    c.execute(sql, params);
                    return deleteHistoryOfGoneRecords(c, table, chunk);
                });
                const int historyGone = co_await std::move(del);
                stopIfShutDown();
                if (historyGone > 0) db().notifyTablesUpdated({QStringLiteral("sync_queue")});
            }
            reconcileLog(QStringLiteral("reconciled ") + table + QStringLiteral(": deleted ") +
                         QString::number(orphans.size()) + QStringLiteral(" orphaned rows"));
        }
        // Measured against the snapshot, unsynced rows included, so a row with local edits does
        // not count as missing. An empty set is handed on as well, because that is what resets the
        // attempt counter.
        QSet<QString> missing;
        for (const QString& id : remote)
            if (!local.contains(id)) missing.insert(id);
        QCoro::Task<void> heal = selfHeal(table, userId, std::move(missing));
        co_await std::move(heal);
    } catch (const MalformedListing& e) {
        // This handler must stay ahead of the general one, which would also match the type. Only
        // here does an exception mark the table as unreconciled.
        unreconciled_.insert(table);
        reconcileLog(QStringLiteral("reconcile ") + table + QStringLiteral(" error: ") + errorText(e) +
                     QStringLiteral("; nothing deleted"));
    } catch (const std::exception& e) {
        if (shutDown_) throw;
        reconcileLog(QStringLiteral("reconcile ") + table + QStringLiteral(" error: ") + errorText(e));
    }
}

QStringList InitialSync::unreconciledTables() const {
    // The set has no fixed order, so the names are sorted to give callers a stable list.
    QStringList out(unreconciled_.begin(), unreconciled_.end());
    out.sort();
    return out;
}

// Asks the server a second time, in two ways, whether the rows in question are gone. Returns
// nothing when both answers agree with the listing, otherwise the reason to keep the rows. A
// failed or malformed answer is a reason too, so doubt always ends in keeping them.
QCoro::Task<std::optional<QString>> InitialSync::whyNotConfirmedGone(QString table, QString userId, qsizetype listed,
                                                                     QStringList gone) {
    BackendClient* c = &client();
    try {
        // The server's own count of the rows, apart from the listing's pages.
        std::function<QCoro::Task<QueryResult>()> countCall = [c, table, userId]() {
            QueryBuilder q = c->from(table);
            q.select(QStringLiteral("id")).eq(QStringLiteral("user_id"), Json(userId.toStdString())).limit(1).count();
            return q.executeWithCount();
        };
        QCoro::Task<QueryResult> counted = supabaseCall<QueryResult>(std::move(countCall), std::chrono::seconds(30));
        const QueryResult total = co_await std::move(counted);
        if (!total.count) co_return QStringLiteral("the server gave no count of the rows");
        // The match must be exact in both directions: 40 ids listed against a count of 43 means
        // the listing left out rows or the table changed in between, and either way the rows stay.
        if (*total.count != listed)
            co_return QStringLiteral("the server counts ") + QString::number(*total.count) +
                QStringLiteral(" rows, the listing had ") + QString::number(listed);

        // And a read of some of the rows themselves, by id.
        std::vector<Json> sample;
        // At most one chunk is read back, which keeps the query bounded. For orphans beyond it,
        // the matching count is the evidence.
        for (qsizetype i = 0; i < gone.size() && i < kDeleteChunk; ++i) sample.push_back(Json(gone[i].toStdString()));
        std::function<QCoro::Task<Json>()> readCall = [c, table, userId, sample]() {
            QueryBuilder q = c->from(table);
            q.select(QStringLiteral("id")).eq(QStringLiteral("user_id"), Json(userId.toStdString()));
            q.in(QStringLiteral("id"), sample).limit(qint64(sample.size()));
            return q.execute();
        };
        QCoro::Task<Json> read = supabaseCall<Json>(std::move(readCall), std::chrono::seconds(30));
        const Json rows = co_await std::move(read);
        // The same page check as for the listing, with the sample size as its limit. An answer
        // that is not a proper list throws and so turns into a refusal instead of passing for "no
        // rows".
        const std::vector<QString> still = idsOfPage(rows, int(sample.size()), table);
        if (!still.empty())
            co_return QString::number(still.size()) + QStringLiteral(" of the rows are still on the server");
    } catch (const std::exception& e) {
        co_return QStringLiteral("the check that the rows are gone failed: ") + errorText(e);
    }
    co_return std::nullopt;
}

// Pulls a table again from the start when the server has rows that are absent here. Attempts are
// counted per user and table, so one account's failures do not use up another's.
QCoro::Task<void> InitialSync::selfHeal(QString table, QString userId, QSet<QString> missing) {
    const QString key = userId + QStringLiteral("::") + table;
    if (missing.isEmpty()) {
        // Nothing is missing any more, so a later gap starts again with the full number of
        // attempts.
        selfHealAttempts_.remove(key);
        co_return;
    }
    const int attempts = selfHealAttempts_.value(key, 0);
    // Without this cap, a row that can never be stored here would cause a full pull of its table
    // at every reconciliation.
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
    // Counted before the work begins, so a pull that throws uses up an attempt as well.
    selfHealAttempts_.insert(key, attempts + 1);
    reconcileLog(table + QStringLiteral(": ") + QString::number(missing.size()) +
                 QStringLiteral(" rows on server but not local → clearing watermark and re-pulling (attempt ") +
                 QString::number(attempts + 1) + QLatin1Char(')'));
    QString error;
    try {
        // The stored position has to go before the pull. The missing rows can be older than it,
        // and a pull that continued from there would pass them by.
        QCoro::Task<int> del = db().dao<SyncDao>().deleteMeta(table, userId);
        co_await std::move(del);
        stopIfShutDown();
        QCoro::Task<void> again = (*pull)(userId);
        co_await std::move(again);
    } catch (const std::exception& e) {
        if (shutDown_) throw;
        error = errorText(e);
    }
    // A failed pull is only logged. The rows stay absent, so the next reconciliation finds them
    // again and retries while attempts remain.
    if (!error.isEmpty()) reconcileLog(table + QStringLiteral(" self-heal re-pull failed: ") + error);
}

}  // namespace qw
