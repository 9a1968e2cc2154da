// The writes of the client repository: create, update with the name carried
// into jobs, vehicles and properties, the guarded delete, history entries,
// one client's figures and the queue operations they leave behind.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/job.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/queries/clients_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/user_rows.h"
#include "data/queries/vehicles_dao.h"
#include "features/clients/client_repo.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "features/sync/apply_conflict_changes.h"
#include "settings/settings_service.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QSet>
#include <QUuid>
#include <stdexcept>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[ClientRepo] ");

// Absent key, null value and a map that is no object all give nullopt. An empty string does not:
// it comes back as a present, empty text, so callers that treat "" as no name have to test isEmpty
// themselves.
std::optional<QString> textAt(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return std::nullopt;
    return textFormOf(map[key]);
}

// Gives the log text up to the error: "insert" becomes "[ClientRepo] Remote insert failed (or
// timed out), enqueuing: ".
QString failedThenQueued(const QString& what) {
    return kTag + QStringLiteral("Remote %1 failed (or timed out), enqueuing: ").arg(what);
}

// The extra payload queued with a client's DELETE: it names the table and the column whose rows
// belong to the client. The client's id is not in it; deleteClient passes that separately.
Json historyCleanupPayload() {
    Json cleanup = Json::object();
    cleanup["table"] = "client_history";
    cleanup["column"] = "client_id";
    Json payload = Json::object();
    payload["history_cleanup"] = cleanup;
    return payload;
}

// Every DAO here is built on the same transaction, so the client row and the copies of its name
// commit or roll back together. Both the offline path and writeRowAndCarriedName run through it.
// Only the jobs are given the stamp; vehicles and properties get the name alone, which is why
// writeBackNameStamps later fetches their stamps.
QCoro::Task<void> writeRenamed(Transaction& tx, ClientsTableCompanion row, QString userId, QString clientId,
                               std::optional<QString> name, QString stamp) {
    AppDatabase& db = tx.database();
    QCoro::Task<void> write = ClientsDao(db, &tx).upsert(std::move(row));
    co_await std::move(write);
    // An empty name may be stored on the client itself but is not spread to the other rows.
    if (!name || name->isEmpty() || userId.isEmpty()) co_return;
    QCoro::Task<int> jobs = JobsDao(db, &tx).setClientName(userId, clientId, *name, stamp);
    co_await std::move(jobs);
    QCoro::Task<int> vehicles = VehiclesDao(db, &tx).setClientName(userId, clientId, *name);
    co_await std::move(vehicles);
    QCoro::Task<int> properties = PropertiesDao(db, &tx).setClientName(userId, clientId, *name);
    co_await std::move(properties);
}

// Entry and id belong together by index, so both vectors must have the same length. Row and queued
// INSERT are written pairwise in one transaction: a failure at the third entry also undoes the
// first two.
QCoro::Task<void> storeNewHistoryRows(Transaction& tx, std::vector<Json> entries, std::vector<QString> ids,
                                      QString userId) {
    ClientHistoryDao dao(tx.database(), &tx);
    for (size_t i = 0; i < entries.size(); ++i) {
        QCoro::Task<void> row = dao.upsert(ClientHistoryTableCompanion::fromMap(entries[i], false));
        co_await std::move(row);
        QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("INSERT"), entries[i], ids[i],
                                                           QStringLiteral("client_history"), userId);
        co_await std::move(queued);
    }
}

// id -> updated_at of the synced rows that have one.
template <class Row> QHash<QString, QString> syncedStamps(const std::vector<Row>& rows) {
    // Rows with unsent local edits are left out on purpose: writeBackNameStamps touches only ids
    // found in this map, so such a row keeps its own stamp. Of a synced row with a stamp, a synced
    // one without and an unsynced one, only the first is entered.
    QHash<QString, QString> stamps;
    for (const Row& r : rows)
        if (r.isSynced && r.updatedAt) stamps.insert(r.id, *r.updatedAt);
    return stamps;
}

