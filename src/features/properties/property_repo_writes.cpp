// The writes of the property repository: create, the update with its cascades into the
// jobs that copy the property's name and unit names, history entries, the guarded delete,
// and the property's files in storage.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/user_rows.h"
#include "data/sync_dao.h"
#include "features/properties/property_repo.h"
#include "features/records/record_writes.h"
#include "features/sync/apply_conflict_changes.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/file_upload_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <stdexcept>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[PropertyRepo] ");
const QString kBucket = QStringLiteral("property-files");

// Goes through propertyInfoText as changedInfo does, so a delete and a rename write the jobs' copy
// of the property's name and address in the same form.
QString infoTextOf(const Property& p) { return propertyInfoText(p.name, p.address); }

// The change's text under `key` when it holds one that is not null.
std::optional<QString> changedText(const Json& changes, const char* key) {
    // A missing key and a null count alike: for {"name": null} changedInfo falls back to the
    // stored name instead of blanking it. Rows that are not objects, which jobStampsFromRows may
    // pass in, give none as well.
    if (!changes.is_object() || !changes.contains(key) || changes[key].is_null()) return std::nullopt;
    return textFormOf(changes[key]);
}

// One column and the stamp, nothing else, so a cascade cannot overwrite other fields of a job. The
// direct backend calls and the queued job updates of a property update share this shape.
Json jobsPatch(const char* column, const QString& value, const QString& stamp) {
    Json patch = Json::object();
    patch[column] = value.toStdString();
    patch["updated_at"] = stamp.toStdString();
    return patch;
}

// Runs wholly inside the caller's transaction: a property is never marked deleted without its
// DELETE in the queue. Apart from `tx` the parameters are taken by value, because the coroutine
// frame must own them across each co_await.
QCoro::Task<void> deleteAndQueue(Transaction& tx, QString id, QString userId, QString time, Json payload, QString info,
                                 std::vector<QString> jobIds) {
    QCoro::Task<int> mark = PropertiesDao(tx.database(), &tx).softDelete(id, userId, time);
    co_await std::move(mark);
    QCoro::Task<void> queued =
        OfflineQueue::enqueueIn(tx, QStringLiteral("DELETE"), payload, id, QStringLiteral("properties"), userId);
    co_await std::move(queued);
    // `jobIds` is empty when the property has no info text, so no job gets an empty property_info
    // queued.
    for (const QString& jobId : jobIds) {
        Json change = Json::object();
        change["property_info"] = info.toStdString();
        change["updated_at"] = time.toStdString();
        QCoro::Task<void> job =
            OfflineQueue::enqueueIn(tx, QStringLiteral("UPDATE"), change, jobId, QStringLiteral("jobs"), userId);
        co_await std::move(job);
    }
}

// An update made offline: the property's row, the jobs' copies of its name and unit names,
// and the queued updates of all of them.
struct OfflineRename {
    // Built with the synced mark false, since the backend has not seen the change yet.
    PropertiesTableCompanion row;
    QString propertyId;
    Json queued;  // the property's own queued update
    QString userId;
    // False leaves the jobs out of the write; the property's own row and queued update are still
    // stored.
    bool signedIn = false;
    // Set only when the name or the address changed; none means no job's property_info is touched.
    std::optional<QString> info;
    // Old unit name first, new one second.
    std::vector<std::pair<QString, QString>> renames;
    // One time for the jobs' local rows and for their queued updates, so both sides of the cascade
    // carry the same updated_at.
    QString stamp;
};

