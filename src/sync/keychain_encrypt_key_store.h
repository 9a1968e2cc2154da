#pragma once
// The vault key in the desktop keyring (Secret Service) through QtKeychain.
#include "core/errors.h"
#include "sync/encrypt_service.h"

namespace qw {

// The keyring did not answer (locked, no Secret Service): the key is unknown, not absent.
class KeyringUnavailable : public AppException {
public:
    explicit KeyringUnavailable(const QString& why) : AppException(why.toStdString()) {}
};

class KeychainEncryptKeyStore : public EncryptKeyStore {
public:
    explicit KeychainEncryptKeyStore(QString service = QStringLiteral("Quillworth"));
    // The keyring answers asynchronously; these wait for it in a local event loop,
    // which is fine for the one read at start-up and the rare write of a new key.
    // Throws KeyringUnavailable when the keyring fails; nothing means no key stored yet.
    std::optional<QByteArray> read(const QString& name) override;
    bool write(const QString& name, const QByteArray& value) override;

private:
    QString service_;
};

}  // namespace qw
