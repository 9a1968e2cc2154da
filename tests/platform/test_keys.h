/*
 * Makes a throwaway key pair in memory, hands out its public half as PEM and signs data with the
 * private half, so tests can check signatures without key files.
 */
#pragma once
// Signing keys made at run time (no private key is ever stored in the tree).
#include <QByteArray>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace qw::testing {

class TestSigningKey {
public:
    explicit TestSigningKey(const char* type = "ED25519") : ec_(QByteArray(type) == "EC") {
        // EC needs a curve as an extra argument; other types are made from their name alone.
        key_ = ec_ ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256") : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
    }
    ~TestSigningKey() { EVP_PKEY_free(key_); }
    // The destructor frees the key, so a copy would free it twice.
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QByteArray publicPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key_);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // Copied before BIO_free, as data points into memory the BIO owns.
        QByteArray out(data, int(n));
        BIO_free(bio);
        return out;
    }

    QByteArray sign(const QByteArray& data) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 hashes internally and must get no digest; EC signs a SHA-256 digest.
        EVP_DigestSignInit(ctx, nullptr, ec_ ? EVP_sha256() : nullptr, nullptr, key_);
        size_t len = 0;
        // Without a buffer this only reports the largest possible size.
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.constData()),
                       size_t(data.size()));
        QByteArray sig(int(len), '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        // An EC signature can be shorter than that size.
        sig.resize(int(len));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    bool ec_;
    EVP_PKEY* key_ = nullptr;
};

}  // namespace qw::testing