// One jobs UPDATE per live job of the client: the carried name and the client's stamp, queued
// as one write (all or none).
QCoro::Task<void> queueJobRenames(AppDatabase& db, OfflineQueue& queue, QString userId, QString clientId, QString name,
                                  QString stamp) {
    // Used after an online attempt failed, when the new name already stands on the local jobs.
    // Three jobs give three UPDATEs with the same payload, each under its own job id.
    QCoro::Task<std::vector<JobsTableData>> read = db.dao<JobsDao>().forClient(userId, clientId);
    const std::vector<JobsTableData> jobs = co_await std::move(read);
    Json payload = Json::object();
    payload["client_name"] = name.toStdString();
    payload["updated_at"] = stamp.toStdString();
    std::vector<QueuedChange> changes;
    changes.reserve(jobs.size());
    for (const JobsTableData& job : jobs)
        changes.push_back({QStringLiteral("UPDATE"), payload, job.id, QStringLiteral("jobs")});
    QCoro::Task<void> queued = queue.enqueueAll(std::move(changes), userId);
    co_await std::move(queued);
}

// An update made offline as one write: the client's row and the rows carrying its name, its
// queued update and, when the change names it, one queued rename per live job. A quit
// part-way leaves nothing changed but unqueued.
struct OfflineUpdate {
    // The full row to store, already merged from the stored one and the changes.
    ClientsTableCompanion row;
    QString userId;
    QString clientId;
    std::optional<QString> name;
    // When true, name must hold a value: writeOfflineUpdate dereferences it without a further
    // test.
    bool carriesName = false;
    QString stamp;
    // The changes with the conflict baseline attached, not the bare changes map.
    Json queued;
};

// The shared pointer is taken by value, so the coroutine keeps the values alive across each
// suspension. The client's own UPDATE is queued before the job renames, and all of it hangs on the
// one transaction.
QCoro::Task<void> writeOfflineUpdate(Transaction& tx, std::shared_ptr<const OfflineUpdate> u) {
    QCoro::Task<void> local = writeRenamed(tx, u->row, u->userId, u->clientId, u->name, u->stamp);
    co_await std::move(local);
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(tx, QStringLiteral("UPDATE"), u->queued, u->clientId,
                                                       QStringLiteral("clients"), u->userId);
    co_await std::move(queued);
    if (!u->carriesName) co_return;
    // Only the ids, read by the statement the jobs' own read uses (the same order).
    QCoro::Task<std::vector<QString>> reading = tx.run([u](SqlConnection& c) {
        std::vector<QString> ids;
        // The column index is looked up at the first row and reused for the rest; -1 means not
        // looked up yet.
        int column = -1;
        c.forEachRow(detail::liveRowsSql<JobsTable>(QStringLiteral("client_id = ?")), {u->userId, u->clientId},
                     [&](const SqlCursor& row) {
                         if (column < 0) column = row.columnIndex(u"id");
                         QString id;
                         row.readText(column, id);
                         ids.push_back(std::move(id));
                     });
        return ids;
    });
    const std::vector<QString> jobIds = co_await std::move(reading);
    // Name and stamp equal those writeRenamed has just put on the local jobs, so the queued change
    // and the local rows agree.
    Json payload = Json::object();
    payload["client_name"] = u->name->toStdString();
    payload["updated_at"] = u->stamp.toStdString();
    std::vector<QueuedChange> changes;
    changes.reserve(jobIds.size());
    for (const QString& id : jobIds) changes.push_back({QStringLiteral("UPDATE"), payload, id, QStringLiteral("jobs")});
    QCoro::Task<void> renames = OfflineQueue::enqueueAllIn(tx, std::move(changes), u->userId);
    co_await std::move(renames);
}

}  // namespace

// The base class is initialised before the members, so the message is built while code and detail
// still hold their text; only then are they moved. A client with three jobs gives
// "ClientDeleteBlocked(client_has_active_jobs, 3)".
ClientDeleteBlocked::ClientDeleteBlocked(QString code, QString detail)
    : AppException(QStringLiteral("ClientDeleteBlocked(") + code + QStringLiteral(", ") + detail + QLatin1Char(')')),
      code_(std::move(code)),
      detail_(std::move(detail)) {}

// The values move into the closure, which then owns them for the transaction. The closure is not
// mutable, so it hands copies to writeRenamed and its own values stay intact.
QCoro::Task<void> ClientRepo::writeRowAndCarriedName(AppDatabase& db, ClientsTableCompanion row, QString userId,
                                                     QString clientId, std::optional<QString> name, QString stamp) {
    return db.transaction(
        [row = std::move(row), userId = std::move(userId), clientId = std::move(clientId), name = std::move(name),
         stamp = std::move(stamp)](Transaction& tx) { return writeRenamed(tx, row, userId, clientId, name, stamp); });
}

// The registration owns its copy of the repository. The update is called without a form baseline,
// so prepareConflictUpdate gets none and has only the stored row to work from.
void ClientRepo::registerConflictUpdate(ClientRepo repo) {
    setConflictUpdateOf(
        QStringLiteral("clients"), std::move(repo),
        [](const ClientRepo& r, const QString& id, Json& changes) { return r.updateClient(id, changes); });
}