// A value the change carries is trimmed, a stored one is kept as it is: a stored name with
// spaces around it counts as changed whenever the change names it, and a change naming
// neither (photos only) leaves the jobs alone.
std::optional<QString> changedInfo(const PropertiesTableData& stored, const Json& changes) {
    // Stored "Villa" with a change of " Villa " trims to the same name and gives none; stored
    // "Villa " with a change of "Villa " trims to "Villa", differs, and gives a new text. When
    // only one of the two fields changes, the other comes from the stored row, so the text is
    // complete either way.
    const std::optional<QString> changedName = changedText(changes, "name");
    const std::optional<QString> changedAddress = changedText(changes, "address");
    const QString newName = changedName ? changedName->trimmed() : stored.name;
    const QString newAddress = changedAddress ? changedAddress->trimmed() : stored.address;
    if (newName == stored.name && newAddress == stored.address) return std::nullopt;
    return propertyInfoText(newName, newAddress);
}

std::vector<std::pair<QString, QString>> changedUnits(const PropertiesTableData& stored, const Json& changes) {
    // Without this, a change that leaves the units out would be compared as if it had listed them,
    // and renames could be read from it.
    if (!changes.contains("units")) return {};
    return unitRenames(parseUnitNames(Json(stored.units.toStdString())), parseUnitNames(changes["units"]));
}

// Works everything out from the row as it was before the write; once the upsert has run, the old
// name and unit names are no longer in the table. `changes` builds the local row, while `queued`
// is the same change with the conflict baseline and the dropped files added, which belong in the
// queue only.
OfflineRename offlineRename(const PropertiesTableData& stored, const Json& changes, Json queued, QString userId,
                            bool signedIn, QString stamp) {
    OfflineRename r;
    r.row = PropertiesTableCompanion::fromRowWithChanges(stored, changes, false);
    r.propertyId = stored.id;
    r.queued = std::move(queued);
    r.userId = std::move(userId);
    r.signedIn = signedIn;
    r.info = changedInfo(stored, changes);
    r.renames = changedUnits(stored, changes);
    r.stamp = std::move(stamp);
    return r;
}

// The ids of the live jobs of the property, then of each new unit name, read as the cascades
// read their rows (the same statements, so the same order).
struct CascadeIds {
    // Stays empty when the update has no new info text.
    std::vector<QString> info;
    // Parallel to OfflineRename::renames: entry i holds the jobs of rename i, and is there even
    // when no job matched, because foldedJobChanges indexes it by the rename's position.
    std::vector<std::vector<QString>> units;
};

// Must run after the local renames in the same transaction, since the unit query looks for the new
// names. It reads ids only, as the patches are the same for each job of a list.
CascadeIds readCascadeIds(SqlConnection& c, const OfflineRename& r) {
    auto ids = [&c](const QString& sql, const SqlParams& params) {
        std::vector<QString> out;
        int column = -1;
        c.forEachRow(sql, params, [&](const SqlCursor& row) {
            // Looked up on the first row and reused for the rest of the statement; each call of
            // `ids` starts again at -1, because the other statement has its own columns.
            if (column < 0) column = row.columnIndex(u"id");
            QString id;
            row.readText(column, id);
            out.push_back(std::move(id));
        });
        return out;
    };
    CascadeIds found;
    // The user id is bound first: liveRowsSql places its own user condition ahead of the property
    // condition given here.
    if (r.info)
        found.info = ids(detail::liveRowsSql<JobsTable>(QStringLiteral("property_id = ?")), {r.userId, r.propertyId});
    for (const auto& rename : r.renames)
        found.units.push_back(
            ids(QStringLiteral("SELECT * FROM jobs WHERE user_id = ? AND property_id = ? AND unit = ? "
                               "AND deleted_at IS NULL"),
                {r.userId, r.propertyId, rename.second}));
    return found;
}

