#include "sync/initial_sync.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/database_accessor.h"
#include "data/queries/clients_dao.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/form_links_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_history_dao.h"
#include "data/queries/job_payments_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/todos_dao.h"
#include "data/queries/vault_dao.h"
#include "data/queries/vehicles_dao.h"
#include "data/sql_connection.h"
#include "data/sync_dao.h"
#include "data/table_notification_hold.h"
#include "sync/encrypt_service.h"

#include <map>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qw {

namespace {

std::unique_ptr<InitialSync>& initialSyncSlot() {
    static std::unique_ptr<InitialSync> s;
    return s;
}

void syncLog(const QString& line) { debugLog(QStringLiteral("[InitialSync] ") + line); }

QString idText(const Json& row) {
    const auto it = row.find("id");
    if (it == row.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

using PageWriter = std::function<QCoro::Task<InitialSync::PageWrite>(AppDatabase&, QString, std::vector<Json>)>;

// Passes over the refused rows of one page before they are left for later.
constexpr int kRetryPasses = 3;

// Ids of the page that are now unsynced, deleted or queued here, or hold a newer version than
// the page's (an edit sent and answered meanwhile). The pull skips such rows when it starts, but
// a page is on its way for a while: an edit made meanwhile must not be overwritten. Read inside
// the transaction that writes the page, so no edit can come between the check and the write.
// `remoteTimes`: each row's time of the page (InitialSync::watermarkColumn), by id.
QCoro::Task<QSet<QString>> changedHereMeanwhile(Transaction& tx, QString table, QStringList ids,
                                                QHash<QString, QString> remoteTimes) {
    QSet<QString> out;
    if (ids.isEmpty()) co_return out;
    const QString marks = QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','));
    SqlParams params;
    params.reserve(ids.size() + 1);
    for (const QString& id : std::as_const(ids)) params.push_back(id);
    if (!table.endsWith(QLatin1String("_history"))) {
        const QString timeColumn = InitialSync::watermarkColumn(table);
        QCoro::Task<SqlResult> q = tx.select(QStringLiteral("SELECT id, is_synced = 0 OR deleted_at IS NOT NULL, ") +
                                                 timeColumn + QStringLiteral(" FROM ") + table +
                                                 QStringLiteral(" WHERE id IN (") + marks + QStringLiteral(")"),
                                             params);
        const SqlResult r = co_await std::move(q);
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString id = r.at(i, 0).toText();
            if (r.at(i, 1).toInteger() != 0) {
                out.insert(id);
                continue;
            }
            // Compared as instants: "+00:00" and "Z" forms of one moment are equal.
            const std::optional<Instant> localAt = parseUtcDateTime(r.at(i, 2).toText());
            const std::optional<Instant> remoteAt = parseUtcDateTime(remoteTimes.value(id));
            if (localAt && remoteAt && *localAt > *remoteAt) out.insert(id);
        }
    }
    params.insert(params.begin(), table);
    QCoro::Task<SqlResult> q =
        tx.select(QStringLiteral("SELECT record_id FROM sync_queue WHERE table_name = ? AND record_id IN (") + marks +
                      QStringLiteral(")"),
                  params);
    const SqlResult r = co_await std::move(q);
    for (int i = 0; i < r.rowCount(); ++i) out.insert(r.at(i, 0).toText());
    co_return out;
}

// Drops the rows changed here since the pull began (see above) from the page.
template <class Companion>
QCoro::Task<void> dropChangedHere(Transaction& tx, const QString& table, std::vector<Companion>& mapped,
                                  std::vector<Json>& sources, InitialSync::PageWrite& out) {
    QStringList ids;
    ids.reserve(qsizetype(sources.size()));
    QHash<QString, QString> remoteTimes;
    const std::string timeColumn = InitialSync::watermarkColumn(table).toStdString();
    for (const Json& row : sources) {
        ids << idText(row);
        if (row.contains(timeColumn) && row[timeColumn].is_string())
            remoteTimes.insert(ids.last(), QString::fromStdString(row[timeColumn].get<std::string>()));
    }
    QCoro::Task<QSet<QString>> read = changedHereMeanwhile(tx, table, ids, std::move(remoteTimes));
    const QSet<QString> changed = co_await std::move(read);
    if (changed.isEmpty()) co_return;
    size_t kept = 0;
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (changed.contains(idText(sources[i]))) {
            ++out.protectedRows;
            continue;
        }
        if (kept != i) {
            mapped[kept] = std::move(mapped[i]);
            sources[kept] = std::move(sources[i]);
        }
        ++kept;
    }
    mapped.resize(kept);
    sources.resize(kept);
}

