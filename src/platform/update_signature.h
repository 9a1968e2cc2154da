#pragma once
// Detached signatures over downloaded files. The public key is PEM text
// (SubjectPublicKeyInfo); Ed25519 keys sign the raw bytes, EC P-256 keys sign
// their SHA-256 digest (ECDSA, DER signature).
#include <QByteArray>
#include <QString>

namespace qw {

struct SignatureCheck {
    bool valid = false;
    QString error;  // why it is not valid
};

SignatureCheck verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem);

// Lower-case hexadecimal SHA-256 digest.
QString sha256Hex(const QByteArray& data);

}  // namespace qw