// The jobs' queued changes, in the order the two cascades make them; a job the unit cascade
// finds again gets one change carrying both, the later merged into the earlier as the queue
// merges a waiting update (SyncDao::mergeUpdatePayloads), so it is stored once, not stored
// and then merged. The merged payload is made once per sequence of patches, not per job.
std::vector<QueuedChange> foldedJobChanges(const OfflineRename& r, const CascadeIds& ids) {
    // `patches` and `lists` grow together, so one index p names both a patch and the jobs it
    // applies to. With an info patch, rename i is patch i + 1; without one it is patch i.
    std::vector<Json> patches;  // 0: the info patch (when any), then one per rename
    std::vector<const std::vector<QString>*> lists;
    if (r.info) {
        patches.push_back(jobsPatch("property_info", *r.info, r.stamp));
        lists.push_back(&ids.info);
    }
    for (size_t i = 0; i < r.renames.size(); ++i) {
        patches.push_back(jobsPatch("unit", r.renames[i].second, r.stamp));
        lists.push_back(&ids.units[i]);
    }
    // Kept beside the hash because a QHash has no defined iteration order, and the queue should
    // receive the jobs in the order the cascades found them.
    std::vector<QString> order;           // each job once, where its first change stands
    QHash<QString, QList<int>> sequence;  // the patches of each job, in queue order
    // Example: a new info text and the renames A to B and C to D, with jobs j1 in B, j2 in D and
    // j3 in neither. The lists are {j1, j2, j3}, {j1} and {j2}, so the sequences become j1: 0,1,
    // j2: 0,2 and j3: 0, and `order` is j1, j2, j3.
    for (int p = 0; p < int(lists.size()); ++p)
        for (const QString& id : *lists[size_t(p)]) {
            auto it = sequence.find(id);
            if (it == sequence.end()) {
                order.push_back(id);
                sequence.insert(id, {p});
            } else {
                it->push_back(p);
            }
        }
    QHash<QString, Json> merged;  // by the sequence written as text
    std::vector<QueuedChange> out;
    out.reserve(order.size());
    for (const QString& id : order) {
        // Each id in `order` was put into `sequence` in the same step, so this look-up finds an
        // entry and adds none.
        const QList<int>& seq = sequence[id];
        // A job touched by a single patch takes it as it is, without the trip through text and
        // back that merging needs.
        if (seq.size() == 1) {
            out.push_back({QStringLiteral("UPDATE"), patches[size_t(seq.front())], id, QStringLiteral("jobs")});
            continue;
        }
        QString key;
        // The comma keeps sequences apart: 1,12 and 11,2 would both read "112" without it, and one
        // job would get the other's merged payload.
        for (const int p : seq) key += QString::number(p) + QLatin1Char(',');
        auto it = merged.find(key);
        if (it == merged.end()) {
            // Folds from the left, starting with the earliest patch, so a later patch is merged
            // into what came before it, as it would be if the changes were queued one by one. The
            // merge works on JSON text, hence the dump here and the parse after the loop.
            QString text = QString::fromStdString(patches[size_t(seq.front())].dump());
            for (qsizetype k = 1; k < seq.size(); ++k)
                text = SyncDao::mergeUpdatePayloads(text, QString::fromStdString(patches[size_t(seq[k])].dump()),
                                                    QStringLiteral("jobs"));
            it = merged.insert(key, Json::parse(text.toStdString()));
        }
        out.push_back({QStringLiteral("UPDATE"), *it, id, QStringLiteral("jobs")});
    }
    return out;
}

