// The writes of the vault repository: create, update, favourite, delete,
// history entries, attachment uploads and removals, and the queue operations
// they leave behind. A local row is written unsynced and marked synced only
// once the backend has taken the change, so a crash in between leaves it to
// the queue instead of losing it.
#include "backend/backend_errors.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/job.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "data/queries/vault_dao.h"
#include "data/tables/change_map_values.h"
#include "data/tables/history_details.h"
#include "features/records/record_writes.h"
#include "features/records/remote_insert.h"
#include "features/sync/apply_conflict_changes.h"
#include "features/vault/vault_repo.h"
#include "sync/backend_calls.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/encrypt_service.h"
#include "sync/file_upload_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"

#include <QUrl>
#include <QUuid>
#include <stdexcept>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[VaultRepo] ");
const QString kVault = QStringLiteral("vault");
const QString kHistory = QStringLiteral("vault_history");

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

using changemap::changeAt;

const Json* valueAt(const Json& map, const char* key) { return changeAt(map, key).value; }

bool isNullAt(const Json& map, const char* key) { return changeAt(map, key).isNull(); }

std::optional<QString> textAt(const Json& map, const char* key) {
    if (isNullAt(map, key)) return std::nullopt;
    return textFormOf(*valueAt(map, key));
}

// The map's text or null (absent counts as null).
Value<QString> textOrNull(const Json& map, const char* key) { return changemap::nullableText(map, key, std::nullopt); }

// A password or PIN for the local table: null and empty as they are, anything
// else in this device's cipher form. Never stored in plain text.
Value<QString> sealedSecret(const Json& map, const char* key) {
    if (isNullAt(map, key)) return Value<QString>::null();
    const QString plain = textFormOf(*valueAt(map, key));
    if (plain.isEmpty()) return Value<QString>(plain);
    const std::optional<QString> cipher = EncryptService::instance().encrypt(plain);
    if (!cipher) throw std::runtime_error("Encryption failed — refusing to store plaintext");
    return Value<QString>(*cipher);
}

// A list as its JSON text, a text as it is; none for anything else.
std::optional<QString> urlListColumn(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    if (v->is_array()) return QString::fromStdString(v->dump());
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    return std::nullopt;
}

bool flagAt(const Json& map, const char* key, bool fallback) {
    const Json* v = valueAt(map, key);
    if (!v || v->is_null()) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return fallback;
}

