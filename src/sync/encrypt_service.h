#pragma once
// Device-local encryption of vault secrets: AES-256-CBC with a fresh IV per
// value, kept as "base64(IV):base64(cipher)" because other devices read that form.
#include "core/errors.h"
#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace qw {

// Where the device key lives (the keyring in the app, memory in tests).
class EncryptKeyStore {
public:
    virtual ~EncryptKeyStore() = default;
    virtual std::optional<QByteArray> read(const QString& name) = 0;
    virtual bool write(const QString& name, const QByteArray& value) = 0;
};

class MemoryEncryptKeyStore : public EncryptKeyStore {
public:
    std::optional<QByteArray> read(const QString& name) override {
        if (!values.contains(name)) return std::nullopt;
        return values.value(name);
    }
    bool write(const QString& name, const QByteArray& value) override {
        if (failWrites) return false;
        values.insert(name, value);
        return true;
    }
    QHash<QString, QByteArray> values;
    bool failWrites = false;
};

class EncryptServiceStateError : public AppException {
public:
    explicit EncryptServiceStateError(const std::string& message) : AppException(message) {}
};

// A secret that would not read back as it was typed (control characters, invalid text): refused rather
// than stored where it would later look like another device's value.
class EncryptTextError : public AppException {
public:
    explicit EncryptTextError(const std::string& message) : AppException(message) {}
};

class EncryptService {
public:
    static constexpr int kKeyBytes = 32;
    static constexpr int kIvBytes = 16;
    static inline const QString kKeyName = QStringLiteral("vault_encryption_key");

    static EncryptService& instance();
    static void resetInstance();

    // Loads the device key from the store, creating and storing a new one when
    // there is none (an empty entry counts as none). False (and no key) when the
    // store cannot keep it or holds a key that is not a 32-byte Base64 text; that
    // entry is left as it is. Once a key is loaded, further calls change nothing.
    bool init(EncryptKeyStore& store);
    // Uses this key (32 bytes) directly.
    void setKey(const QByteArray& key);
    bool isInitialised() const { return initialised_ && key_.size() == kKeyBytes; }

    // Null for an empty text; throws EncryptServiceStateError without a key and
    // EncryptTextError for a text with control characters other than tab and line
    // breaks. `mark` is sealed in before the text (the change queue's own values).
    std::optional<QString> encrypt(const QString& plain, const QString& mark = {}) const;
    // Plain text, the input unchanged (not of the encrypted shape), or null (no key,
    // empty, or not decryptable here). A wrong key is told by the padding and by the
    // result not being such text (or not starting with `mark`). Never throws.
    std::optional<QString> decrypt(const QString& stored, const QString& mark = {}) const;
    // Shape test only; works without a key.
    static bool isEncrypted(const QString& text);

private:
    QByteArray key_;
    bool initialised_ = false;
};

// A pulled vault row with "password" and "pin" encrypted where they were plain.
// `heldBack` is set when a plain secret is present but cannot be encrypted
// (no key, or the cipher failed): such a row must not be stored.
Json encryptVaultSecrets(const Json& row, bool* heldBack = nullptr);

// A queued "vault" payload as the change queue keeps it: every non-empty
// "password" and "pin", also inside the "__taban" baseline, in this device's
// cipher form (whatever its shape, so the push gives back exactly what was
// typed). Throws when a secret cannot be encrypted: nothing is queued in plain text.
Json sealQueuedVaultSecrets(const Json& payload);
// The payload with those secrets decrypted again, as they were typed.
// A value without the cipher shape is an older queue's plain text and passes
// as it is; none when a cipher-shaped secret cannot be decrypted here.
std::optional<Json> openQueuedVaultSecrets(const Json& payload);

// A vault row (or a list of rows) as it goes to the backend: every non-empty
// "password" and "pin", taken as typed, in the encrypted text form other devices
// read. Throws when a secret cannot be encrypted: nothing leaves in plain text.
Json vaultSecretsForBackend(const Json& rows);

}  // namespace qw