// All of an offline update as one write: a quit part-way leaves no job changed but unqueued.
QCoro::Task<void> writeOfflineRename(Transaction& tx, std::shared_ptr<const OfflineRename> r) {
    AppDatabase& db = tx.database();
    // The DAOs in this function are built with &tx, so their writes belong to the transaction and
    // are undone with it if a later step throws. The shared `r` is held by value and stays alive
    // across the awaits.
    QCoro::Task<void> local = PropertiesDao(db, &tx).upsert(r->row);
    co_await std::move(local);
    std::vector<QueuedChange> queued;
    // The property's own update is put ahead of those of its jobs.
    queued.push_back({QStringLiteral("UPDATE"), r->queued, r->propertyId, QStringLiteral("properties")});
    // Skips the jobs' tables altogether when neither the info text nor a unit name changed, for
    // example when only photos were edited.
    if (r->signedIn && (r->info || !r->renames.empty())) {
        JobsDao jobs(db, &tx);
        if (r->info) {
            QCoro::Task<int> stamped = jobs.stampPropertyInfo(r->userId, r->propertyId, *r->info, r->stamp);
            co_await std::move(stamped);
        }
        for (const auto& [from, to] : r->renames) {
            QCoro::Task<int> renamed = jobs.renameUnit(r->userId, r->propertyId, from, to, r->stamp);
            co_await std::move(renamed);
        }
        // Read after the renames: the unit cascade finds the jobs by their new unit name.
        QCoro::Task<CascadeIds> reading = tx.run([r](SqlConnection& c) { return readCascadeIds(c, *r); });
        const CascadeIds ids = co_await std::move(reading);
        for (QueuedChange& c : foldedJobChanges(*r, ids)) queued.push_back(std::move(c));
    }
    // Last step of the transaction: if queueing throws, the property's row and the jobs' stamps
    // and renames above are rolled back too.
    QCoro::Task<void> stored = OfflineQueue::enqueueAllIn(tx, std::move(queued), r->userId);
    co_await std::move(stored);
}

}  // namespace

// The road calls updateProperty with its defaults: no form row, so the conflict check has only the
// stored row to go by, and no dropped files. `changes` is passed on by reference and must outlive
// the returned task.
void PropertyRepo::registerConflictUpdate(PropertyRepo repo) {
    setConflictUpdateOf(
        QStringLiteral("properties"), std::move(repo),
        [](const PropertyRepo& r, const QString& id, Json& changes) { return r.updateProperty(id, changes); });
}

void jobStampsFromRows(const Json& rows, QMap<QString, QString>& stamps) {
    // Anything but an array leaves `stamps` as it was; updateProperty passes the same map for
    // several answers in turn.
    if (!rows.is_array()) return;
    for (const Json& r : rows) {
        const std::optional<QString> id = changedText(r, "id");
        if (!id || id->isEmpty() || !r["updated_at"].is_string()) continue;
        // Read as a time and written out again, so the stored stamp has the app's own text form
        // however the backend spells it.
        const std::optional<Instant> at = parseUtcDateTime(QString::fromStdString(r["updated_at"].get<std::string>()));
        if (!at) continue;
        // Replaces an earlier entry: a job answered by both the info cascade and a unit rename
        // keeps the stamp of the rename, which ran last.
        stamps.insert(*id, toUtcIso(*at));
    }
}

