/*
 * Keeps the sync conflicts of one user at a time, in memory and in a preference entry, until they
 * are settled. The record functions turn a refused update or a deletion into a SyncConflict and
 * hand it to the store, which merges it with a kept one of the same key, saves and emits
 * changed(). Vault secrets are encrypted on the way to the preferences and decrypted on the way
 * back where the encryption service allows it. The store's list belongs to userId_, so the methods
 * that take a user load that user's list before touching it.
 */
#include "sync/conflicts/sync_conflict.h"

#include "core/log.h"
#include "sync/conflicts/conflict_baseline.h"
#include "sync/conflicts/conflict_detection.h"
#include "sync/conflicts/conflict_field_table.h"
#include "sync/encrypt_service.h"

#include <QSettings>

namespace qw {

namespace {

// The vault functions below all loop over this list, so a secret column missing from it would be
// stored as it is.
const char* const kSecretKeys[] = {"password", "pin"};

std::unique_ptr<SyncConflictStore>& storeSlot() {
    static std::unique_ptr<SyncConflictStore> store;
    return store;
}

QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Copies top-level keys only: a nested object is replaced whole, a null in the source replaces a
// value, and keys found only in the target stay.
void overwrite(Json& target, const Json& source) {
    if (!source.is_object()) return;
    for (auto it = source.begin(); it != source.end(); ++it) target[it.key()] = it.value();
}

}  // namespace

// The user id at the end gives each user a separate entry.
QString conflictLogKey(const QString& userId) { return QStringLiteral("sync_cakismalari_v1_") + userId; }

// Optional parts are written only when set. An edited conflict gets no "tur", and fromJson() then
// leaves the kind at its default, so these key names and values must stay in step with fromJson().
Json SyncConflict::toJson() const {
    Json j = Json::object();
    j["tablo"] = table.toStdString();
    j["kayit_id"] = recordId.toStdString();
    j["yerel"] = local;
    j["uzak"] = remote;
    j["zaman"] = toUtcIso(recordedAt).toStdString();
    if (localEditedAt) j["yerel_zaman"] = toUtcIso(*localEditedAt).toStdString();
    if (base) j["taban"] = *base;
    if (kind == ConflictKind::deletedElsewhere) j["tur"] = "silindi";
    if (kind == ConflictKind::changedBeforeDelete) j["tur"] = "silinmeden_degisti";
    return j;
}

// Table, id and both sides are required, and without them the entry is refused. The other parts
// are optional, and a base that is not an object is ignored.
std::optional<SyncConflict> SyncConflict::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json table = mapValue(value, QStringLiteral("tablo"));
    const Json id = mapValue(value, QStringLiteral("kayit_id"));
    const Json local = mapValue(value, QStringLiteral("yerel"));
    const Json remote = mapValue(value, QStringLiteral("uzak"));
    if (!table.is_string() || !id.is_string() || !local.is_object() || !remote.is_object()) return std::nullopt;
    SyncConflict c;
    c.table = QString::fromStdString(table.get<std::string>());
    c.recordId = QString::fromStdString(id.get<std::string>());
    c.local = local;
    c.remote = remote;
    const Json at = mapValue(value, QStringLiteral("zaman"));
    const auto recorded =
        at.is_string() ? parseUtcDateTime(QString::fromStdString(at.get<std::string>())) : std::optional<Instant>();
    // An entry with a missing or unreadable time is kept and counts as recorded now.
    c.recordedAt = recorded ? recorded->toUtc() : Clock::nowUtc();
    const Json edited = mapValue(value, QStringLiteral("yerel_zaman"));
    if (edited.is_string()) c.localEditedAt = parseLocalDateTime(QString::fromStdString(edited.get<std::string>()));
    const Json base = mapValue(value, QStringLiteral("taban"));
    if (base.is_object()) c.base = base;
    const Json kind = mapValue(value, QStringLiteral("tur"));
    if (kind == "silindi") c.kind = ConflictKind::deletedElsewhere;
    if (kind == "silinmeden_degisti") c.kind = ConflictKind::changedBeforeDelete;
    return c;
}

