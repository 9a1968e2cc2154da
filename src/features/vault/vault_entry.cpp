#include "features/vault/vault_entry.h"

#include "features/feature_repo.h"
#include "sync/encrypt_service.h"

namespace qw {

std::optional<QString> displayedSecret(const std::optional<QString>& stored, const EncryptService& encrypt) {
    if (!stored || stored->isEmpty()) return stored;
    if (std::optional<QString> plain = encrypt.decrypt(*stored)) return plain;
    if (EncryptService::isEncrypted(*stored)) return VaultEntry::encryptedElsewhereText();
    return stored;
}

VaultEntry VaultEntry::fromRow(const VaultTableData& r, const EncryptService* encrypt) {
    const EncryptService& e = encrypt ? *encrypt : EncryptService::instance();
    VaultEntry v;
    v.id = r.id;
    v.userId = r.userId;
    v.title = r.title;
    v.category = r.category;
    v.username = r.username;
    v.password = displayedSecret(r.password, e);
    v.pin = displayedSecret(r.pin, e);
    v.notes = r.notes;
    v.url = r.url;
    v.isFavorite = r.isFavorite;
    v.imageUrls = textListFromJson(r.imageUrls);
    v.pdfUrls = textListFromJson(r.pdfUrls);
    v.userEmail = r.userEmail.value_or(QString());
    v.searchTitle = r.searchTitle;
    v.createdAt = storedTimeOrNow(r.createdAt);
    v.updatedAt = storedTime(r.updatedAt);
    return v;
}

}  // namespace qw