// The local row of a new entry from its completed field map.
VaultTableCompanion rowFromFields(const Json& map, bool synced) {
    VaultTableCompanion c;
    c.id = textAt(map, "id").value_or(QString());
    c.userId = textAt(map, "user_id").value_or(QString());
    c.userEmail = textOrNull(map, "user_email");
    const QString title = textAt(map, "title").value_or(QString());
    c.title = title;
    c.category = textAt(map, "category").value_or(QStringLiteral("vault.cat_general_note"));
    c.username = textOrNull(map, "username");
    c.password = sealedSecret(map, "password");
    c.pin = sealedSecret(map, "pin");
    c.notes = textOrNull(map, "notes");
    c.url = textOrNull(map, "url");
    c.isFavorite = flagAt(map, "is_favorite", false);
    c.imageUrls = urlListColumn(map, "image_urls").value_or(QStringLiteral("[]"));
    c.pdfUrls = urlListColumn(map, "pdf_urls").value_or(QStringLiteral("[]"));
    c.searchTitle = title.toLower();
    c.createdAt = textOrNull(map, "created_at");
    c.updatedAt = textOrNull(map, "updated_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// The stored row with the keys of a change map applied.
VaultTableCompanion rowWithChanges(const VaultTableData& stored, const Json& changes, bool synced) {
    VaultTableCompanion c = stored.toCompanion(false);
    const QString title = textAt(changes, "title").value_or(stored.title);
    c.title = title;
    c.category = textAt(changes, "category").value_or(stored.category);
    const std::pair<const char*, Value<QString>*> plainColumns[] = {
        {"username", &c.username}, {"url", &c.url}, {"notes", &c.notes}};
    for (const auto& [key, column] : plainColumns)
        if (valueAt(changes, key)) *column = textOrNull(changes, key);
    if (valueAt(changes, "password")) c.password = sealedSecret(changes, "password");
    if (valueAt(changes, "pin")) c.pin = sealedSecret(changes, "pin");
    c.isFavorite = flagAt(changes, "is_favorite", stored.isFavorite);
    c.imageUrls = urlListColumn(changes, "image_urls").value_or(stored.imageUrls);
    c.pdfUrls = urlListColumn(changes, "pdf_urls").value_or(stored.pdfUrls);
    c.searchTitle = title.toLower();
    if (const std::optional<QString> stamp = textAt(changes, "updated_at")) c.updatedAt = *stamp;
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

// What insertRemotelyAndMarkSent writes back once the backend took the row.
struct SealedVaultRow {
    static VaultTableCompanion fromMap(const Json& map, bool synced) { return rowFromFields(map, synced); }
};

struct VaultHistoryRow {
    static VaultHistoryTableCompanion fromMap(const Json& map, bool synced) {
        VaultHistoryTableCompanion c;
        c.id = textAt(map, "id").value_or(QString());
        c.entryId = textAt(map, "entry_id").value_or(QString());
        c.userId = textAt(map, "user_id").value_or(QString());
        c.type = textAt(map, "type").value_or(QStringLiteral("updated"));
        c.note = textOrNull(map, "note");
        c.details = historyDetailsColumn(valueAt(map, "details"));
        c.userName = textOrNull(map, "user_name");
        c.userEmail = textOrNull(map, "user_email");
        c.createdAt = textOrNull(map, "created_at");
        c.localUpdatedAt = nowUtcIso();
        c.isSynced = synced;
        return c;
    }
};

QString failedThenQueued(const QString& what) {
    return kTag + QStringLiteral("Remote %1 failed, enqueuing: ").arg(what);
}

}  // namespace

std::optional<QString> vaultObjectPath(const QString& url, const QString& userId) {
    return ownedStorageObjectPath(url, QString::fromLatin1(VaultRepo::kBucket), userId);
}

void VaultRepo::registerConflictUpdate(VaultRepo repo) {
    setConflictUpdateOf(kVault, std::move(repo), [](const VaultRepo& r, const QString& id, Json& changes) {
        return r.updateEntry(id, changes);
    });
}

QCoro::Task<void> VaultRepo::enqueue(QString operation, QString entryId, Json payload, bool wake) const {
    const QString user = currentUserId().value_or(QString());
    QCoro::Task<void> queued = offlineQueue().enqueue(operation, std::move(payload), entryId, kVault, user, wake);
    co_await std::move(queued);
}

QCoro::Task<QString> VaultRepo::insertEntry(Json& fields) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString id = newUuid();
    const QString now = nowUtcIso();
    if (!fields.is_object()) fields = Json::object();
    fields["id"] = id.toStdString();
    fields["user_id"] = user->toStdString();
    const std::optional<QString> email = currentUserEmailOf(client());
    fields["user_email"] = email ? Json(email->toStdString()) : Json();
    fields["created_at"] = now.toStdString();
    fields["updated_at"] = now.toStdString();

    VaultDao& dao = database().dao<VaultDao>();
    // Built first: a secret that cannot be encrypted stops the insert before anything is written.
    VaultTableCompanion row = rowFromFields(fields, false);
    QCoro::Task<void> local = dao.upsert(std::move(row));
    co_await std::move(local);
    QCoro::Task<bool> sent = insertRemotelyAndMarkSent<SealedVaultRow>(
        isOnline(), client(), dao, kVault, fields, failedThenQueued(QStringLiteral("insert")), false);
    const bool sentNow = co_await std::move(sent);
    if (!sentNow) {
        QCoro::Task<void> queued = enqueue(QStringLiteral("INSERT"), id, fields);
        co_await std::move(queued);
    }
    co_return id;
}

QCoro::Task<void> VaultRepo::updateEntry(QString id, Json& changes, std::optional<Json> formBaseline,
                                         QStringList droppedFiles) const {
    const std::optional<QString> signedIn = currentUserId();
    if (!signedIn) throw std::runtime_error("Not authenticated");
    if (!changes.is_object()) changes = Json::object();
    // The other-device text stands for a cipher this device cannot read: the cipher stays.
    const std::string elsewhere = VaultEntry::encryptedElsewhereText().toStdString();
    for (const char* key : {"password", "pin"}) {
        const Json* v = valueAt(changes, key);
        if (v && v->is_string() && v->get<std::string>() == elsewhere) changes.erase(key);
    }
    changes["updated_at"] = nowUtcIso().toStdString();

    VaultDao& dao = database().dao<VaultDao>();
    QCoro::Task<std::optional<VaultTableData>> read = dao.getById(*signedIn, id);
    const std::optional<VaultTableData> stored = co_await std::move(read);
    if (!stored) co_return;

    const Json current = VaultEntry::fromRow(*stored).toJson();
    const ConflictBaseline conflict = buildFormConflictBaseline(kVault, formBaseline, current, changes);
    const std::optional<Json> base =
        conflict.baseline ? conflict.baseline : buildConflictBaseline(kVault, current, changes);
    if (conflict.expectedUpdatedAt)
        changes["expected_updated_at"] = conflict.expectedUpdatedAt->toStdString();
    else if (stored->updatedAt)
        changes["expected_updated_at"] = stored->updatedAt->toStdString();
    else
        changes["expected_updated_at"] = nullptr;

    QCoro::Task<void> local = dao.upsert(rowWithChanges(*stored, changes, false));
    co_await std::move(local);

    if (isOnline()) {
        try {
            QCoro::Task<Json> remote =
                supabaseCall<Json>(backendcall::update(client(), kVault, changes, QStringLiteral("id"), id));
            const Json answer = co_await std::move(remote);
            const Json returned = answer.is_array() && !answer.empty() ? answer[0] : answer;
            if (const std::optional<QString> serverStamp = textAt(returned, "updated_at")) {
                Json adopted = changes;
                adopted["updated_at"] = serverStamp->toStdString();
                QCoro::Task<void> synced = dao.upsert(rowWithChanges(*stored, adopted, true));
                co_await std::move(synced);
                for (const QString& url : droppedFiles) {
                    QCoro::Task<void> removed = deleteStorageFile(url);
                    co_await std::move(removed);
                }
                co_return;
            }
            // No row there: its INSERT still waits in the queue, or another device deleted
            // it. The edit stays unsynced and queued, so it is not lost.
            debugLog(kTag + QStringLiteral("Remote update found no row, enqueuing: ") + id);
        } catch (...) {
            debugLog(kTag + QStringLiteral("Remote update failed, enqueuing: ") +
                     errorTextWithoutDetails(std::current_exception()));
        }
    }
    QCoro::Task<void> queued =
        enqueue(QStringLiteral("UPDATE"), id, withDroppedFiles(attachConflictBaseline(changes, base), droppedFiles));
    co_await std::move(queued);
}

QCoro::Task<void> VaultRepo::toggleFavorite(QString id, bool current) const {
    const bool next = !current;
    Json changes = Json::object();
    changes["is_favorite"] = next;
    QCoro::Task<void> update = updateEntry(id, changes);
    co_await std::move(update);
    QCoro::Task<void> history =
        addHistory(id, QStringLiteral("favorite_toggled"),
                   next ? QStringLiteral("vault.added_to_favorites") : QStringLiteral("vault.removed_from_favorites"));
    co_await std::move(history);
}

QCoro::Task<void> VaultRepo::deleteEntry(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString userId = *user;
    QCoro::Task<std::optional<VaultEntry>> read = getEntry(id);
    const std::optional<VaultEntry> entry = co_await std::move(read);
    Json urls = Json::array();
    if (entry)
        for (const QStringList* list : {&entry->imageUrls, &entry->pdfUrls})
            for (const QString& url : *list) urls.push_back(url.toStdString());
    Json cleanup = Json::object();
    cleanup["table"] = kHistory.toStdString();
    cleanup["column"] = "entry_id";
    Json payload = Json::object();
    payload["storage_urls"] = urls;
    payload["history_cleanup"] = cleanup;

    QCoro::Task<void> deleted = deleteRecordAndPush<VaultDao>(*this, database(), &VaultDao::softDelete, kVault, id,
                                                              userId, payload, QStringLiteral("VaultRepo"));
    co_await std::move(deleted);
}

QCoro::Task<void> VaultRepo::addHistory(QString entryId, QString type, std::optional<QString> note,
                                        Json details) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    const Json entry = historyEntryMap(client(), "entry_id", entryId, *user,
                                       type.isEmpty() ? QStringLiteral("updated") : type, note, details);
    const QString historyId = QString::fromStdString(entry["id"].get<std::string>());
    // Refusals are logged without the backend's details: they may echo the entry.
    QCoro::Task<void> written =
        writeNewRow<VaultHistoryRow>(client(), *this, database().dao<VaultHistoryDao>(), kHistory, entry, historyId,
                                     *user, failedThenQueued(QStringLiteral("history insert")), false);
    co_await std::move(written);
}