// Joins two edits of the same record. If the kept conflict has local price 12 over base 10 and the
// newer one has local 13 over base 11, the result has local 13 over base 10, with the newer
// remote. The base thus stays at the value from before the first edit, and fields edited only the
// first time are still asked about.
SyncConflict SyncConflict::mergedWith(const SyncConflict& newer) const {
    // A deletion ends what was kept of the record before it.
    if (newer.kind != kind || kind != ConflictKind::edited) return newer;
    SyncConflict m = *this;
    overwrite(m.local, newer.local);
    m.remote = newer.remote;
    m.recordedAt = newer.recordedAt;
    // The later edit time wins; a newer conflict without a time does not wipe a known one.
    if (!localEditedAt || (newer.localEditedAt && newer.localEditedAt->isAfter(*localEditedAt)))
        m.localEditedAt = newer.localEditedAt;
    if (base && newer.base) {
        Json b = *newer.base;
        overwrite(b, *base);  // the older base values win
        m.base = b;
    } else {
        // A base from one side only would not cover the fields of both edits, so the merged
        // conflict goes without.
        m.base.reset();
    }
    return m;
}

// Encrypts or decrypts the secrets in a copy of the map. When encrypting, a value that cannot be
// encrypted is dropped. When decrypting, a value stays encrypted while the service is not
// initialised, so decryptPendingVaultConflicts() can try again later, and is dropped if decryption
// fails. Empty and non-text values are left as they are.
Json vaultSecretsTransformed(const Json& map, bool encrypt) {
    Json out = map;
    if (!out.is_object()) return out;
    EncryptService& service = EncryptService::instance();
    for (const char* key : kSecretKeys) {
        const auto it = out.find(key);
        if (it == out.end() || !it->is_string() || it->get<std::string>().empty()) continue;
        try {
            const QString value = QString::fromStdString(it->get<std::string>());
            const bool encrypted = EncryptService::isEncrypted(value);
            if (encrypt) {
                // A value still encrypted from an earlier load passes through, so it is not
                // encrypted twice.
                if (encrypted) continue;
                std::optional<QString> cipher;
                if (service.isInitialised()) cipher = service.encrypt(value);
                if (cipher)
                    out[key] = cipher->toStdString();
                else
                    out.erase(key);  // never kept in plain text
            } else if (encrypted && service.isInitialised()) {
                const std::optional<QString> plain = service.decrypt(value);
                if (plain)
                    out[key] = plain->toStdString();
                else
                    out.erase(key);
            }
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[Cakisma] kasa alanı (") + QString::fromLatin1(key) + QStringLiteral("): ") +
                     what(e));
            // Dropped here as well, because when encrypting, the value left in the map would be
            // plain text.
            out.erase(key);
        }
    }
    return out;
}

// Unlike vaultSecretsTransformed(), this keeps the key when decryption fails and puts
// kUndecryptableSecret in its place, so the field does not vanish from the row. Plain values pass
// through unchanged.
Json vaultSecretsAsTyped(const Json& row) {
    Json out = row;
    if (!out.is_object()) return out;
    const EncryptService& service = EncryptService::instance();
    for (const char* key : kSecretKeys) {
        const auto it = out.find(key);
        if (it == out.end() || !it->is_string()) continue;
        const QString value = QString::fromStdString(it->get<std::string>());
        if (!EncryptService::isEncrypted(value)) continue;
        *it = service.decrypt(value).value_or(QString::fromLatin1(kUndecryptableSecret)).toStdString();
    }
    return out;
}

// load() calls this with false and save() with true, so the list in memory holds readable secrets
// while the stored text holds encrypted ones. Conflicts of other tables come back unchanged.
SyncConflict SyncConflict::withVaultSecrets(bool encrypt) const {
    if (table != u"vault") return *this;
    SyncConflict c = *this;
    c.local = vaultSecretsTransformed(local, encrypt);
    c.remote = vaultSecretsTransformed(remote, encrypt);
    if (base) {
        const Json transformed = vaultSecretsTransformed(*base, encrypt);
        bool lost = false;
        // A secret counts as lost when the base had the key before the transformation and lacks it
        // afterwards.
        for (const char* k : kSecretKeys) lost = lost || (base->contains(k) && !transformed.contains(k));
        if (lost)
            c.base.reset();  // a base with a hole would misjudge that field
        else
            c.base = transformed;
    }
    return c;
}

// True as soon as one side or the base still holds an encrypted secret, as after a load before the
// service was initialised.
bool SyncConflict::hasEncryptedVaultSecrets() const {
    if (table != u"vault") return false;
    auto check = [](const Json& map) {
        for (const char* k : kSecretKeys) {
            const Json v = mapValue(map, QString::fromLatin1(k));
            if (v.is_string() && !v.get<std::string>().empty() &&
                EncryptService::isEncrypted(QString::fromStdString(v.get<std::string>())))
                return true;
        }
        return false;
    };
    return check(local) || check(remote) || (base && check(*base));
}

SyncConflict SyncConflict::withRemote(const Json& newRemote) const {
    SyncConflict c = *this;
    c.remote = newRemote;
    return c;
}

