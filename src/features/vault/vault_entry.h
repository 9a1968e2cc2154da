#pragma once
// A vault entry as the screens read it: secrets decrypted for display.
#include "core/timestamps.h"
#include "data/tables/vault_table.h"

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
    QString title;
    // A "vault." translation key or a category the user typed.
    QString category;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> pin;
    std::optional<QString> notes;
    std::optional<QString> url;
    bool isFavorite = false;
    QStringList imageUrls;
    QStringList pdfUrls;
    QString userEmail;
    QString searchTitle;
    Instant createdAt;
    std::optional<Instant> updatedAt;

    // Password and PIN through the service (EncryptService::instance() when
    // none is given); the JSON lists read as lists (unreadable: empty).
    static VaultEntry fromRow(const VaultTableData& row, const EncryptService* encrypt = nullptr);
};

// A stored secret for display: decrypted, the "another device" text when it
// has the encrypted shape but cannot be read here, else as stored.
std::optional<QString> displayedSecret(const std::optional<QString>& stored, const EncryptService& encrypt);

}  // namespace qw
