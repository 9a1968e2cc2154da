/*
 * Makes SHA-256 digests as text and checks detached signatures with OpenSSL. verifySignature
 * rejects empty input, parses the key, picks the digest by key type and verifies in one call; each
 * early return leaves valid false with the reason in error.
 */
#include "platform/update_signature.h"

#include <QCryptographicHash>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace qw {

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

SignatureCheck verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem) {
    SignatureCheck out;
    if (publicKeyPem.trimmed().isEmpty()) {
        out.error = QStringLiteral("no update signing key configured");
        return out;
    }
    if (signature.isEmpty()) {
        out.error = QStringLiteral("no signature published");
        return out;
    }
    // The BIO reads the PEM bytes in place without copying them, so publicKeyPem must stay
    // unchanged while it is in use.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())),
                                                  &BIO_free);
    if (!bio) {
        out.error = QStringLiteral("out of memory");
        return out;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    if (!key) {
        out.error = QStringLiteral("the configured signing key is not a PEM public key");
        return out;
    }
    // Stays null for Ed25519, which hashes the message itself and makes OpenSSL refuse a separate
    // digest; EC keys need one named.
    const EVP_MD* md = nullptr;
    const int type = EVP_PKEY_get_base_id(key.get());
    if (type == EVP_PKEY_EC) {
        md = EVP_sha256();
    } else if (type != EVP_PKEY_ED25519) {
        out.error = QStringLiteral("unsupported signing key type");
        return out;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1) {
        out.error = QStringLiteral("cannot set up signature check");
        return out;
    }
    // Ed25519 works only through this one-shot call, not through update and final steps, so the
    // whole data must be in memory.
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                    size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                                    size_t(data.size()));
    // Only 1 means a match: a malformed signature can give a negative result, which would count as
    // true in a plain test.
    out.valid = rc == 1;
    if (!out.valid) out.error = QStringLiteral("signature does not match the file");
    return out;
}

}  // namespace qw
