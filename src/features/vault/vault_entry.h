#pragma once
// A vault entry as the screens read it: secrets decrypted for display.
#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/vault_history_table.h"
#include "data/tables/vault_table.h"
#include "ui/history/history_entry.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

class EncryptService;

struct VaultEntry {
    // What a secret encrypted with another device's key reads as.
    static QString encryptedElsewhereText() { return QStringLiteral("[encrypted on another device]"); }

    QString id;
    QString userId;
    QString userEmail;  // empty when the row has none
    QString title;
    // A "vault." translation key or a category the user typed.
    QString category;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> pin;
    std::optional<QString> url;
    QString notes;  // empty when the row has none
    bool isFavorite = false;
    QStringList imageUrls;
    QStringList pdfUrls;
    Instant createdAt;
    std::optional<Instant> updatedAt;
    QString searchTitle;

    // Password and PIN through the service (EncryptService::instance() when
    // none is given); the JSON lists read as lists (unreadable: empty).
    static VaultEntry fromRow(const VaultTableData& row, const EncryptService* encrypt = nullptr);
    // A stored secret for display: decrypted, the "another device" text when it
    // has the encrypted shape but cannot be read here, else as stored.
    static std::optional<QString> readSecret(const std::optional<QString>& stored, const EncryptService& encrypt);

    // The cloud row map: the backend's columns in its order, the secrets in
    // their readable form, the times as UTC texts. The edit form's conflict
    // baseline and the "before" side of an edit's history.
    Json toJson() const;
};

// The record key the screens and the deleted-record guard share.
QString vaultRecordKey(const QString& entryId);
// The entry's name on the deleted notice and in the form's question.
QString recordTitle(const VaultEntry& entry);

// The icon and the accent of a category: the built-in ones by exact text, any
// other text (a user-made category, an empty one) the shield and its violet.
QString vaultCategoryIcon(const QString& category);
QColor vaultCategoryColor(const QString& category);

// A vault_history row as the history pieces show it: the note, the details
// when they decode to an object, created_at in local time (now when unreadable).
HistoryEntry historyEntryFromVaultRow(const VaultHistoryTableData& row);

}  // namespace qw
