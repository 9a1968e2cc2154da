// The writes of a stock item's own fields: create, update with stale-update
// detection, the soft delete with its photo and history, the photo removal,
// the duplicate look-up and the link of a queued photo upload to its item.
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "data/queries/inventory_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "features/sync/apply_conflict_changes.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/file_upload_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"

#include <QUrl>
#include <QUuid>
#include <stdexcept>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[InventoryRepo] ");
const QString kImageBucket = QStringLiteral("inventory-images");

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A JSON null counts as absent, so callers fall back to the stored value. The key is tested first
// because operator[] on a const Json must not be used with a missing key.
std::optional<QString> textAt(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return std::nullopt;
    return textFormOf(map[key]);
}

// An integer, or a text that reads as one; none otherwise.
std::optional<qint64> wholeNumberAt(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key)) return std::nullopt;
    const Json& v = map[key];
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        // Takes a float only if it has no fraction: 12.0 gives 12, while 12.5 gives no value
        // instead of being rounded.
        const double d = v.get<double>();
        if (d == double(qint64(d))) return qint64(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        bool ok = false;
        // Surrounding blanks are allowed, so " 12 " gives 12. "12.0" gives no value, because
        // toLongLong reads integer text only.
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

}  // namespace

// Gives the path inside the image bucket that a removal needs. An empty result makes deleteImage
// stop before it calls the backend.
std::optional<QString> inventoryImageObjectPath(const QString& url, const QString& userId) {
    return ownedStorageObjectPath(url, kImageBucket, userId);
}

// Lets a conflict resolution for the inventory table write through updateItem, with no form
// snapshot. changes travels by reference into the returned task, so the caller has to keep it
// alive until that task is done.
void InventoryRepo::registerConflictUpdate(InventoryRepo repo) {
    setConflictUpdateOf(
        QStringLiteral("inventory"), std::move(repo),
        [](const InventoryRepo& r, const QString& id, Json& changes) { return r.updateItem(id, changes); });
}

QCoro::Task<std::vector<InventoryItem>> InventoryRepo::listItems() const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::vector<InventoryItem>{};
    QCoro::Task<std::vector<InventoryTableData>> read = database().dao<InventoryDao>().fetchForUser(*user);
    const std::vector<InventoryTableData> rows = co_await std::move(read);
    std::vector<InventoryItem> items;
    items.reserve(rows.size());
    for (const InventoryTableData& r : rows) items.push_back(InventoryItem::fromRow(r));
    co_return items;
}

// The user is read once, when the stream is made, and captured by value; after a change of account
// a new stream is needed. Rows with deleted_at set are left out, so a soft delete makes an item
// disappear from the list. Without a user the stream carries one empty list.
ListStream<InventoryItem> InventoryRepo::watchAllItems() const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<InventoryItem>::just({});
    std::function<std::vector<InventoryTableData>(SqlConnection&)> reader = [userId = *user](SqlConnection& c) {
        return InventoryTable::query(
            c, QStringLiteral("SELECT * FROM inventory WHERE user_id = ? AND deleted_at IS NULL"), {userId});
    };
    return liveList<InventoryTableData>(database(), {QStringLiteral("inventory")}, std::move(reader),
                                        std::chrono::milliseconds(0))
        .map(&InventoryItem::fromRow);
}

// Stores the item locally first, then tries the backend, and queues the insert if that did not
// work. The returned id is valid in each of these cases, so callers can go on using the item while
// offline.
QCoro::Task<QString> InventoryRepo::insertItem(Json map) const {
    const std::optional<QString> user = currentUserId();
    // Thrown before anything is written, so a missing user leaves no half-made item behind.
    if (!user) throw std::runtime_error("Not authenticated");
    const QString id = newUuid();
    const QString now = nowUtcIso();
    if (!map.is_object()) map = Json::object();
    // Overwrites any id, owner or timestamps in the caller's map. The local row, the remote insert
    // and the queued entry are all built from this one map, so they carry the same id and name the
    // same item.
    map["id"] = id.toStdString();
    map["user_id"] = user->toStdString();
    map["user_email"] = currentUserEmailOf(client()).value_or(QStringLiteral("no_email")).toStdString();
    map["created_at"] = now.toStdString();
    map["updated_at"] = now.toStdString();

    InventoryDao& dao = database().dao<InventoryDao>();
    // false marks the row as not yet sent. It is written before the remote attempt, so the item is
    // kept even if that attempt never finishes.
    QCoro::Task<void> local = dao.upsert(InventoryTableCompanion::fromMap(map, false));
    co_await std::move(local);
    QCoro::Task<bool> sent =
        insertRemotelyAndMarkSent<InventoryTableCompanion>(isOnline(), client(), dao, QStringLiteral("inventory"), map,
                                                           kTag + QStringLiteral("Remote insert failed, enqueuing: "));
    const bool sentNow = co_await std::move(sent);
    // Queued only if the direct insert failed or was not made; queueing after a success would send
    // the same insert twice.
    if (!sentNow) {
        QCoro::Task<void> queued = enqueue(QStringLiteral("INSERT"), id, map);
        co_await std::move(queued);
    }
    co_return id;
}