QCoro::Task<void> ClientRepo::enqueue(QString operation, QString recordId, Json payload, bool wake) const {
    const QString user = currentUserId().value_or(QString());
    QCoro::Task<void> queued =
        offlineQueue().enqueue(operation, std::move(payload), recordId, QStringLiteral("clients"), user, wake);
    co_await std::move(queued);
}

QCoro::Task<std::optional<Client>> ClientRepo::getClient(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    // Owner and id are both part of the look-up, so the id of another user's client gives none.
    QCoro::Task<std::optional<ClientsTableData>> read = database().dao<ClientsDao>().getById(*user, id);
    const std::optional<ClientsTableData> row = co_await std::move(read);
    if (!row) co_return std::nullopt;
    co_return Client::fromRow(*row);
}

// Rows keep the order byIds returns them in, and an id without a live client has no entry. Match
// results by id, not by position.
QCoro::Task<std::vector<Client>> ClientRepo::clientsByIds(QStringList ids) const {
    const std::optional<QString> user = currentUserId();
    if (!user || ids.isEmpty()) co_return {};
    QCoro::Task<std::vector<ClientsTableData>> read = database().dao<ClientsDao>().byIds(*user, std::move(ids));
    const std::vector<ClientsTableData> rows = co_await std::move(read);
    std::vector<Client> out;
    out.reserve(rows.size());
    for (const ClientsTableData& row : rows) out.push_back(Client::fromRow(row));
    co_return out;
}

// The map belongs to the caller and is changed in place; anything that is no object is replaced by
// an empty one first, as stamping needs keys to write to. The flag true goes with a whole new
// record; updateClient passes false for a map of changed keys only.
QString ClientRepo::prepareNewClient(Json& map, const QString& userId) const {
    if (!map.is_object()) map = Json::object();
    normalizeClientPhones(map, true);
    return stampNewRecord(client(), userId, map);
}

QCoro::Task<std::vector<QString>> ClientRepo::insertClients(std::vector<Json> maps) const {
    // Works on the method's own copy of the maps, so unlike insertClient the caller's maps do not
    // gain any keys.
    for (Json& map : maps) {
        if (!map.is_object()) map = Json::object();
        normalizeClientPhones(map, true);
    }
    QCoro::Task<std::vector<QString>> insert = insertNewRecords<ClientsTableCompanion, ClientsDao>(
        client(), syncEngine(), database(), QStringLiteral("clients"), currentUserId(), std::move(maps));
    co_return co_await std::move(insert);
}

// All entries are built before the transaction opens, so it only has to write them. Ids are not
// deduplicated: a client id given twice gets two entries.
QCoro::Task<void> ClientRepo::addHistories(std::vector<QString> clientIds, QString type,
                                           std::optional<QString> note) const {
    const std::optional<QString> user = currentUserId();
    if (!user || clientIds.empty()) co_return;
    std::vector<Json> entries;
    std::vector<QString> ids;
    entries.reserve(clientIds.size());
    for (const QString& clientId : clientIds) {
        entries.push_back(historyEntryMap(client(), "client_id", clientId, *user, type, note, Json()));
        // Read back from the finished entry, so the queued INSERT names the same record as the
        // local row.
        ids.push_back(QString::fromStdString(entries.back()["id"].get<std::string>()));
    }
    const QString userId = *user;
    QCoro::Task<void> local = database().transaction([entries = std::move(entries), ids, userId](Transaction& tx) {
        return storeNewHistoryRows(tx, entries, ids, userId);
    });
    co_await std::move(local);
    // Started only after the commit, so the push finds the queued entries. It is not awaited: the
    // method returns without waiting for the backend.
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("ClientRepo"));
}

QCoro::Task<QString> ClientRepo::insertClient(Json& map) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString id = prepareNewClient(map, *user);

    ClientsDao& dao = database().dao<ClientsDao>();
    // Stored before any remote call, so the client survives a failed or slow backend. If this
    // write throws, nothing has been sent or queued.
    QCoro::Task<void> local = dao.upsert(ClientsTableCompanion::fromMap(map, false));
    co_await std::move(local);

    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<ClientsTableCompanion>(
        isOnline(), client(), dao, QStringLiteral("clients"), map, failedThenQueued(QStringLiteral("insert")));
    const bool sentNow = co_await std::move(sent);
    if (!sentNow) {
        // The queue gets the same stamped map as the local row, so a later send creates the record
        // under the id returned here.
        QCoro::Task<void> queued = enqueue(QStringLiteral("INSERT"), id, map);
        co_await std::move(queued);
    }
    co_return id;
}

