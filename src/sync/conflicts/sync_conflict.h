#pragma once
// One refused edit kept for the user, and the store of them per user,
// mirrored in the preference store so that kept conflicts survive a restart.
#include "core/json.h"
#include "core/timestamps.h"
#include "sync/conflicts/conflict_detection.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace qw {

// What a kept entry is: an edit the backend refused as stale (asked in the conflict
// sheet), an edit of a record deleted on another device, or a delete from here that
// removed what another device had changed meanwhile. The two last ones are told once.
enum class ConflictKind { edited, deletedElsewhere, changedBeforeDelete };

struct SyncConflict {
    QString table;
    QString recordId;
    Json local = Json::object();   // the refused payload without its stamps
    Json remote = Json::object();  // the backend row when the refusal was handled
    Instant recordedAt;
    std::optional<Instant> localEditedAt;
    std::optional<Json> base;
    // deletedElsewhere: `local` is the whole edited record and `remote` is empty.
    // changedBeforeDelete: `local` is the record as this device deleted it, `remote` the
    // other device's version that the delete removed.
    ConflictKind kind = ConflictKind::edited;

    QString key() const { return table + QLatin1Char('/') + recordId; }
    Json toJson() const;
    static std::optional<SyncConflict> fromJson(const Json& value);
    SyncConflict mergedWith(const SyncConflict& newer) const;
    SyncConflict withVaultSecrets(bool encrypt) const;
    // The conflict without the fields a successful update settled; none when
    // nothing is left to ask.
    std::optional<SyncConflict> withoutSettledFields(const Json& sentBase) const;
    SyncConflict withRemote(const Json& newRemote) const;
    bool hasEncryptedVaultSecrets() const;
    bool operator==(const SyncConflict&) const = default;
};

QString conflictLogKey(const QString& userId);
// "password" and "pin" encrypted (or dropped when they cannot be) or decrypted.
Json vaultSecretsTransformed(const Json& map, bool encrypt);
// A vault row fetched from the backend as this device's edits hold it: each encrypted
// secret this device can open as typed, one it cannot as kUndecryptableSecret.
Json vaultSecretsAsTyped(const Json& row);

// Where the store keeps its text per key (the app's preference file, or a test file).
class ConflictPreferences {
public:
    virtual ~ConflictPreferences() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when the value could not be written.
    virtual bool write(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

// Over a QSettings (the app's default one when none is given).
class SettingsConflictPreferences : public ConflictPreferences {
public:
    explicit SettingsConflictPreferences(std::function<QSettings*()> settings = {});
    ~SettingsConflictPreferences() override;
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

private:
    QSettings* settings();
    std::function<QSettings*()> provider_;
    std::unique_ptr<QSettings> own_;
};

class SyncConflictStore : public QObject {
    Q_OBJECT
public:
    static SyncConflictStore& instance();
    static void resetInstance();
    explicit SyncConflictStore(std::shared_ptr<ConflictPreferences> prefs = {});

    void setPreferences(std::shared_ptr<ConflictPreferences> prefs);
    const std::optional<QString>& userId() const { return userId_; }
    const std::vector<SyncConflict>& conflicts() const { return conflicts_; }

    void load(const std::optional<QString>& userId);
    void add(const SyncConflict& conflict, const QString& userId);
    void save();
    void narrowAfterUpdate(const QString& table, const QString& recordId, const Json& sentBase, const QString& userId);
    // Removes a settled conflict by its key and saves; false when it was not there.
    bool removeByKey(const QString& key);

    // A fixed copy, unaffected by later changes of the store.
    std::vector<SyncConflict> snapshot() const { return conflicts_; }
    bool containsConflict(const SyncConflict& conflict) const;
    std::optional<SyncConflict> findByKey(const QString& key) const;
    // Decrypts in memory the vault conflicts kept while the key was missing;
    // the stored copy is not rewritten.
    void decryptPendingVaultConflicts();

signals:
    void changed();

private:
    ConflictPreferences& prefs();
    std::shared_ptr<ConflictPreferences> prefs_;
    std::optional<QString> userId_;
    std::vector<SyncConflict> conflicts_;
};

// A stale refusal: keep the refused edit when some field still needs the
// user. Never throws.
enum class StaleRecordResult { kept, nothingToAsk, notRecorded };
StaleRecordResult recordStaleConflict(const QString& table, const QString& recordId, const Json& payload,
                                      const std::optional<Json>& remote, const std::optional<Json>& base,
                                      const std::optional<QString>& userId,
                                      SyncConflictStore& store = SyncConflictStore::instance());

// An edit that found its record deleted on the backend: `editedRow` (the whole record
// as this device holds it, in backend column names) is kept once for the user, who may
// keep it as a new record. Never throws.
StaleRecordResult recordEditOfDeletedRecord(const QString& table, const QString& recordId, const Json& editedRow,
                                            const std::optional<QString>& userId,
                                            SyncConflictStore& store = SyncConflictStore::instance());
// A delete from this device that removed changes another device made meanwhile: kept
// once to tell the user what they were, when a conflict field differs. Never throws.
StaleRecordResult recordChangedBeforeDelete(const QString& table, const QString& recordId, const Json& deletedRow,
                                            const Json& serverRow, const std::optional<QString>& userId,
                                            SyncConflictStore& store = SyncConflictStore::instance());

}  // namespace qw