// Three ways out: offline, one transaction writes and queues everything; online, local writes come
// first and then the backend calls; and if those fail or the connection is gone, the same changes
// are queued. `changes` is a reference used across the awaits, so it must live until the task
// ends.
QCoro::Task<bool> PropertyRepo::updateProperty(QString id, Json& changes, std::optional<Json> formRow,
                                               QStringList droppedFiles) const {
    // The keys set below need an object; any other value is replaced in the caller's variable too.
    if (!changes.is_object()) changes = Json::object();
    // Taken once and used for the property, the jobs' local rows and what is sent for them.
    // writeBackJobStamps later compares with it to see whether a job is still as the cascade left
    // it, so a second nowUtcIso() here would break that match.
    const QString stamp = nowUtcIso();
    changes["updated_at"] = stamp.toStdString();
    const std::optional<QString> user = currentUserId();
    AppDatabase& db = database();
    // Only the signed-in user's row is read, so nobody signed in finds none.
    QCoro::Task<std::optional<PropertiesTableData>> read =
        db.dao<PropertiesDao>().findById(user.value_or(QString()), id);
    // The snapshot from before the update. The info text, the unit renames and both later upserts
    // are derived from it, so it must not be read again after the first write.
    const std::optional<PropertiesTableData> stored = co_await std::move(read);
    if (!stored) co_return false;

    const Json current = Property::fromRow(*stored).toJson();
    // Has to come before the local write, while the stored row still shows the old state. The
    // result is attached to queued payloads only; a direct backend call sends `changes` without
    // it.
    const std::optional<Json> base =
        prepareConflictUpdate(QStringLiteral("properties"), formRow, current, stored->updatedAt, changes);
    if (!isOnline()) {
        // Shared and const, so the lambda and the coroutine it starts hold the same data without
        // copying the payload, and neither refers to this frame.
        const auto rename = std::make_shared<const OfflineRename>(
            offlineRename(*stored, changes, withDroppedFiles(attachConflictBaseline(changes, base), droppedFiles),
                          user.value_or(QString()), user.has_value(), stamp));
        QCoro::Task<void> written =
            db.transaction([rename](Transaction& tx) { return writeOfflineRename(tx, rename); });
        co_await std::move(written);
        co_return false;
    }
    // Stored as not synced before the backend is asked, so the edit is kept locally whatever
    // happens to the call.
    QCoro::Task<void> local =
        db.dao<PropertiesDao>().upsert(PropertiesTableCompanion::fromRowWithChanges(*stored, changes, false));
    co_await std::move(local);

    // The jobs' sync marks have to be read before the cascades below touch the rows; afterwards a
    // job with its own unsent edits could not be told from one that only took the new name.
    QSet<QString> syncedBefore;
    if (user) {
        try {
            QCoro::Task<std::vector<JobsTableData>> jobs = db.dao<JobsDao>().forProperty(*user, id);
            for (const JobsTableData& j : co_await std::move(jobs))
                if (j.isSynced) syncedBefore.insert(j.id);
        } catch (...) {
            // The set stays empty, so no job takes a backend stamp later; the update itself goes
            // on.
            debugLog(kTag + QStringLiteral("pre-cascade job read failed: ") + errorText(std::current_exception()));
        }
    }

    const std::optional<QString> info = changedInfo(*stored, changes);
    if (info) {
        if (user) {
            try {
                QCoro::Task<int> stamped = db.dao<JobsDao>().stampPropertyInfo(*user, id, *info, stamp);
                co_await std::move(stamped);
            } catch (...) {
                // A failure here does not stop the update: `info` is still sent to the backend or
                // handed to jobsCascade.
                debugLog(kTag + QStringLiteral("Local jobs propagation warning: ") +
                         errorText(std::current_exception()));
            }
        }
    }

    // Worked out from `stored`, because the table already holds the new unit names.
    const std::vector<std::pair<QString, QString>> renames = changedUnits(*stored, changes);
    if (!renames.empty() && user) {
        try {
            for (const auto& [from, to] : renames) {
                QCoro::Task<int> renamed = db.dao<JobsDao>().renameUnit(*user, id, from, to, stamp);
                co_await std::move(renamed);
            }
        } catch (...) {
            debugLog(kTag + QStringLiteral("Local unit propagation warning: ") + errorText(std::current_exception()));
        }
    }

    // Asked again because the connection may have gone during the awaits above; if so, control
    // falls through to the queue.
    if (isOnline()) {
        try {
            Json sent = changes;
            QCoro::Task<Json> remote = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("properties"), sent, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            // No row back: the backend does not hold the property (its insert still waits, or it
            // was deleted elsewhere); the queued update lets the sync engine settle it.
            if (!answer.is_array() || answer.empty())
                throw std::runtime_error("the backend has no row of this property");
            // A copy takes the backend's stamp while `changes` keeps the local one, since a
            // failure further down still queues `changes`.
            Json adopted = changes;
            if (const std::optional<QString> serverStamp = changedText(answer[0], "updated_at"))
                adopted["updated_at"] = serverStamp->toStdString();
            // Rebuilt from the old row and the full change, this time marked as synced.
            QCoro::Task<void> synced =
                db.dao<PropertiesDao>().upsert(PropertiesTableCompanion::fromRowWithChanges(*stored, adopted, true));
            co_await std::move(synced);

            QMap<QString, QString> stamps;
            if (info) {
                // Asks for id and updated_at back, which is what jobStampsFromRows needs to bring
                // the local rows to the backend's stamps.
                QCoro::Task<Json> jobs = supabaseCall<Json>(
                    backendcall::updateWhere(client(), QStringLiteral("jobs"), jobsPatch("property_info", *info, stamp),
                                             {{QStringLiteral("property_id"), id}}, QStringLiteral("id, updated_at")));
                jobStampsFromRows(co_await std::move(jobs), stamps);
            }
            // Filters by the old name, as the backend's jobs still carry it; the local look-ups in
            // unitCascade use the new name because the local rename has already run.
            for (const auto& [from, to] : renames) {
                QCoro::Task<Json> jobs = supabaseCall<Json>(
                    backendcall::updateWhere(client(), QStringLiteral("jobs"), jobsPatch("unit", to, stamp),
                                             {{QStringLiteral("property_id"), id}, {QStringLiteral("unit"), from}},
                                             QStringLiteral("id, updated_at")));
                jobStampsFromRows(co_await std::move(jobs), stamps);
            }
            // Waits until all cascades have answered, so that a job changed by several of them is
            // confirmed once, with its last stamp.
            QCoro::Task<void> writeBack = writeBackJobStamps(stamps, syncedBefore, stamp);
            co_await std::move(writeBack);
            // Reached only when the property and all cascades went through; otherwise the queued
            // update carries these URLs. deleteStorageFile does not throw, so a failed removal
            // cannot send a finished update to the queue.
            for (const QString& url : droppedFiles) {
                QCoro::Task<void> removed = deleteStorageFile(url);
                co_await std::move(removed);
            }
            co_return true;
        } catch (...) {
            // Also reached when the backend took the property but a job cascade failed: the whole
            // update, jobs included, is then queued.
            debugLog(kTag + QStringLiteral("Remote update failed, enqueuing: ") + errorText(std::current_exception()));
        }
    }

    // The property's update and its jobs' go in as one write: all queued or none.
    std::vector<QueuedChange> queued;
    queued.push_back({QStringLiteral("UPDATE"), withDroppedFiles(attachConflictBaseline(changes, base), droppedFiles),
                      id, QStringLiteral("properties")});
    if (info) {
        // A job found here and by unitCascade stands in `queued` twice, info first and unit
        // second; folding the two is left to the queue, unlike on the offline path.
        QCoro::Task<std::vector<QueuedChange>> cascade = jobsCascade(id, *info, stamp);
        for (QueuedChange& c : co_await std::move(cascade)) queued.push_back(std::move(c));
    }
    // Needs no check of its own, since unitCascade gives nothing for an empty list of renames.
    QCoro::Task<std::vector<QueuedChange>> units = unitCascade(id, renames, stamp);
    for (QueuedChange& c : co_await std::move(units)) queued.push_back(std::move(c));
    QCoro::Task<void> queuedAll = offlineQueue().enqueueAll(std::move(queued), user.value_or(QString()));
    co_await std::move(queuedAll);
    co_return false;
}