// After the shared preparation there are three ways out. Offline, the row, its queued update and
// the job renames go into one transaction. Online and accepted, the local write is followed by the
// backend's stamp and the remote renames. Online with a failure, whatever had not been accepted
// goes to the queue.
QCoro::Task<bool> ClientRepo::updateClient(QString id, Json& changes, std::optional<Json> formBaseline) const {
    // Nobody signed in: the queued update would carry no owner and never be
    // sent, so nothing is written at all, as for insert and delete.
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) throw std::runtime_error("Not authenticated");
    const QString userId = *signedIn;
    const QString clientId = id;  // captured below: lambdas must not capture coroutine parameters
    if (!changes.is_object()) changes = Json::object();
    normalizeClientPhones(changes, false);
    // One stamp serves the client row, the local jobs and the queued changes, so they all agree on
    // the time of the update.
    const QString stamp = nowUtcIso();
    changes["updated_at"] = stamp.toStdString();

    AppDatabase& db = database();
    QCoro::Task<std::optional<ClientsTableData>> read = db.dao<ClientsDao>().getById(userId, id);
    const std::optional<ClientsTableData> stored = co_await std::move(read);
    if (!stored) co_return false;

    const Json storedMap = Client::fromRow(*stored).toMap();
    // Has to run before the row and the queued payload are built, because it also adds to changes.
    const std::optional<Json> base =
        prepareConflictUpdate(QStringLiteral("clients"), formBaseline, storedMap, stored->updatedAt, changes);

    // When online, the row is marked synced ahead of the backend's answer; if the backend does not
    // accept the change, the row is stored again as unsynced further down.
    const bool onlineBefore = isOnline();
    ClientsTableCompanion row = ClientsTableCompanion::fromRowWithChanges(*stored, changes, onlineBefore);
    const std::optional<QString> newName = textAt(changes, "name");
    const bool carriesName = newName && !newName->isEmpty();
    // Two different questions: with stored name "Old", a change to "New" makes both true; sending
    // "Old" again sets only carriesName, so the jobs are renamed but no vehicle or property stamps
    // are collected; "" makes both false.
    const bool nameChanged = carriesName && *newName != stored->name;

    QHash<QString, QString> vehicleStamps, propertyStamps;
    if (nameChanged) {
        // The stamps must be read before the rename, since they later prove that a row has not
        // changed in between. A failure here is only logged: the update goes on with the stamps
        // read so far, and rows without one are not adopted.
        try {
            QCoro::Task<std::vector<VehiclesTableData>> readVehicles = db.dao<VehiclesDao>().forClient(userId, id);
            const std::vector<VehiclesTableData> vehicles = co_await std::move(readVehicles);
            vehicleStamps = syncedStamps(vehicles);
            QCoro::Task<std::vector<PropertiesTableData>> readProperties =
                db.dao<PropertiesDao>().forClient(userId, id);
            const std::vector<PropertiesTableData> properties = co_await std::move(readProperties);
            propertyStamps = syncedStamps(properties);
        } catch (...) {
            debugLog(kTag + QStringLiteral("ad yayılımı damga okuması düştü: ") + errorText(std::current_exception()));
        }
    }

    // The baseline goes only into the queued copy; the direct call further down sends changes
    // without it.
    const Json queuedPayload = attachConflictBaseline(changes, base);
    if (!isOnline()) {
        const auto update = std::make_shared<const OfflineUpdate>(
            OfflineUpdate{row, userId, clientId, newName, carriesName, stamp, queuedPayload});
        QCoro::Task<void> written =
            db.transaction([update](Transaction& tx) { return writeOfflineUpdate(tx, update); });
        co_await std::move(written);
        co_return true;
    }
    // Committed before the network call, so readers see the change at once and not only after the
    // backend's answer.
    QCoro::Task<void> local = writeRowAndCarriedName(db, row, userId, clientId, newName, stamp);
    co_await std::move(local);

    // Several remote steps share one catch; this flag tells it whether the client's own update had
    // already gone through.
    bool clientAccepted = false;
    try {
        QCoro::Task<Json> remote = supabaseCall<Json>(
            backendcall::update(client(), QStringLiteral("clients"), changes, QStringLiteral("id"), id));
        const Json answer = co_await std::move(remote);
        // Set before the answer is read, so an error in any later step does not queue the client's
        // update a second time.
        clientAccepted = true;
        // The answer may be a list of rows or a single object. An empty list yields no stamp, and
        // the local one then stays.
        const Json returned = answer.is_array() && !answer.empty() ? answer[0] : answer;
        if (const std::optional<QString> serverStamp = textAt(returned, "updated_at")) {
            // The row is built again from the stored one with the backend's stamp in place of the
            // local one, so that the next update compares against the time the backend really
            // holds.
            Json adopted = changes;
            adopted["updated_at"] = serverStamp->toStdString();
            QCoro::Task<void> synced =
                db.dao<ClientsDao>().upsert(ClientsTableCompanion::fromRowWithChanges(*stored, adopted, true));
            co_await std::move(synced);
        }
        if (nameChanged) {
            // Cannot throw, so trouble with these stamps does not keep the jobs' rename from being
            // sent.
            QCoro::Task<void> stamps = writeBackNameStamps(id, *newName, vehicleStamps, propertyStamps);
            co_await std::move(stamps);
        }
        if (carriesName) {
            // One call covers all jobs of the client by client_id and sends no updated_at. The
            // queued form differs: one UPDATE per job, with the stamp.
            Json rename = Json::object();
            rename["client_name"] = newName->toStdString();
            QCoro::Task<Json> jobs = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("jobs"), rename, QStringLiteral("client_id"), id));
            co_await std::move(jobs);
        }
        co_return true;
    } catch (...) {
        debugLog(kTag + QStringLiteral("Remote update failed (or timed out), enqueuing: ") +
                 errorText(std::current_exception()));
    }

    if (!clientAccepted) {
        // Takes back the synced mark of the first local write before the change is queued.
        QCoro::Task<void> unsynced =
            db.dao<ClientsDao>().upsert(ClientsTableCompanion::fromRowWithChanges(*stored, changes, false));
        co_await std::move(unsynced);
        QCoro::Task<void> queued = enqueue(QStringLiteral("UPDATE"), id, queuedPayload);
        co_await std::move(queued);
    }
    // Only what the backend did not take is queued: with the client's change
    // accepted the row stays synced with its stamp; either way the jobs'
    // rename, never sent, still has to go up.
    if (!carriesName) co_return true;
    // The client's change is settled by now, so a failure to queue the renames is logged and the
    // answer stays true.
    try {
        QCoro::Task<void> renames = queueJobRenames(db, offlineQueue(), userId, clientId, *newName, stamp);
        co_await std::move(renames);
    } catch (...) {
        debugLog(kTag + QStringLiteral("jobs-cascade enqueue failed: ") + errorText(std::current_exception()));
    }
    co_return true;
}