// Maps every row (skipping the ones that cannot be mapped) and stores them in
// one batch. When the batch fails, row by row, so one bad row costs only
// itself; refused rows are tried again once the rest is stored, since a row
// may wait for another of the same page to give up a unique value (an invoice
// renumbered, a SKU moved). What is still refused goes back to the caller.
// The rows go through the table's own access object (`store`, its batch upsert).
template <class Table, class Dao, typename Table::Companion (*mapRow)(const Json&), auto store = &Dao::upsertAll>
QCoro::Task<InitialSync::PageWrite> writeRows(AppDatabase& db, QString table, std::vector<Json> rows) {
    InitialSync::PageWrite out;
    std::vector<typename Table::Companion> mapped;
    std::vector<Json> sources;
    mapped.reserve(rows.size());
    sources.reserve(rows.size());
    for (Json& row : rows) {
        try {
            mapped.push_back(mapRow(row));
            sources.push_back(std::move(row));
        } catch (const std::exception& e) {
            syncLog(table + QStringLiteral(": skipped row ") + idText(row) + QStringLiteral(" (cannot map): ") +
                    QString::fromUtf8(e.what()));
        }
    }
    rows.clear();
    if (mapped.empty()) co_return out;
    bool batchFailed = false;
    QString batchError;
    try {
        QCoro::Task<void> all =
            db.transaction([&db, &table, &mapped, &sources, &out](Transaction& tx) -> QCoro::Task<void> {
                QCoro::Task<void> drop = dropChangedHere(tx, table, mapped, sources, out);
                co_await std::move(drop);
                Dao inTx(db, &tx);
                QCoro::Task<void> write = (inTx.*store)(mapped);
                co_await std::move(write);
            });
        co_await std::move(all);
    } catch (const std::exception& e) {
        // A full disk or a broken file refuses every row: the pull fails.
        if (isLocalStoreFailure(e)) throw;
        batchFailed = true;
        batchError = QString::fromUtf8(e.what());
    }
    if (!batchFailed) {
        out.written = int(mapped.size());
        co_return out;
    }
    syncLog(table + QStringLiteral(": batch write failed, storing rows one by one: ") + batchError);
    std::vector<size_t> pending(mapped.size());
    for (size_t i = 0; i < pending.size(); ++i) pending[i] = i;
    std::vector<QString> errors(mapped.size());
    int stored = 0;
    // One transaction; each row runs in its own savepoint inside it, so a
    // refused row is undone alone. A pass that stores nothing ends the
    // retries: the next would fail the same way.
    QString transactionError;
    try {
        QCoro::Task<void> rowByRow = db.transaction(
            [&db, &table, &mapped, &sources, &out, &pending, &errors, &stored](Transaction& tx) -> QCoro::Task<void> {
                const int before = out.protectedRows;
                QCoro::Task<void> drop = dropChangedHere(tx, table, mapped, sources, out);
                co_await std::move(drop);
                if (out.protectedRows != before) {
                    pending.resize(mapped.size());
                    for (size_t i = 0; i < pending.size(); ++i) pending[i] = i;
                    errors.assign(mapped.size(), QString());
                }
                Dao inTx(db, &tx);
                for (int pass = 0; pass < kRetryPasses && !pending.empty(); ++pass) {
                    std::vector<size_t> refused;
                    for (const size_t i : pending) {
                        bool ok = false;
                        try {
                            QCoro::Task<void> one = (inTx.*store)({mapped[i]});
                            co_await std::move(one);
                            ok = true;
                        } catch (const std::exception& e) {
                            if (isLocalStoreFailure(e)) throw;
                            errors[i] = QString::fromUtf8(e.what());
                        }
                        if (ok)
                            ++stored;
                        else
                            refused.push_back(i);
                    }
                    const bool progress = refused.size() < pending.size();
                    pending = std::move(refused);
                    if (!progress) break;
                }
            });
        co_await std::move(rowByRow);
    } catch (const std::exception& e) {
        if (isLocalStoreFailure(e)) throw;
        transactionError = QString::fromUtf8(e.what());
    }
    if (!transactionError.isEmpty()) {
        // Nothing of the page was kept: all of it comes back for another try.
        stored = 0;
        pending.resize(mapped.size());
        for (size_t i = 0; i < pending.size(); ++i) {
            pending[i] = i;
            errors[i] = transactionError;
        }
    }
    out.written = stored;
    for (const size_t i : pending) {
        out.unstored.push_back(std::move(sources[i]));
        out.errors << errors[i];
    }
    co_return out;
}