QCoro::Task<void> PropertyRepo::writeBackJobStamps(QMap<QString, QString> stamps, QSet<QString> syncedBefore,
                                                   QString stamp) const {
    JobsDao& jobs = database().dao<JobsDao>();
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it) {
        // A job that was unsynced before the cascade has edits of its own to send; confirming it
        // would pass those off as already sent.
        if (!syncedBefore.contains(it.key())) continue;
        // Caught per job, so one failure does not stop the rest and does not reach
        // updateProperty's catch, which would queue an update the backend has already taken.
        try {
            QCoro::Task<int> confirmed = jobs.confirmCascadeStamp(it.key(), it.value(), stamp);
            co_await std::move(confirmed);
        } catch (...) {
            debugLog(kTag + QStringLiteral("job stamp writeback failed ") + it.key() + QStringLiteral(": ") +
                     errorText(std::current_exception()));
        }
    }
}

QCoro::Task<std::vector<QueuedChange>> PropertyRepo::jobsCascade(QString propertyId, QString info,
                                                                 QString stamp) const {
    const std::optional<QString> user = currentUserId();
    std::vector<QueuedChange> out;
    if (!user) co_return out;
    try {
        QCoro::Task<std::vector<JobsTableData>> read = database().dao<JobsDao>().forProperty(*user, propertyId);
        const std::vector<JobsTableData> jobs = co_await std::move(read);
        // One patch serves all the jobs, since they copy the same text and stamp.
        const Json patch = jobsPatch("property_info", info, stamp);
        out.reserve(jobs.size());
        for (const JobsTableData& job : jobs)
            out.push_back({QStringLiteral("UPDATE"), patch, job.id, QStringLiteral("jobs")});
    } catch (...) {
        // Logged and not thrown, so the property's own update is still queued by the caller.
        debugLog(kTag + QStringLiteral("jobs-cascade enqueue failed: ") + errorText(std::current_exception()));
    }
    co_return out;
}

