#pragma once
// The vault key in the desktop keyring (Secret Service) through QtKeychain.
#include "sync/encrypt_service.h"

namespace qw {

class KeychainEncryptKeyStore : public EncryptKeyStore {
public:
    explicit KeychainEncryptKeyStore(QString service = QStringLiteral("Quillworth"));
    // The keyring answers asynchronously; these wait for it in a local event loop,
    // which is fine for the one read at start-up and the rare write of a new key.
    std::optional<QByteArray> read(const QString& name) override;
    bool write(const QString& name, const QByteArray& value) override;

private:
    QString service_;
};

}  // namespace qw