// Asks the backend for the client's rows of each kind and adopts a stamp only where id, name and
// former stamp all fit. Say v1 was remembered with 10:00 and the backend reports the new name at
// 10:05: the local row takes 10:05 if it still holds 10:00, but stays as it is if an edit has
// moved it to 10:03.
QCoro::Task<void> ClientRepo::writeBackNameStamps(QString clientId, QString name, QHash<QString, QString> vehicleStamps,
                                                  QHash<QString, QString> propertyStamps) const {
    try {
        AppDatabase& db = database();
        const bool kinds[] = {true, false};  // vehicles, then properties
        for (const bool vehicles : kinds) {
            const QHash<QString, QString>& remembered = vehicles ? vehicleStamps : propertyStamps;
            // Nothing remembered means nothing to adopt, so the remote read is spared.
            if (remembered.isEmpty()) continue;
            const QString table = vehicles ? QStringLiteral("vehicles") : QStringLiteral("properties");
            QCoro::Task<Json> read = supabaseCall<Json>(
                backendcall::selectWhere(client(), table, QStringLiteral("id, updated_at, client_name"),
                                         QStringLiteral("client_id"), clientId, 0));
            const Json rows = co_await std::move(read);
            if (!rows.is_array()) continue;
            for (const Json& r : rows) {
                const std::optional<QString> rowId = textAt(r, "id");
                const std::optional<QString> serverStamp = textAt(r, "updated_at");
                if (!rowId || !remembered.contains(*rowId) || !serverStamp || serverStamp->isEmpty()) continue;
                // The new name on the backend's row shows that the rename has reached it; a row
                // with another name, or none, keeps its local stamp.
                if (textAt(r, "client_name") != name) continue;
                const QString before = remembered.value(*rowId);
                if (vehicles) {
                    QCoro::Task<int> adopt = db.dao<VehiclesDao>().adoptServerStamp(*rowId, name, *serverStamp, before);
                    co_await std::move(adopt);
                } else {
                    QCoro::Task<int> adopt =
                        db.dao<PropertiesDao>().adoptServerStamp(*rowId, name, *serverStamp, before);
                    co_await std::move(adopt);
                }
            }
        }
    } catch (...) {
        // One try spans both kinds, so a failure at the vehicles also skips the properties.
        debugLog(kTag + QStringLiteral("ad yayılımı damga geri yazımı düştü: ") + errorText(std::current_exception()));
    }
}

