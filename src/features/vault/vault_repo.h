#pragma once
// The vault repository: the vault list with its filters, one entry and its
// history, limited to the signed-in user's entries; and every change the user
// makes to an entry: create, update, favourite, delete, history, attachments.
// Writes go locally first, then to the backend, else through the offline
// queue. Password and PIN are stored in this device's cipher form; the backend
// gets them as typed.
#include "core/enums.h"
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "features/records/feature_repo.h"
#include "features/records/write_road.h"
#include "features/vault/vault_entry.h"
#include "ui/history/history_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <optional>

namespace qw {

class OfflineQueue;
class SettingsService;
class SyncEngine;

// The user's vault categories: the setting, or the built-in list when it is missing.
QStringList vaultCategoriesFrom(const SettingsService& settings);

// The display text of a history note: a structured note (the change list of an
// edit) rendered in the current language, a translation key translated, any
// other text as it is.
QString
vaultHistoryNoteText(const std::optional<QString>& note,
                     const std::function<QString(const QString&, const QMap<QString, QString>&)>& translate = {});

// The change note of an edit: one label key and one "label: old → new" line per
// changed field, the secrets written "***" on both sides.
struct VaultFieldChange {
    QString labelKey;
    QString before;
    QString after;
};
QString vaultChangeNote(const QList<VaultFieldChange>& changes);

class VaultRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static constexpr const char* kBucket = "vault-files";

    static VaultRepo& instance();
    static void resetInstance();

    // Only "online" counts: a limited connection queues like an offline one.

    // Makes this repository's update the conflict answers' road for "vault".
    static void registerConflictUpdate(VaultRepo repo);

    // Search word -> the user's categories whose label holds it.
    QMap<QString, QStringList> matchingVaultCategoryKeys(const std::optional<QString>& searchText) const;

    // The signed-in user's entries that are not deleted, live; category
    // compares exactly. Nobody signed in: one empty list, no query.
    ListStream<VaultEntry> watchEntries(qint64 limit, std::optional<QString> searchText = {},
                                        bool favoritesOnly = false, std::optional<QString> category = {},
                                        VaultSort sort = VaultSort::recent) const;

    // The entry with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<VaultEntry> watchEntry(QString id) const;
    // The entry's history written under the signed-in user, newest first, live.
    // Nobody signed in: one empty list.
    ListStream<HistoryEntry> watchHistory(QString entryId) const;
    // The user's entry unless deleted; none when nobody is signed in.
    QCoro::Task<std::optional<VaultEntry>> getEntry(QString id) const;

    // ---- writes (vault_repo_writes.cpp) ----

    // Stores a new entry from a field map ("title", "search_title", "category",
    // "username", "password", "pin", "url", "notes", "is_favorite",
    // "image_urls", "pdf_urls") and gives its id; `fields` gains "id",
    // "user_id", "user_email", "created_at" and "updated_at". A refused remote
    // insert is queued, never thrown. Nobody signed in: "Not authenticated"; a
    // secret that cannot be encrypted: the error, and nothing is written.
    QCoro::Task<QString> insertEntry(Json& fields) const;
    // Applies the keys of `changes` to the user's entry. A password or PIN
    // holding the other-device text is dropped (the stored cipher stays).
    // `formBaseline` is the cloud row map the edit form loaded. `changes`
    // gains "updated_at" and "expected_updated_at" and may lose keys that only
    // the stored row changed since the form loaded. A missing or deleted entry:
    // nothing happens. `droppedFiles` (stored files the edit removed) go from
    // storage once the backend holds the change: at once when it answers with
    // the row, else with the queued update when the backend takes that.
    QCoro::Task<void> updateEntry(QString id, Json& changes, std::optional<Json> formBaseline = std::nullopt,
                                  QStringList droppedFiles = {}) const;
    QCoro::Task<void> toggleFavorite(QString id, bool current) const;
    // Soft-deletes the entry and queues its DELETE (files and history with it)
    // in one transaction, then starts the push. Nobody signed in: "Not authenticated".
    QCoro::Task<void> deleteEntry(QString id) const;
    // Appends a history entry (locally, then the backend, else the queue);
    // nothing when nobody is signed in.
    QCoro::Task<void> addHistory(QString entryId, QString type, std::optional<QString> note = std::nullopt,
                                 Json details = Json()) const;
    // Uploads one attachment to `storagePath` of the vault's bucket: its URL,
    // its local path while the upload waits in the queue, none on failure.
    QCoro::Task<std::optional<QString>> uploadFile(QString storagePath, QByteArray bytes, QString column,
                                                   std::optional<QString> entryId,
                                                   QString contentType = QStringLiteral("image/jpeg")) const;
    // Removes an object of the user's own folder of the vault's bucket named by
    // its URL; anything else is left alone. Never throws.
    QCoro::Task<void> deleteStorageFile(QString url) const;
    // Gives a queued upload of a new entry (its local path) the entry's id, so
    // its URL lands in the entry once it is uploaded. Never throws.
    QCoro::Task<void> fixUploadQueueParentId(QString localPath, QString entryId) const;
    // Queues an operation on "vault" / "vault_history" for the signed-in user ("" when none).
    QCoro::Task<void> enqueue(QString operation, QString entryId, Json payload, bool wake = true) const;

private:
};

// The object path inside the vault's bucket that a stored URL names, when it
// lies in the user's own folder; none for local paths, other buckets, other
// users' folders and paths with empty, "." or ".." segments.
std::optional<QString> vaultObjectPath(const QString& url, const QString& userId);

}  // namespace qw
