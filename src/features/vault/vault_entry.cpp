/*
 * Turns a stored vault row into the entry the screens read, and that entry back into a map shaped
 * for the cloud. fromRow sends the password and PIN through readSecret, so from then on the entry
 * holds readable text, and toJson writes out that same text. The icon and colour lookups share one
 * table of built-in categories, with a fallback for other text.
 */
#include "features/vault/vault_entry.h"

#include "features/framework/deleted_record_guard.h"
#include "features/records/feature_repo.h"
#include "sync/encrypt_service.h"
#include "ui/style/vault_style.h"

namespace qw {

std::optional<QString> VaultEntry::readSecret(const std::optional<QString>& stored, const EncryptService& encrypt) {
    // Absent and empty secrets stay apart: nullopt stays nullopt and an empty text stays empty,
    // without asking the service.
    if (!stored || stored->isEmpty()) return stored;
    // Decryption comes before the shape test, so only a value that has the encrypted form and
    // could not be read becomes the notice text.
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
    v.password = readSecret(r.password, e);
    v.pin = readSecret(r.pin, e);
    v.notes = r.notes.value_or(QString());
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

namespace {

// An absent value becomes JSON null, while a present but empty one becomes "", so the map keeps
// the two distinct.
Json textOrNull(const std::optional<QString>& value) {
    if (!value) return nullptr;
    return value->toStdString();
}

// Starting from an array makes an empty list come out as [] and not as null.
Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

struct CategoryLook {
    const char* key;
    const char* icon;
    const ColorRole* color;
};

// The result points into a static table, so it stays valid after the call; nullptr means the
// category is not built in, and callers must test for it.
const CategoryLook* lookOf(const QString& category) {
    static const CategoryLook table[] = {
        {"vault.cat_accounts", "account_balance", &VaultPalette::accounts},
        {"vault.cat_tip_trick", "lightbulb", &VaultPalette::tipTrick},
        {"vault.cat_video_resource", "videocam", &VaultPalette::videoResource},
        {"vault.cat_article_book", "library_books", &VaultPalette::articleBook},
        {"vault.cat_tool_info", "build", &VaultPalette::toolInfo},
        {"vault.cat_general_note", "note", &VaultPalette::generalNote},
    };
    for (const CategoryLook& look : table)
        if (category == QLatin1String(look.key)) return &look;
    return nullptr;
}

}  // namespace

Json VaultEntry::toJson() const {
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["user_id"] = userId.toStdString();
    m["user_email"] = userEmail.toStdString();
    m["title"] = title.toStdString();
    m["category"] = category.toStdString();
    m["username"] = textOrNull(username);
    m["password"] = textOrNull(password);
    m["pin"] = textOrNull(pin);
    m["url"] = textOrNull(url);
    m["notes"] = notes.toStdString();
    m["is_favorite"] = isFavorite;
    m["image_urls"] = textList(imageUrls);
    m["pdf_urls"] = textList(pdfUrls);
    m["created_at"] = toUtcIso(createdAt).toStdString();
    // Without an update time the key is still written, with null as its value.
    m["updated_at"] = updatedAt ? Json(toUtcIso(*updatedAt).toStdString()) : Json();
    return m;
}

QString vaultRecordKey(const QString& entryId) { return recordKey(QStringLiteral("vault"), entryId); }

QString recordTitle(const VaultEntry& entry) { return entry.title; }

QString vaultCategoryIcon(const QString& category) {
    const CategoryLook* look = lookOf(category);
    return look ? QString::fromLatin1(look->icon) : QStringLiteral("shield");
}

QColor vaultCategoryColor(const QString& category) {
    const CategoryLook* look = lookOf(category);
    return look ? look->color->current() : VaultPalette::otherCategory();
}

HistoryEntry historyEntryFromVaultRow(const VaultHistoryTableData& row) {
    return HistoryEntry::fromColumns(row.type, row.note, row.details, row.userName, row.userEmail, row.createdAt);
}

}  // namespace qw