QCoro::Task<std::optional<QString>> VaultRepo::uploadFile(QString storagePath, QByteArray bytes, QString column,
                                                          std::optional<QString> entryId, QString contentType) const {
    try {
        QCoro::Task<QString> stored = FileUploadService::instance().upload(
            QString::fromLatin1(kBucket), bytes, contentType, column, entryId.value_or(QString()), kVault, storagePath);
        const QString url = co_await std::move(stored);
        co_return url;
    } catch (...) {
        debugLog(QStringLiteral("Vault file upload error: ") + errorTextWithoutDetails(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> VaultRepo::deleteStorageFile(QString url) const {
    try {
        const std::optional<QString> object = vaultObjectPath(url, currentUserId().value_or(QString()));
        if (!object) co_return;
        QCoro::Task<Json> removed =
            supabaseCall<Json>(backendcall::removeObjects(client(), QString::fromLatin1(kBucket), {*object}));
        co_await std::move(removed);
    } catch (...) {
        debugLog(QStringLiteral("VaultRepo storage delete error: ") +
                 errorTextWithoutDetails(std::current_exception()));
    }
}

QCoro::Task<void> VaultRepo::fixUploadQueueParentId(QString localPath, QString entryId) const {
    if (!localPath.startsWith(QLatin1Char('/')) && !localPath.contains(QLatin1String("Quillworth"))) co_return;
    try {
        QCoro::Task<int> update = database().execute(
            QStringLiteral("UPDATE file_upload_queue SET parent_id = ? WHERE file_path_local = ? AND parent_id = ''"),
            {entryId, localPath});
        co_await std::move(update);
    } catch (...) {
        debugLog(kTag + QStringLiteral("fixUploadQueueParentId error: ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