// Removes the fields an accepted update has dealt with. If sentBase holds column a and the
// conflict has local values for fields a and b, only b remains; with a alone the result is none. A
// table without a spec, or an empty sentBase, gives the conflict back unchanged.
std::optional<SyncConflict> SyncConflict::withoutSettledFields(const Json& sentBase) const {
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    if (!e || !sentBase.is_object() || sentBase.empty()) return *this;
    QSet<QString> settled;
    for (const auto& f : e->fields) {
        // A field also counts as settled when only its link column was sent, and its companion
        // columns go with it so that no part of it stays behind.
        if (mapHas(sentBase, f.column) || (f.linkColumn && mapHas(sentBase, *f.linkColumn))) {
            settled.insert(f.column);
            for (const QString& c : f.companions) settled.insert(c);
        }
    }
    // An ordinary update never settles a status difference.
    const auto statusColumn = conflictStatusColumn(table);
    if (statusColumn) settled.remove(*statusColumn);
    auto touches = [&settled](const Json& map) {
        for (auto it = map.begin(); it != map.end(); ++it)
            if (settled.contains(QString::fromStdString(it.key()))) return true;
        return false;
    };
    // An unchanged copy lets narrowAfterUpdate() see by comparison that there is nothing to save.
    if (!touches(local) && !(base && touches(*base))) return *this;
    auto without = [&settled](const Json& map) {
        Json out = Json::object();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (!settled.contains(QString::fromStdString(it.key()))) out[it.key()] = it.value();
        return out;
    };
    SyncConflict c = *this;
    c.local = without(local);
    if (base) c.base = without(*base);
    bool open = false;
    // Looks for a spec field other than the status in what is left. Leftover columns that are not
    // fields of the spec do not keep the conflict open.
    for (const auto& f : e->fields)
        if ((!statusColumn || f.column != *statusColumn) && mapHas(c.local, f.column)) open = true;
    if (!open) return std::nullopt;
    return c;
}

// ---- preferences ----

SettingsConflictPreferences::SettingsConflictPreferences(std::function<QSettings*()> settings)
    : provider_(std::move(settings)) {}

SettingsConflictPreferences::~SettingsConflictPreferences() = default;

// The provider is asked on each call, so it may start or stop supplying settings at any time.
// While it gives null, one QSettings of our own is created and reused.
QSettings* SettingsConflictPreferences::settings() {
    if (provider_)
        if (QSettings* s = provider_()) return s;
    if (!own_) own_ = std::make_unique<QSettings>();
    return own_.get();
}

std::optional<QString> SettingsConflictPreferences::read(const QString& key) {
    QSettings* s = settings();
    if (!s->contains(key)) return std::nullopt;
    return s->value(key).toString();
}

bool SettingsConflictPreferences::write(const QString& key, const QString& value) {
    QSettings* s = settings();
    s->setValue(key, value);
    // setValue() may only buffer the change; sync() writes it out, so that the status read next
    // can reflect a failed write.
    s->sync();
    return s->status() == QSettings::NoError;
}

bool SettingsConflictPreferences::remove(const QString& key) {
    QSettings* s = settings();
    s->remove(key);
    s->sync();
    return s->status() == QSettings::NoError;
}

// ---- store ----

SyncConflictStore& SyncConflictStore::instance() {
    auto& slot = storeSlot();
    if (!slot) slot = std::make_unique<SyncConflictStore>();
    return *slot;
}

// References obtained from instance() dangle after this; the next call to instance() builds a new
// store with no user loaded.
void SyncConflictStore::resetInstance() { storeSlot().reset(); }

SyncConflictStore::SyncConflictStore(std::shared_ptr<ConflictPreferences> prefs) : prefs_(std::move(prefs)) {}

// Does not read anything: the list in memory stays, and load() for the current user returns early.
// Set the preferences before loading the user whose list they hold.
void SyncConflictStore::setPreferences(std::shared_ptr<ConflictPreferences> prefs) { prefs_ = std::move(prefs); }

ConflictPreferences& SyncConflictStore::prefs() {
    if (!prefs_) prefs_ = std::make_shared<SettingsConflictPreferences>();
    return *prefs_;
}