// Finds jobs by the new name, so it must follow the local rename. A job that already had that name
// before is included as well and is sent the value it holds.
QCoro::Task<std::vector<QueuedChange>>
PropertyRepo::unitCascade(QString propertyId, std::vector<std::pair<QString, QString>> renames, QString stamp) const {
    const std::optional<QString> user = currentUserId();
    std::vector<QueuedChange> out;
    if (!user || renames.empty()) co_return out;
    try {
        for (const auto& rename : renames) {
            // The local rename has already written the new name.
            QCoro::Task<std::vector<JobsTableData>> read =
                database().dao<JobsDao>().forPropertyUnit(*user, propertyId, rename.second);
            const std::vector<JobsTableData> jobs = co_await std::move(read);
            const Json patch = jobsPatch("unit", rename.second, stamp);
            for (const JobsTableData& job : jobs)
                out.push_back({QStringLiteral("UPDATE"), patch, job.id, QStringLiteral("jobs")});
        }
    } catch (...) {
        // What earlier renames had already added is still returned; the failed rename and those
        // after it are missing from the list.
        debugLog(kTag + QStringLiteral("unit-cascade enqueue failed: ") + errorText(std::current_exception()));
    }
    co_return out;
}

// The object's path is the user id, a slash and the file name: user "u1" and "a.jpg" give
// "u1/a.jpg". Without a property id an empty one is passed on, and fixUploadQueueParentId can fill
// it in once the property is stored.
QCoro::Task<QString> PropertyRepo::uploadFile(QString fileName, QByteArray bytes, QString contentType,
                                              std::optional<QString> propertyId, QString column) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    QCoro::Task<QString> stored =
        FileUploadService::instance().upload(kBucket, bytes, contentType, column, propertyId.value_or(QString()),
                                             QStringLiteral("properties"), *user + QLatin1Char('/') + fileName);
    co_return co_await std::move(stored);
}

QCoro::Task<void> PropertyRepo::deleteStorageFile(QString url) const {
    QCoro::Task<void> removed = removeOwnedStorageObject(
        kBucket, std::move(url), kTag + QStringLiteral("storage delete refused, not an object of this user: "),
        QStringLiteral("PropertyRepo storage delete error: "));
    co_await std::move(removed);
}

// The second half of an upload made while a new property was still being edited: `localPath` is
// what uploadFile gave back for the waiting file.
QCoro::Task<void> PropertyRepo::fixUploadQueueParentId(QString localPath, QString propertyId) const {
    QCoro::Task<void> link = linkQueuedUpload(std::move(localPath), std::move(propertyId),
                                              kTag + QStringLiteral("fixUploadQueueParentId error: "));
    co_await std::move(link);
}