// Looks for the name first and for the SKU only if no name matched, so a hit on the name decides
// which row is reported. excludeId leaves out one row, which keeps an item being edited from being
// found as its own duplicate. Without a user nothing is found.
QCoro::Task<std::optional<InventoryTableData>>
InventoryRepo::findDuplicate(std::optional<QString> excludeId, QString name, std::optional<QString> sku) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    InventoryDao& dao = database().dao<InventoryDao>();
    QCoro::Task<std::optional<InventoryTableData>> byName =
        dao.findBySearchName(*user, searchNameOf(name.trimmed()), excludeId);
    const std::optional<InventoryTableData> named = co_await std::move(byName);
    if (named) co_return named;
    // A blank SKU ends the search here, so items that have none are not taken for duplicates of
    // each other.
    if (!sku || sku->trimmed().isEmpty()) co_return std::nullopt;
    QCoro::Task<std::optional<InventoryTableData>> bySku = dao.findOne(*user, sku->trimmed(), excludeId);
    const std::optional<InventoryTableData> coded = co_await std::move(bySku);
    co_return coded;
}

// Writes the edit locally, tries to send it, queues it on failure and then checks for low stock.
// changes is an in-out argument: it receives the new updated_at, and it must stay alive until the
// task completes. Without a user or a local row the task ends without an exception and nothing is
// written, sent or queued.
QCoro::Task<void> InventoryRepo::updateItem(QString id, Json& changes, std::optional<Json> formSnapshot) const {
    if (!changes.is_object()) changes = Json::object();
    changes["updated_at"] = nowUtcIso().toStdString();
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    AppDatabase& db = database();
    QCoro::Task<std::optional<InventoryTableData>> read = db.dao<InventoryDao>().findById(*user, id);
    const std::optional<InventoryTableData> row = co_await std::move(read);
    if (!row) co_return;

    // The baseline comes from the row as it was before this edit, so it has to be prepared before
    // the upsert below replaces that row.
    const Json stored = InventoryItem::fromRow(*row).toMap();
    const std::optional<Json> base =
        prepareConflictUpdate(QStringLiteral("inventory"), formSnapshot, stored, row->updatedAt, changes);

    // Unsynced until the backend has answered: a call that never completes
    // must not leave an edit marked sent that the next pull would overwrite.
    InventoryDao& dao = db.dao<InventoryDao>();
    QCoro::Task<void> local = dao.upsert(InventoryTableCompanion::fromRowWithChanges(*row, changes, false));
    co_await std::move(local);

    // Only the queued copy carries the baseline; the direct call further down sends the plain
    // changes.
    const Json queuedPayload = attachConflictBaseline(changes, base);
    bool accepted = false;
    if (isOnline()) {
        try {
            QCoro::Task<Json> remote = supabaseCall<Json>(
                backendcall::update(client(), QStringLiteral("inventory"), changes, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            // No row back: the backend has not got the item yet (its insert
            // still waits in the queue), so the edit waits behind it.
            const std::optional<QString> serverStamp = firstRowUpdatedAt(answer);
            // The throw is caught just below, so an update that matched no row takes the same path
            // as a network failure and lands in the queue.
            if (!serverStamp) throw std::runtime_error("no inventory row came back");
            // Set before the local write that follows. If that write fails, the backend already
            // has the edit, so it is not queued again; the row merely stays marked unsynced.
            accepted = true;
            // Takes over the backend's timestamp, so the local updated_at equals the remote one.
            // The row is rebuilt from the old row plus the changes, this time marked as synced.
            Json adopted = changes;
            adopted["updated_at"] = serverStamp->toStdString();
            QCoro::Task<void> synced = dao.upsert(InventoryTableCompanion::fromRowWithChanges(*row, adopted, true));
            co_await std::move(synced);
        } catch (...) {
            debugLog(kTag + QStringLiteral("Remote update failed, enqueuing: ") + errorText(std::current_exception()));
        }
    }
    if (!accepted) {
        QCoro::Task<void> queued = enqueue(QStringLiteral("UPDATE"), id, queuedPayload);
        co_await std::move(queued);
    }

    // row still holds the values from before the edit. With 8 stored, a critical quantity of 5 and
    // a change to 4, the test is crossesLowStock(5, 8, 4). An edit that leaves quantity out raises
    // no notice, even if it changes the critical quantity. The check runs whether the edit was
    // sent or queued.
    if (changes.contains("quantity")) {
        const qint64 after = wholeNumberAt(changes, "quantity").value_or(row->quantity);
        const qint64 critical = wholeNumberAt(changes, "critical_quantity").value_or(row->criticalQuantity);
        if (crossesLowStock(critical, row->quantity, after)) {
            const QString name = textAt(changes, "name").value_or(row->name);
            QCoro::Task<void> notice = notifyLowStock(name, after);
            co_await std::move(notice);
        }
    }
}

QCoro::Task<std::optional<QString>> InventoryRepo::uploadImage(QString path, QByteArray bytes,
                                                               std::optional<QString> itemId) const {
    // A failed upload is logged and becomes an empty result, so callers test the optional instead
    // of catching. itemId may be missing for an item that is not saved yet; fixUploadQueueParentId
    // can link the queued upload to it later.
    try {
        QCoro::Task<QString> stored = FileUploadService::instance().upload(
            kImageBucket, bytes, QStringLiteral("image/jpeg"), QStringLiteral("image_url"), itemId.value_or(QString()),
            QStringLiteral("inventory"), path);
        const QString url = co_await std::move(stored);
        co_return url;
    } catch (...) {
        debugLog(QStringLiteral("Image upload error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Removes the stored object only and leaves the item's row alone. Errors are logged and swallowed,
// so a photo that could not be removed does not stop the caller.
QCoro::Task<void> InventoryRepo::deleteImage(QString url) const {
    try {
        const QString userId = currentUserId().value_or(QString());
        const std::optional<QString> object = inventoryImageObjectPath(url, userId);
        if (!object) {
            // A local path names no object; anything else outside the user's own folder is refused.
            if (QUrl(url).path().split(QLatin1Char('/')).contains(kImageBucket))
                debugLog(kTag + QStringLiteral("Image delete refused, not an object of this user: ") + url);
            co_return;
        }
        QCoro::Task<Json> removed =
            supabaseCall<Json>(backendcall::removeObjects(client(), kImageBucket, QStringList{*object}));
        co_await std::move(removed);
    } catch (...) {
        debugLog(QStringLiteral("Image delete error: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> InventoryRepo::fixUploadQueueParentId(QString localPath, QString itemId) const {
    QCoro::Task<void> link =
        linkQueuedUpload(localPath, itemId, kTag + QStringLiteral("fixUploadQueueParentId error: "));
    co_await std::move(link);
}

// Works in two ways. With a transaction, the read, the delete mark and the queue entry all go
// through it, so they take effect or are undone together. Without one, deleteRecordAndPush does
// the work on the repository's database.
QCoro::Task<void> InventoryRepo::deleteItem(QString id, Transaction* tx) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString userId = *user;
    std::optional<QString> photo;
    if (tx) {
        QCoro::Task<std::optional<InventoryTableData>> read = InventoryDao(tx->database(), tx).findById(userId, id);
        const std::optional<InventoryTableData> row = co_await std::move(read);
        if (row) photo = row->imageUrl;
    } else {
        QCoro::Task<std::optional<InventoryItem>> read = getItemById(id);
        const std::optional<InventoryItem> item = co_await std::move(read);
        if (item) photo = item->imageUrl;
    }
    // The photo address is read before the row is marked deleted, because the payload has to carry
    // it along with the history table and its key column. An item without a photo, or one not
    // found, gives an empty list and the delete still goes on.
    Json urls = Json::array();
    if (photo && !photo->isEmpty()) urls.push_back(photo->toStdString());
    const Json payload = deletePayload(urls, "inventory_history", "item_id");

    if (tx) {
        QCoro::Task<void> joined = markDeletedAndQueue<InventoryDao>(
            *tx, &InventoryDao::markDeleted, QStringLiteral("inventory"), id, userId, nowUtcIso(), payload);
        co_await std::move(joined);
        // Nothing is pushed on this path: the transaction belongs to the caller and is still open,
        // so the change could yet be rolled back.
        co_return;
    }
    QCoro::Task<void> deleted =
        deleteRecordAndPush<InventoryDao>(*this, database(), &InventoryDao::markDeleted, QStringLiteral("inventory"),
                                          id, userId, payload, QStringLiteral("InventoryRepo"));
    co_await std::move(deleted);
}

}  // namespace qw