const std::map<QString, PageWriter>& writers() {
    static const std::map<QString, PageWriter> m = {
        {QStringLiteral("clients"), writeRows<ClientsTable, ClientsDao, &InitialSync::mapClients>},
        {QStringLiteral("vehicles"), writeRows<VehiclesTable, VehiclesDao, &InitialSync::mapVehicles>},
        {QStringLiteral("properties"), writeRows<PropertiesTable, PropertiesDao, &InitialSync::mapProperties>},
        {QStringLiteral("jobs"), writeRows<JobsTable, JobsDao, &InitialSync::mapJobs>},
        {QStringLiteral("inventory"), writeRows<InventoryTable, InventoryDao, &InitialSync::mapInventory>},
        {QStringLiteral("invoices"), writeRows<InvoicesTable, InvoicesDao, &InitialSync::mapInvoices>},
        {QStringLiteral("expenses"), writeRows<ExpensesTable, ExpensesDao, &InitialSync::mapExpenses>},
        {QStringLiteral("inbound_orders"),
         writeRows<InboundOrdersTable, InboundOrdersDao, &InitialSync::mapInboundOrders>},
        {QStringLiteral("todos"), writeRows<TodosTable, TodosDao, &InitialSync::mapTodos>},
        {QStringLiteral("vault"), writeRows<VaultTable, VaultDao, &InitialSync::mapVault>},
        {QStringLiteral("form_links"), writeRows<FormLinksTable, FormLinksDao, &InitialSync::mapFormLinks>},
        {QStringLiteral("form_submissions"),
         writeRows<FormSubmissionsTable, FormSubmissionsDao, &InitialSync::mapFormSubmissions>},
        {QStringLiteral("job_payments"),
         writeRows<JobPaymentsTable, JobPaymentsDao, &InitialSync::mapJobPayments, &JobPaymentsDao::upsertAllPayments>},
        {QStringLiteral("payment_connections"),
         writeRows<PaymentConnectionsTable, JobPaymentsDao, &InitialSync::mapPaymentConnections,
                   &JobPaymentsDao::upsertAllConnections>},
        {QStringLiteral("inventory_history"),
         writeRows<InventoryHistoryTable, InventoryHistoryDao, &InitialSync::mapInventoryHistory>},
        {QStringLiteral("client_history"),
         writeRows<ClientHistoryTable, ClientHistoryDao, &InitialSync::mapClientHistory>},
        {QStringLiteral("vehicle_history"),
         writeRows<VehicleHistoryTable, VehicleHistoryDao, &InitialSync::mapVehicleHistory>},
        {QStringLiteral("property_history"),
         writeRows<PropertyHistoryTable, PropertyHistoryDao, &InitialSync::mapPropertyHistory>},
        {QStringLiteral("job_history"), writeRows<JobHistoryTable, JobHistoryDao, &InitialSync::mapJobHistory>},
        {QStringLiteral("invoice_history"),
         writeRows<InvoiceHistoryTable, InvoiceHistoryDao, &InitialSync::mapInvoiceHistory>},
        {QStringLiteral("expense_history"),
         writeRows<ExpenseHistoryTable, ExpenseHistoryDao, &InitialSync::mapExpenseHistory>},
        {QStringLiteral("vault_history"), writeRows<VaultHistoryTable, VaultHistoryDao, &InitialSync::mapVaultHistory>},
        {QStringLiteral("inbound_order_history"),
         writeRows<InboundOrderHistoryTable, InboundOrderHistoryDao, &InitialSync::mapInboundOrderHistory>},
    };
    return m;
}

// What one step of a table pull brought: the full rows to store, how many ids it went
// through (the page size tells whether more follow), the last of them, and the newest time
// among them (also of the rows it left out).
struct PullStep {
    Json rows = Json::array();
    int paged = 0;
    int pageSize = InitialSync::kPageSize;
    std::optional<Json> lastId;
    std::optional<Instant> newest;
};

// Ids listed per step of a pull after a watermark; the full rows that must come are fetched
// by id, this many at a time (the query string stays short).
constexpr int kListPageSize = 1000;
constexpr int kFetchByIdChunk = 100;

// Rows gathered from the pages of a pull before they are written in one transaction.
constexpr int kWriteBatchRows = 4 * InitialSync::kPageSize;

// The connection while a pull writes: a page cache that holds the indexes the pages grow (the
// 2 MiB default spills them inside every write transaction), and the log folded into the file
// after every 32 MiB of it instead of every 4 MiB, and once more at the end. Never folding it
// during the pull would be a little faster but lets the log grow to five times the rows'
// size (1.5 GB for 300,000 rows), on the user's disk and to be folded at a quit.
constexpr int kPullCacheKiB = 64 * 1024;
constexpr int kPullCheckpointPages = 8192;

struct WriterSettings {
    qint64 cacheSize = 0;
    qint64 autoCheckpoint = 0;
};

QCoro::Task<WriterSettings> prepareForBulkWrites(AppDatabase& db) {
    return db.run([](SqlConnection& c) {
        WriterSettings before;
        before.cacheSize = c.select(QStringLiteral("PRAGMA cache_size")).at(0, 0).toInteger();
        before.autoCheckpoint = c.select(QStringLiteral("PRAGMA wal_autocheckpoint")).at(0, 0).toInteger();
        c.executeScript(QStringLiteral("PRAGMA cache_size = -%1; PRAGMA wal_autocheckpoint = %2")
                            .arg(kPullCacheKiB)
                            .arg(kPullCheckpointPages));
        return before;
    });
}