// Not a coroutine itself: it hands back the helper's task, so the user is read at the call and not
// at the await. `map` is filled through the reference and must live until the task has finished.
QCoro::Task<QString> PropertyRepo::insertProperty(Json& map) const {
    return insertNewRecord<PropertiesTableCompanion>(
        client(), *this, database().dao<PropertiesDao>(), QStringLiteral("properties"), currentUserId(), map,
        QStringLiteral("[PropertyRepo] Remote insert failed, enqueuing: "));
}

// Gets the database and the sync engine where insertProperty gets a DAO, as the batch needs one
// transaction over all rows and a single push after it.
QCoro::Task<std::vector<QString>> PropertyRepo::insertProperties(std::vector<Json> maps) const {
    QCoro::Task<std::vector<QString>> insert = insertNewRecords<PropertiesTableCompanion, PropertiesDao>(
        client(), syncEngine(), database(), QStringLiteral("properties"), currentUserId(), std::move(maps));
    co_return co_await std::move(insert);
}

// The table and parent column named here are the ones deleteProperty puts into its payload, so the
// two must be changed together.
QCoro::Task<void> PropertyRepo::addHistory(QString propertyId, QString type, std::optional<QString> note,
                                           Json details) const {
    return addHistoryEntry<PropertyHistoryTableCompanion>(
        client(), *this, database().dao<PropertyHistoryDao>(), QStringLiteral("property_history"), "property_id",
        std::move(propertyId), currentUserId(), std::move(type), std::move(note), std::move(details),
        QStringLiteral("[PropertyRepo] Remote history insert failed, enqueuing: "));
}

QCoro::Task<void> PropertyRepo::deleteProperty(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString userId = *user;
    const QString propertyId = id;  // captured below: lambdas must not capture coroutine parameters
    AppDatabase& db = database();
    // Read once and used twice: for the count of busy jobs and for the ids whose property_info is
    // queued.
    QCoro::Task<std::vector<JobsTableData>> readJobs = db.dao<JobsDao>().forProperty(userId, id);
    const std::vector<JobsTableData> jobs = co_await std::move(readJobs);
    // Thrown before anything is written, so a refused delete leaves the property and its jobs
    // untouched.
    if (const int busy = activeOrPendingJobCount(jobs); busy > 0) throw PropertyHasJobsException(busy);

    // Has to precede the soft delete, after which getProperty gives none and the name and file
    // URLs could no longer be read.
    QCoro::Task<std::optional<Property>> readProperty = getProperty(id);
    const std::optional<Property> property = co_await std::move(readProperty);
    // Empty when the property is not found; then neither the local stamping nor the queued job
    // updates take place.
    const QString info = property ? infoTextOf(*property) : QString();
    if (!info.isEmpty()) {
        // The remaining jobs keep naming the property once it is gone.
        QCoro::Task<int> stamp = db.dao<JobsDao>().stampPropertyInfo(userId, id, info, nowUtcIso());
        co_await std::move(stamp);
    }
    // Photos and PDFs go into one list, which travels with the queued DELETE; it stays an empty
    // array when the property is not found.
    Json urls = Json::array();
    if (property) {
        for (const QString& u : property->images) urls.push_back(u.toStdString());
        for (const QString& u : property->pdfs) urls.push_back(u.toStdString());
    }
    const Json payload = deletePayload(urls, "property_history", "property_id");
    std::vector<QString> jobIds;
    if (!info.isEmpty())
        for (const JobsTableData& j : jobs) jobIds.push_back(j.id);
    // One time for the deletion mark and for updated_at in the queued job updates.
    const QString time = nowUtcIso();
    QCoro::Task<void> tx = db.transaction([propertyId, userId, time, payload, info, jobIds](Transaction& t) {
        return deleteAndQueue(t, propertyId, userId, time, payload, info, jobIds);
    });
    co_await std::move(tx);
    // Started but not awaited: the method returns once the transaction is stored, without waiting
    // for the network.
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("PropertyRepo"));
}

}  // namespace qw