// Switches the store to another user. Asking for the current user again neither reads nor emits,
// and none empties the list in memory while the stored entry stays.
void SyncConflictStore::load(const std::optional<QString>& userId) {
    if (userId == userId_) return;
    userId_ = userId;
    conflicts_.clear();
    if (userId) {
        try {
            const std::optional<QString> text = prefs().read(conflictLogKey(*userId));
            if (text && !text->isEmpty()) {
                const Json list = Json::parse(text->toStdString());
                if (!list.is_array()) throw std::runtime_error("not a list");
                // An entry that fromJson() refuses is skipped and the others still load.
                for (const Json& e : list)
                    if (auto c = SyncConflict::fromJson(e)) conflicts_.push_back(c->withVaultSecrets(false));
            }
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[Cakisma] okunamadı: ") + what(e));
        }
    }
    emit changed();
}

// The user is switched first because save() writes under userId_; otherwise the conflict would
// land in another user's entry. A second conflict with the same key is merged into the kept one in
// its place, so the list does not grow.
void SyncConflictStore::add(const SyncConflict& conflict, const QString& userId) {
    if (userId_ != userId) load(userId);
    bool merged = false;
    for (auto& kept : conflicts_) {
        if (kept.key() == conflict.key()) {
            kept = kept.mergedWith(conflict);
            merged = true;
            break;
        }
    }
    if (!merged) conflicts_.push_back(conflict);
    save();
    emit changed();
}

// Writes the whole list each time and removes the entry when the list is empty. A failure is
// logged, not reported to the caller, and the list in memory keeps its change.
void SyncConflictStore::save() {
    if (!userId_) return;
    try {
        const QString key = conflictLogKey(*userId_);
        bool ok = true;
        if (conflicts_.empty()) {
            ok = prefs().remove(key);
        } else {
            Json list = Json::array();
            // Encryption works on a copy, so the secrets in memory stay readable.
            for (const auto& c : conflicts_) list.push_back(c.withVaultSecrets(true).toJson());
            ok = prefs().write(key, QString::fromStdString(list.dump()));
        }
        if (!ok) throw std::runtime_error("the preference store refused the write");
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[Cakisma] yazılamadı: ") + what(e));
    }
}

// Called with the base values an update was sent with, to drop the fields it settled from the kept
// conflict. A conflict with no field left is removed.
void SyncConflictStore::narrowAfterUpdate(const QString& table, const QString& recordId, const Json& sentBase,
                                          const QString& userId) {
    if (!sentBase.is_object() || sentBase.empty()) return;
    if (userId_ != userId) load(userId);
    for (auto it = conflicts_.begin(); it != conflicts_.end(); ++it) {
        if (it->table != table || it->recordId != recordId) continue;
        // Deletion notices are not about single fields, so an update does not narrow them.
        if (it->kind != ConflictKind::edited) return;
        const std::optional<SyncConflict> narrowed = it->withoutSettledFields(sentBase);
        if (narrowed && *narrowed == *it) return;
        if (narrowed)
            *it = *narrowed;
        else
            conflicts_.erase(it);
        save();
        emit changed();
        // The erase above invalidates the iterator, so the loop must not go round again.
        return;
    }
}

// False means no conflict had the key; then nothing is saved and no signal goes out.
bool SyncConflictStore::removeByKey(const QString& key) {
    const auto before = conflicts_.size();
    std::erase_if(conflicts_, [&key](const SyncConflict& c) { return c.key() == key; });
    if (conflicts_.size() == before) return false;
    save();
    emit changed();
    return true;
}

// Compares the whole conflict, not just its key: one that has been merged or narrowed since the
// caller took its copy is no longer found.
bool SyncConflictStore::containsConflict(const SyncConflict& conflict) const {
    for (const auto& c : conflicts_)
        if (c == conflict) return true;
    return false;
}

// Hands out a copy, so changing it does not change the store.
std::optional<SyncConflict> SyncConflictStore::findByKey(const QString& key) const {
    for (const auto& c : conflicts_)
        if (c.key() == key) return c;
    return std::nullopt;
}

// For when the encryption service becomes ready after the list was loaded. Only the list in memory
// changes, so nothing is saved: the stored text keeps its secrets encrypted anyway.
void SyncConflictStore::decryptPendingVaultConflicts() {
    if (!EncryptService::instance().isInitialised()) return;
    bool any = false;
    for (auto& c : conflicts_) {
        if (c.hasEncryptedVaultSecrets()) {
            c = c.withVaultSecrets(false);
            any = true;
        }
    }
    if (any) emit changed();
}