QCoro::Task<void> endBulkWrites(AppDatabase& db, WriterSettings before) {
    return db.run([before](SqlConnection& c) {
        c.select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        c.executeScript(QStringLiteral("PRAGMA cache_size = %1; PRAGMA wal_autocheckpoint = %2")
                            .arg(before.cacheSize)
                            .arg(before.autoCheckpoint));
        // The pages the cache let go are handed back, so an idle program does not keep them.
        c.select(QStringLiteral("PRAGMA shrink_memory"));
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

// How long the change notifications of a table being pulled collect before they go out.
constexpr std::chrono::milliseconds kPullNotifyInterval{5000};

void takeLastId(const Json& page, PullStep& step) {
    step.paged = int(page.size());
    if (page.empty()) return;
    const Json& last = page.back();
    const auto lastId = last.find("id");
    if (lastId != last.end() && !lastId->is_null()) step.lastId = *lastId;
}

// One page of every column after `after`, since the watermark when there is one.
QCoro::Task<Json> fetchFullRows(BackendClient* c, QString table, QString userId, std::optional<QString> since,
                                QString column, std::optional<Json> after, std::optional<Json> upTo,
                                std::vector<Json> ids, std::optional<int> limit) {
    std::function<QCoro::Task<Json>()> call = [c, table, userId, since, column, after, upTo, ids, limit]() {
        QueryBuilder q = c->from(table);
        q.select(QStringLiteral("*")).eq(QStringLiteral("user_id"), Json(userId.toStdString()));
        if (since) q.gte(column, Json(since->toStdString()));
        if (after) q.gt(QStringLiteral("id"), *after);
        if (upTo) q.lte(QStringLiteral("id"), *upTo);
        if (!ids.empty()) q.in(QStringLiteral("id"), ids);
        q.order(QStringLiteral("id"), true, false);
        if (limit) q.limit(*limit);
        return q.execute();
    };
    QCoro::Task<Json> task = supabaseCall<Json>(std::move(call));
    Json rows = co_await std::move(task);
    co_return rows;
}

// After a watermark the margin before it brings again rows this device stored in the last
// pull (after a bulk import: all of them). The step lists ids and times first and fetches
// whole only the rows that are new here, hold another time, or are protected (so they are
// counted as before); when most of a listing must come, the id range comes whole instead.
QCoro::Task<PullStep> listedStep(AppDatabase* db, BackendClient* c, const bool* stopping, QString table, QString userId,
                                 QString since, QString column, std::optional<Json> after, QSet<QString> protectedIds) {
    PullStep step;
    step.pageSize = kListPageSize;
    std::function<QCoro::Task<Json>()> call = [c, table, userId, since, column, after]() {
        QueryBuilder q = c->from(table);
        q.select(QStringLiteral("id,user_id,") + column)
            .eq(QStringLiteral("user_id"), Json(userId.toStdString()))
            .gte(column, Json(since.toStdString()));
        if (after) q.gt(QStringLiteral("id"), *after);
        q.order(QStringLiteral("id"), true, false).limit(kListPageSize);
        return q.execute();
    };
    QCoro::Task<Json> listTask = supabaseCall<Json>(std::move(call));
    const Json listing = co_await std::move(listTask);
    if (*stopping) throw PullStoppedError();
    if (!listing.is_array()) throw UnexpectedAnswerError(200, QStringLiteral("application/json"), table);
    takeLastId(listing, step);
    if (listing.empty()) co_return step;

    const std::string timeKey = column.toStdString();
    QStringList ids;
    QHash<QString, Instant> remoteAt;
    for (const Json& raw : listing) {
        const QString id = idText(raw);
        if (id.isEmpty()) continue;
        ids << id;
        const Json row = normaliseRemoteInstants(raw);
        const auto at = row.find(timeKey);
        if (at == row.end() || !at->is_string()) continue;
        if (const std::optional<Instant> t = parseUtcDateTime(QString::fromStdString(at->get<std::string>()))) {
            remoteAt.insert(id, *t);
            if (!step.newest || *t > *step.newest) step.newest = *t;
        }
    }
    QSet<QString> held;
    if (!ids.isEmpty()) {
        SqlParams params;
        params.reserve(ids.size());
        for (const QString& id : std::as_const(ids)) params.push_back(id);
        QCoro::Task<SqlResult> q =
            db->select(QStringLiteral("SELECT id, ") + column + QStringLiteral(" FROM ") + table +
                           QStringLiteral(" WHERE id IN (") +
                           QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QStringLiteral(")"),
                       params);
        const SqlResult r = co_await std::move(q);
        if (*stopping) throw PullStoppedError();
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString id = r.at(i, 0).toText();
            const std::optional<Instant> localAt = parseUtcDateTime(r.at(i, 1).toText());
            const auto remote = remoteAt.constFind(id);
            // Compared as instants: "+00:00" and "Z" forms of one moment are equal.
            if (localAt && remote != remoteAt.constEnd() && *localAt == *remote && !protectedIds.contains(id))
                held.insert(id);
        }
    }
    std::vector<Json> wanted;
    for (const QString& id : std::as_const(ids))
        if (!held.contains(id)) wanted.push_back(Json(id.toStdString()));
    if (wanted.empty()) co_return step;
    if (wanted.size() * 2 > listing.size()) {
        QCoro::Task<Json> range = fetchFullRows(c, table, userId, since, column, after, step.lastId, {}, std::nullopt);
        step.rows = co_await std::move(range);
        if (*stopping) throw PullStoppedError();
        if (!step.rows.is_array()) throw UnexpectedAnswerError(200, QStringLiteral("application/json"), table);
        co_return step;
    }
    for (size_t from = 0; from < wanted.size(); from += kFetchByIdChunk) {
        std::vector<Json> chunk(wanted.begin() + qsizetype(from),
                                wanted.begin() + qsizetype(std::min(wanted.size(), from + kFetchByIdChunk)));
        const int n = int(chunk.size());
        QCoro::Task<Json> byId =
            fetchFullRows(c, table, userId, since, column, std::nullopt, std::nullopt, std::move(chunk), n);
        Json rows = co_await std::move(byId);
        if (*stopping) throw PullStoppedError();
        if (!rows.is_array()) throw UnexpectedAnswerError(200, QStringLiteral("application/json"), table);
        for (Json& r : rows) step.rows.push_back(std::move(r));
    }
    co_return step;
}

// One step of a table pull: without a watermark a page of whole rows; after one, a listed step.
QCoro::Task<PullStep> pullStep(AppDatabase* db, BackendClient* c, const bool* stopping, QString table, QString userId,
                               std::optional<QString> since, QString column, std::optional<Json> after,
                               QSet<QString> protectedIds) {
    if (since) {
        QCoro::Task<PullStep> listed =
            listedStep(db, c, stopping, table, userId, *since, column, after, std::move(protectedIds));
        PullStep step = co_await std::move(listed);
        co_return step;
    }
    PullStep step;
    QCoro::Task<Json> page =
        fetchFullRows(c, table, userId, std::nullopt, column, after, std::nullopt, {}, InitialSync::kPageSize);
    step.rows = co_await std::move(page);
    if (*stopping) throw PullStoppedError();
    if (!step.rows.is_array()) throw UnexpectedAnswerError(200, QStringLiteral("application/json"), table);
    takeLastId(step.rows, step);
    co_return step;
}

}  // namespace

InitialSync::InitialSync(AppDatabase* db, BackendClient* client) : db_(db), client_(client) {}

InitialSync& InitialSync::instance() {
    if (!initialSyncSlot()) initialSyncSlot() = std::make_unique<InitialSync>();
    return *initialSyncSlot();
}

void InitialSync::resetInstance() { initialSyncSlot().reset(); }

AppDatabase& InitialSync::db() const { return db_ ? *db_ : AppDatabase::instance(); }

BackendClient& InitialSync::client() const {
    BackendClient* c = client_ ? client_ : BackendClient::instance();
    if (!c) throw std::logic_error("no backend client");
    return *c;
}

void InitialSync::stopIfShutDown() const {
    if (shutDown_) throw PullStoppedError();
}

std::optional<QString> InitialSync::signedInUser() const {
    const BackendClient* c = client_ ? client_ : BackendClient::instance();
    return c ? currentUserIdOf(c) : std::nullopt;
}

const QStringList& InitialSync::mainTables() {
    static const QStringList t = {
        "clients",      "vehicles",           "properties", "jobs",  "inventory",  "invoices",
        "expenses",     "inbound_orders",     "todos",      "vault", "form_links", "form_submissions",
        "job_payments", "payment_connections"};
    return t;
}

const QStringList& InitialSync::historyTables() {
    static const QStringList t = {"inventory_history", "client_history", "vehicle_history",
                                  "property_history",  "job_history",    "invoice_history",
                                  "expense_history",   "vault_history",  "inbound_order_history"};
    return t;
}

const QStringList& InitialSync::reconciledTables() {
    static const QStringList t = {"clients",      "vehicles",           "properties",       "jobs",
                                  "invoices",     "expenses",           "inventory",        "inbound_orders",
                                  "vault",        "form_links",         "form_submissions", "todos",
                                  "job_payments", "payment_connections"};
    return t;
}

QString InitialSync::watermarkColumn(const QString& table) {
    if (table == QLatin1String("form_submissions")) return QStringLiteral("submitted_at");
    if (table.endsWith(QLatin1String("_history"))) return QStringLiteral("created_at");
    return QStringLiteral("updated_at");
}

std::optional<InitialSync::TablePull> InitialSync::tableSyncFn(const QString& table) {
    if (!writers().count(table)) return std::nullopt;
    return TablePull([this, table](QString userId) { return pullTable(table, std::move(userId)); });
}

QCoro::Task<QSet<QString>> InitialSync::protectedLocalIds(QString table, QString userId) {
    QSet<QString> ids;
    if (!writers().count(table)) co_return ids;  // only our own table names reach SQL
    if (!table.endsWith(QLatin1String("_history"))) {
        try {
            QCoro::Task<SqlResult> q =
                db().select(QStringLiteral("SELECT id FROM ") + table +
                                QStringLiteral(" WHERE user_id = ? AND (is_synced = 0 OR deleted_at IS NOT NULL)"),
                            {userId});
            const SqlResult r = co_await std::move(q);
            for (int i = 0; i < r.rowCount(); ++i) ids.insert(r.at(i, 0).toText());
        } catch (const std::exception&) {}
    }
    try {
        QCoro::Task<SqlResult> q = db().select(
            QStringLiteral("SELECT record_id FROM sync_queue WHERE table_name = ? AND user_id = ?"), {table, userId});
        const SqlResult r = co_await std::move(q);
        for (int i = 0; i < r.rowCount(); ++i) ids.insert(r.at(i, 0).toText());
    } catch (const std::exception&) {}
    co_return ids;
}

QCoro::Task<InitialSync::PageWrite> InitialSync::writePage(QString table, std::vector<Json> rows) {
    const auto it = writers().find(table);
    if (it == writers().end()) throw std::invalid_argument(("no table pull for " + table).toStdString());
    QCoro::Task<PageWrite> task = it->second(db(), table, std::move(rows));
    PageWrite result = co_await std::move(task);
    co_return result;
}

bool InitialSync::holdForUnstoredRow(const QString& table, const QString& userId, const Json& row,
                                     const QString& column) {
    const QString id = idText(row);
    const auto at = row.find(column.toStdString());
    const QString version =
        at == row.end() || at->is_null()
            ? QString()
            : (at->is_string() ? QString::fromStdString(at->get<std::string>()) : QString::fromStdString(at->dump()));
    StoreFailure& failure = storeFailures_[userId + QStringLiteral("::") + table + QStringLiteral("::") + id];
    // A new server version of the row starts its count again.
    if (failure.version != version || failure.attempts == 0) {
        failure.version = version;
        failure.attempts = 0;
    }
    ++failure.attempts;
    if (failure.attempts < kMaxStoreAttempts) return true;
    if (failure.attempts == kMaxStoreAttempts)
        syncLog(table + QStringLiteral(": giving up on row ") + id + QStringLiteral(" after ") +
                QString::number(kMaxStoreAttempts) +
                QStringLiteral(" pulls that could not store it; it comes again when it changes on the server"));
    return false;
}

QCoro::Task<void> InitialSync::pullTable(QString table, QString userId) {
    if (!writers().count(table)) throw std::invalid_argument(("no table pull for " + table).toStdString());
    // Screens showing the table re-read it every few seconds while it comes, not after every page.
    const TableNotificationHold gathered(db(), {table}, kPullNotifyInterval);
    SyncDao& sync = db().dao<SyncDao>();
    QCoro::Task<std::optional<SyncMetaTableData>> metaTask = sync.findMeta(table, userId);
    const std::optional<SyncMetaTableData> meta = co_await std::move(metaTask);
    stopIfShutDown();
    std::optional<QString> since;
    if (meta && !meta->lastSyncAt.isEmpty()) since = meta->lastSyncAt;
    const QString column = watermarkColumn(table);
    QCoro::Task<QSet<QString>> protTask = protectedLocalIds(table, userId);
    const QSet<QString> protectedIds = co_await std::move(protTask);
    stopIfShutDown();
    const bool isVault = table == QLatin1String("vault");

    BackendClient* c = &client();
    std::optional<Instant> newest;  // backend time of the newest row received
    int written = 0, protectedCount = 0, heldBack = 0;
    // Pages are written as they come, so a large account is never held whole in
    // memory. Each page starts after the last id of the one before: an offset
    // would skip a row whenever one before it goes away between two pages.
    std::optional<Json> afterId;
    // Rows the database refused so far; tried again after the last page.
    std::vector<Json> unstored;
    // Ids of rows that failed in an earlier pull and came again in this one.
    QSet<QString> failedBefore;
    const QString failureKeyPrefix = userId + QStringLiteral("::") + table + QStringLiteral("::");
    AppDatabase* database = &db();
    const auto fetchPage = [database, c, this, table, userId, since, column, protectedIds](std::optional<Json> after) {
        return pullStep(database, c, &shutDown_, table, userId, since, column, std::move(after), protectedIds);
    };
    // The next step is asked for as soon as the last id of this one is known, and comes while
    // this one is read; the rows gathered before are written meanwhile.
    std::optional<QCoro::Task<PullStep>> nextPage;
    nextPage.emplace(fetchPage(afterId));
    // Rows of several pages are written together: every write transaction costs a commit to the
    // log with the index pages it touched. Nothing counts as pulled before the watermark moves
    // at the end of the table, so rows not yet written when the pull stops come again.
    std::vector<Json> toWrite;
    const auto writeGathered = [&]() -> QCoro::Task<void> {
        QCoro::Task<PageWrite> w = writePage(table, std::move(toWrite));
        toWrite = {};
        PageWrite result = co_await std::move(w);
        stopIfShutDown();
        written += result.written;
        protectedCount += result.protectedRows;
        for (Json& r : result.unstored) unstored.push_back(std::move(r));
    };
    // The database writes while the next pages come and are read: one write at a time, in
    // page order, and every write has ended before the table's pull does.
    std::optional<QCoro::Task<void>> writing;
    const auto writtenSoFar = [&]() -> QCoro::Task<void> {
        if (!writing) co_return;
        QCoro::Task<void> w = std::move(*writing);
        writing.reset();
        co_await std::move(w);
    };
    std::exception_ptr failure;
    bool fetchFailed = false;
    try {
        for (;;) {
            QCoro::Task<PullStep> pageTask = std::move(*nextPage);
            nextPage.reset();
            PullStep step;
            try {
                step = co_await std::move(pageTask);
            } catch (...) {
                failure = std::current_exception();
                fetchFailed = true;
                break;
            }
            stopIfShutDown();
            if (step.newest && (!newest || *step.newest > *newest)) newest = step.newest;
            // Ids ended (nulls sort last): nothing further to page through.
            if (step.paged > 0) afterId = step.lastId;
            const bool more = step.paged >= step.pageSize && afterId.has_value();
            if (more) {
                nextPage.emplace(fetchPage(afterId));
                // Its request starts from the event loop: let it go out before this page's work.
                const AfterPostedEvents sent;
                co_await sent;
                stopIfShutDown();
            }
            Json page = std::move(step.rows);
            toWrite.reserve(toWrite.size() + page.size());
            for (Json& raw : page) {
                Json row = normaliseRemoteInstants(raw);
                const auto at = row.find(column.toStdString());
                if (at != row.end() && at->is_string()) {
                    if (const std::optional<Instant> t =
                            parseUtcDateTime(QString::fromStdString(at->get<std::string>())))
                        if (!newest || *t > *newest) newest = *t;
                }
                const QString id = idText(row);
                if (id.isEmpty()) continue;
                const auto owner = row.find("user_id");
                if (owner == row.end() || !owner->is_string() ||
                    QString::fromStdString(owner->get<std::string>()) != userId) {
                    syncLog(table + QStringLiteral(": skipped row ") + id + QStringLiteral(" of another user"));
                    continue;
                }
                if (protectedIds.contains(id)) {
                    ++protectedCount;
                    continue;
                }
                if (isVault) {
                    bool held = false;
                    row = encryptVaultSecrets(row, &held);
                    if (held) {
                        ++heldBack;
                        continue;
                    }
                }
                if (!storeFailures_.isEmpty() && storeFailures_.contains(failureKeyPrefix + id))
                    failedBefore.insert(id);
                toWrite.push_back(std::move(row));
            }
            page = Json();
            if (!toWrite.empty() && (!more || toWrite.size() >= size_t(kWriteBatchRows))) {
                QCoro::Task<void> before = writtenSoFar();
                co_await std::move(before);
                writing.emplace(writeGathered());
            }
            if (!more) break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        QCoro::Task<void> last = writtenSoFar();
        co_await std::move(last);
        // The pages that came before a failed one are kept, as when each was written on arrival.
        if (fetchFailed && !shutDown_ && !toWrite.empty()) {
            QCoro::Task<void> keepWhatCame = writeGathered();
            co_await std::move(keepWhatCame);
        }
    } catch (...) {
        // A write that failed came first.
        failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    QStringList unstoredErrors;
    if (!unstored.empty()) {
        // A later page may have moved what these rows collided with.
        QCoro::Task<PageWrite> w = writePage(table, std::move(unstored));
        PageWrite result = co_await std::move(w);
        stopIfShutDown();
        written += result.written;
        protectedCount += result.protectedRows;
        unstored = std::move(result.unstored);
        unstoredErrors = std::move(result.errors);
    }
    // A row still refused keeps the watermark at or before its own time, so
    // the next pull fetches it again, until it has failed too often.
    std::optional<Instant> holdAt;
    bool holdAll = false;
    int givenUp = 0;
    QSet<QString> stillRefused;
    for (size_t i = 0; i < unstored.size(); ++i) {
        const Json& row = unstored[i];
        const QString id = idText(row);
        stillRefused.insert(id);
        syncLog(table + QStringLiteral(": skipped row ") + id + QStringLiteral(" (cannot store): ") +
                unstoredErrors.value(int(i)));
        if (!holdForUnstoredRow(table, userId, row, column)) {
            ++givenUp;
            continue;
        }
        const auto at = row.find(column.toStdString());
        std::optional<Instant> t;
        if (at != row.end() && at->is_string()) t = parseUtcDateTime(QString::fromStdString(at->get<std::string>()));
        if (!t)
            holdAll = true;  // only a pull without a watermark fetches it
        else if (!holdAt || *t < *holdAt)
            holdAt = t;
    }
    for (const QString& id : std::as_const(failedBefore))
        if (!stillRefused.contains(id)) storeFailures_.remove(failureKeyPrefix + id);
    if (protectedCount > 0)
        syncLog(table + QStringLiteral(": protected ") + QString::number(protectedCount) +
                QStringLiteral(" unsynced/queued local rows from remote overwrite"));
    if (heldBack > 0)
        syncLog(table + QStringLiteral(": held back ") + QString::number(heldBack) +
                QStringLiteral(" rows whose secrets cannot be encrypted yet"));
    const bool quiet = table == QLatin1String("payment_connections");
    if (written == 0 && givenUp == 0) {
        if (!quiet && table != QLatin1String("job_payments") && unstored.empty())
            syncLog(table + QStringLiteral(": no new rows"));
        co_return;
    }
    // Held-back rows must come again: the watermark waits for them.
    if (heldBack == 0 && !holdAll && newest) {
        const Instant upTo = holdAt && *holdAt < *newest ? *holdAt : *newest;
        QCoro::Task<void> save = advanceWatermark(table, userId, upTo);
        co_await std::move(save);
    }
    if (written == 0) co_return;
    if (table == QLatin1String("job_payments"))
        syncLog(QStringLiteral("job_payments: ") + QString::number(written) + QStringLiteral(" rows"));
    else if (!quiet)
        syncLog(table + QStringLiteral(": upserted ") + QString::number(written) + QStringLiteral(" rows"));
}

QCoro::Task<void> InitialSync::advanceWatermark(QString table, QString userId, Instant upTo) {
    const QString mark = toUtcIso(upTo.addSeconds(-kWatermarkMarginSecs));
    QCoro::Task<qint64> save = db().dao<SyncDao>().saveMeta(table, userId, mark);
    co_await std::move(save);
}

QCoro::Task<void> InitialSync::pullPaymentConnections() {
    const std::optional<QString> userId = signedInUser();
    if (!userId) co_return;
    const QString table = QStringLiteral("payment_connections");
    const std::optional<TablePull> pull = tableSyncFn(table);
    if (!pull) co_return;
    try {
        QCoro::Task<void> pulling = (*pull)(*userId);
        co_await std::move(pulling);
    } catch (...) {
        debugLog(QStringLiteral("[InitialSync] ") + table + QStringLiteral(" tek-tablo çekimi başarısız: ") +
                 errorText(std::current_exception()));
    }
}

QCoro::Task<void> InitialSync::runStep(QString table, QString startUser, Progress& onProgress, int& done) {
    try {
        QCoro::Task<void> pull = pullTable(table, startUser);
        co_await std::move(pull);
    } catch (const SyncStateError&) {
        throw;
    } catch (const std::exception& e) {
        // A quit cancels what was in flight: that is no failure of the table.
        stopIfShutDown();
        // The other tables would fail the same way; the run fails with the cause.
        if (isLocalStoreFailure(e)) throw;
        syncLog(table + QStringLiteral(" sync failed (skipping): ") + errorText(e));
        faults_.push_back(backendFaultOf(std::current_exception(), table));
    }
    stopIfShutDown();
    ++done;
    if (onProgress) onProgress(done, kTotalSteps);
    const std::optional<QString> now = signedInUser();
    if (!now || *now != startUser)
        throw SyncStateError((QStringLiteral("User changed during sync (was ") + startUser + QStringLiteral(", now ") +
                              now.value_or(QStringLiteral("null")) + QLatin1Char(')'))
                                 .toStdString());
}

QCoro::Task<void> InitialSync::pullAll(Progress onProgress, bool reconcile) {
    if (shutDown_) co_return;
    const std::optional<QString> user = signedInUser();
    if (!user || isPulling_) co_return;
    isPulling_ = true;
    unreconciled_.clear();
    faults_.clear();
    int done = 0;
    const QString userId = *user;
    std::optional<WriterSettings> bulkWrites;
    std::exception_ptr storeFailure;
    try {
        if (onFreshPull_) {
            QCoro::Task<bool> stored = db().dao<SyncDao>().hasAnyMeta(userId);
            if (!co_await std::move(stored)) onFreshPull_(userId);
        }
        QCoro::Task<WriterSettings> prepare = prepareForBulkWrites(db());
        bulkWrites = co_await std::move(prepare);
        // Tables are pulled one after another: the database writes one at a
        // time anyway, and only a few pages are in memory at once.
        for (const QStringList* group : {&mainTables(), &historyTables()}) {
            for (const QString& table : *group) {
                QCoro::Task<void> step = runStep(table, userId, onProgress, done);
                co_await std::move(step);
            }
        }
        {
            QCoro::Task<void> end = endBulkWrites(db(), *bulkWrites);
            bulkWrites.reset();
            co_await std::move(end);
        }
        try {
            QCoro::Task<void> settings = pullUserSettings(userId);
            co_await std::move(settings);
        } catch (const std::exception& e) {
            stopIfShutDown();
            syncLog(QStringLiteral("user_settings sync failed (skipping): ") + errorText(e));
            faults_.push_back(backendFaultOf(std::current_exception(), QStringLiteral("user_settings")));
        }
        stopIfShutDown();
        ++done;
        if (onProgress) onProgress(done, kTotalSteps);
        if (reconcile) {
            QCoro::Task<void> rec = reconcileAll(userId);
            co_await std::move(rec);
            stopIfShutDown();
        }
        QCoro::Task<qint64> marker =
            db().dao<SyncDao>().saveMeta(QStringLiteral("_sync_complete"), userId, nowUtcIso());
        co_await std::move(marker);
        syncLog(QStringLiteral("completed for user ") + userId);
        if (afterComplete_) afterComplete_(userId);
    } catch (const std::exception& e) {
        // Quitting: the database and the client are going; no marker, no fault, no log.
        if (shutDown_) {
            isPulling_ = false;
            co_return;
        }
        if (isLocalStoreFailure(e)) {
            // Not a finished pull: the engine reports it as a failed sync.
            storeFailure = std::current_exception();
        } else {
            syncLog(QStringLiteral("error: ") + errorText(e));
            syncLog(QStringLiteral("stackTrace: ") + QString::fromLatin1(typeid(e).name()));
            // A change of user ends the run for the engine's reset; nothing failed.
            if (!dynamic_cast<const SyncStateError*>(&e)) faults_.push_back(backendFaultOf(std::current_exception()));
        }
    }
    if (bulkWrites) {
        try {
            QCoro::Task<void> end = endBulkWrites(db(), *bulkWrites);
            co_await std::move(end);
        } catch (const std::exception& e) {
            syncLog(QStringLiteral("could not restore the connection after the pull: ") + errorText(e));
        }
    }
    isPulling_ = false;
    if (storeFailure) std::rethrow_exception(storeFailure);
}

}  // namespace qw