// The guards run in a fixed order and the first to fail decides the code: a client with both jobs
// and open documents is refused for its jobs. Neither guard writes anything, so a refusal leaves
// the data as it was.
QCoro::Task<void> ClientRepo::deleteClient(QString id) const {
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) throw std::runtime_error("Not authenticated");
    const QString userId = *signedIn;
    AppDatabase& db = database();

    QCoro::Task<std::vector<JobsTableData>> readJobs = db.dao<JobsDao>().forClient(userId, id);
    const std::vector<JobsTableData> jobs = co_await std::move(readJobs);
    if (!jobs.empty())
        throw ClientDeleteBlocked(QStringLiteral("client_has_active_jobs"), QString::number(jobs.size()));

    // Only these four count as settled; every other status, an unknown one included, blocks the
    // delete. Statuses are compared in upper case: "paid", "SENT" and "Refunded" leave one open
    // document.
    static const QSet<QString> settled = {QStringLiteral("PAID"), QStringLiteral("CANCELLED"),
                                          QStringLiteral("CONVERTED"), QStringLiteral("REFUNDED")};
    QCoro::Task<std::vector<InvoicesTableData>> readDocuments = db.dao<InvoicesDao>().forClient(userId, id);
    const std::vector<InvoicesTableData> documents = co_await std::move(readDocuments);
    qsizetype open = 0;
    for (const InvoicesTableData& d : documents)
        if (!settled.contains(d.status.toUpper())) ++open;
    if (open > 0) throw ClientDeleteBlocked(QStringLiteral("client_has_unpaid_invoices"), QString::number(open));

    QCoro::Task<void> deleted =
        deleteRecordAndPush<ClientsDao>(*this, db, &ClientsDao::softDelete, QStringLiteral("clients"), id, userId,
                                        historyCleanupPayload(), QStringLiteral("ClientRepo"));
    co_await std::move(deleted);
}

QCoro::Task<void> ClientRepo::addHistory(QString clientId, QString type, std::optional<QString> note,
                                         Json details) const {
    // The user is passed on as an optional, and the helper deals with nobody being signed in; this
    // method neither tests it nor throws for it.
    QCoro::Task<void> added = addHistoryEntry<ClientHistoryTableCompanion>(
        client(), *this, database().dao<ClientHistoryDao>(), QStringLiteral("client_history"), "client_id", clientId,
        currentUserId(), type, note, details, failedThenQueued(QStringLiteral("history insert")));
    co_await std::move(added);
}

QCoro::Task<ClientStats> ClientRepo::clientStats(QString clientId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return ClientStats{};
    try {
        AppDatabase& db = database();
        QCoro::Task<std::vector<JobsTableData>> readJobs = db.dao<JobsDao>().forClient(*user, clientId);
        const std::vector<JobsTableData> jobs = co_await std::move(readJobs);
        // An empty source may have been set, and calling an empty std::function throws, so the
        // default steps in. The local copy also keeps the function alive while its task is
        // awaited.
        const ClientRevenueSource source = revenue_ ? revenue_ : clientRevenueSource();
        // The source returns the revenue of all the user's clients; this client's figure is picked
        // out afterwards, and a client without an entry counts as 0.
        QCoro::Task<QHash<QString, double>> readRevenue = source(db, *user, settings().decimalPlaces());
        const QHash<QString, double> revenue = co_await std::move(readRevenue);
        ClientStats stats;
        stats.jobs = qint64(jobs.size());
        stats.revenue = revenue.value(clientId, 0.0);
        co_return stats;
    } catch (...) {
        debugLog(kTag + QStringLiteral("clientStats error: ") + errorText(std::current_exception()));
        // Callers cannot tell this zero from a client that really has no jobs and no revenue; only
        // the log shows the failure.
        co_return ClientStats{};
    }
}

}  // namespace qw