// Keeps an update that met a different server row as a conflict. The result is notRecorded when
// the row, the table's spec or the user is missing or an error is thrown, and nothingToAsk when
// the two sides show no difference to decide on.
StaleRecordResult recordStaleConflict(const QString& table, const QString& recordId, const Json& payload,
                                      const std::optional<Json>& remote, const std::optional<Json>& base,
                                      const std::optional<QString>& userId, SyncConflictStore& store) {
    if (!remote || !remote->is_object() || !hasConflictSpec(table) || !userId || userId->isEmpty())
        return StaleRecordResult::notRecorded;
    try {
        SyncConflict c;
        c.table = table;
        c.recordId = recordId;
        const Json stamp = mapValue(payload, QStringLiteral("updated_at"));
        if (stamp.is_string()) c.localEditedAt = parseLocalDateTime(QString::fromStdString(stamp.get<std::string>()));
        c.local = payload.is_object() ? payload : Json::object();
        // These two stamps are not user edits, so they leave the local side before the comparison;
        // the edit time was taken from the payload above.
        c.local.erase("expected_updated_at");
        c.local.erase("updated_at");
        c.remote = *remote;
        if (base && base->is_object()) c.base = *base;
        if (buildConflictDiffs(table, c.local, c.remote, c.base).empty()) return StaleRecordResult::nothingToAsk;
        c.recordedAt = Clock::nowUtc();
        store.add(c, *userId);
        return StaleRecordResult::kept;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SyncEngine] çakışma saklanamadı ") + table + QLatin1Char('/') + recordId +
                 QStringLiteral(": ") + what(e));
        return StaleRecordResult::notRecorded;
    }
}

namespace {

// Shared last step of both deletion cases: checks the table and user, stamps the time and adds the
// conflict. It takes the conflict by value because it sets recordedAt.
StaleRecordResult keepDeletionNotice(SyncConflict c, const std::optional<QString>& userId, SyncConflictStore& store) {
    if (!hasConflictSpec(c.table) || !userId || userId->isEmpty()) return StaleRecordResult::notRecorded;
    try {
        c.recordedAt = Clock::nowUtc();
        store.add(c, *userId);
        return StaleRecordResult::kept;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SyncEngine] çakışma saklanamadı ") + c.key() + QStringLiteral(": ") + what(e));
        return StaleRecordResult::notRecorded;
    }
}

}  // namespace

// For a record edited here but deleted on another device. The edited row becomes the local side,
// and no remote row is set.
StaleRecordResult recordEditOfDeletedRecord(const QString& table, const QString& recordId, const Json& editedRow,
                                            const std::optional<QString>& userId, SyncConflictStore& store) {
    if (!editedRow.is_object() || editedRow.empty()) return StaleRecordResult::notRecorded;
    SyncConflict c;
    c.table = table;
    c.recordId = recordId;
    c.local = editedRow;
    c.kind = ConflictKind::deletedElsewhere;
    const Json stamp = mapValue(editedRow, QStringLiteral("updated_at"));
    if (stamp.is_string()) c.localEditedAt = parseLocalDateTime(QString::fromStdString(stamp.get<std::string>()));
    return keepDeletionNotice(std::move(c), userId, store);
}

// For a record deleted here while the server's row may have changed. Equal stamps, or rows without
// a difference in the baseline, give nothingToAsk; otherwise both rows are kept for the user to
// decide.
StaleRecordResult recordChangedBeforeDelete(const QString& table, const QString& recordId, const Json& deletedRow,
                                            const Json& serverRow, const std::optional<QString>& userId,
                                            SyncConflictStore& store) {
    if (!deletedRow.is_object() || !serverRow.is_object()) return StaleRecordResult::notRecorded;
    // The server still holds the version this device last had: nobody changed it since.
    const Json before = mapValue(deletedRow, QStringLiteral("updated_at"));
    const Json now = mapValue(serverRow, QStringLiteral("updated_at"));
    if (before.is_string() && now.is_string()) {
        const auto a = parseUtcDateTime(QString::fromStdString(before.get<std::string>()));
        const auto b = parseUtcDateTime(QString::fromStdString(now.get<std::string>()));
        // Compares moments rather than texts, so two spellings of the same time match. If either
        // stamp cannot be read, the rows are compared below instead.
        if (a && b && a->microsSinceEpoch() == b->microsSinceEpoch()) return StaleRecordResult::nothingToAsk;
    }
    const std::optional<Json> changed = buildConflictBaseline(table, deletedRow, serverRow);
    // None means no baseline could be built, while an empty one means the rows do not differ; the
    // two lead to different results.
    if (!changed) return StaleRecordResult::notRecorded;
    if (changed->empty()) return StaleRecordResult::nothingToAsk;
    SyncConflict c;
    c.table = table;
    c.recordId = recordId;
    c.local = deletedRow;
    c.remote = serverRow;
    c.kind = ConflictKind::changedBeforeDelete;
    return keepDeletionNotice(std::move(c), userId, store);
}

}  // namespace qw
