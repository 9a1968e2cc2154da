/*
 * Encrypts and decrypts texts with one device key and applies this to the secrets in vault rows.
 * init or setKey has to supply the key first: until then encrypt throws and decrypt gives null.
 * Pulled rows go through encryptVaultSecrets, which leaves cipher-shaped values alone, while
 * queued payloads and rows for the backend are encrypted whatever their shape. A queued payload
 * must therefore be opened with openQueuedVaultSecrets before vaultSecretsForBackend, or its
 * secrets would be encrypted twice.
 */
#include "sync/encrypt_service.h"

#include "core/log.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>
#include <memory>

namespace qw {

namespace {

std::unique_ptr<EncryptService>& encryptSlot() {
    static std::unique_ptr<EncryptService> s;
    return s;
}

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Key and IV go in as bare pointers without a length, so the caller must have made sure of 32 and
// 16 bytes. Encrypting 20 bytes gives 32: update writes one full block, final the remaining 4
// bytes plus 12 of padding.
QByteArray runCipher(bool encrypting, const QByteArray& key, const QByteArray& iv, const QByteArray& in) {
    CipherCtx c;
    if (!c.ctx) throw std::runtime_error("cipher context unavailable");
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, k, v, encrypting ? 1 : 0) != 1)
        throw std::runtime_error("cipher init failed");
    // Padding adds at most 16 bytes, and decryption may need one spare block, so 32 extra bytes
    // cover both directions.
    QByteArray out(in.size() + 32, Qt::Uninitialized);
    int n = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(c.ctx, o, &n, reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) != 1)
        throw std::runtime_error("cipher update failed");
    // When decrypting, this step checks the padding, the first place where a wrong key can show.
    if (EVP_CipherFinal_ex(c.ctx, o + n, &tail) != 1)
        throw std::runtime_error(encrypting ? "cipher final failed" : "bad padding");
    out.resize(n + tail);
    return out;
}

std::optional<QByteArray> strictBase64(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    for (QChar ch : text)
        if (ch.unicode() > 0x7f) return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

// Whether decrypted bytes are a secret a person could have typed: valid UTF-8 without control
// characters other than tab and line breaks, and without noncharacters. CBC here has no tag, so
// this is what tells a wrong key: its garbage ends on valid padding about once in 256, but such
// garbage also passes this test only about once in a hundred thousand (15 random bytes or more).
bool isReadableText(const QByteArray& utf8) {
    // decrypt relies on this too: a cipher holding nothing but the mark is refused.
    if (utf8.isEmpty()) return false;
    const QString text = QString::fromUtf8(utf8);
    if (text.toUtf8() != utf8) return false;  // invalid or overlong sequences came back replaced
    // Whole code points are needed here: a character above U+FFFF is two surrogates in a QString.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
        if (c >= 0x7f && c <= 0x9f) return false;
        // The mask catches the last two code points of each plane, such as U+FFFE and U+1FFFF.
        if ((c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe) return false;
    }
    return true;
}

}  // namespace

EncryptService& EncryptService::instance() {
    if (!encryptSlot()) encryptSlot() = std::make_unique<EncryptService>();
    return *encryptSlot();
}

// References taken from instance() earlier dangle after this; the next instance() call builds a
// service without a key.
void EncryptService::resetInstance() { encryptSlot().reset(); }

bool EncryptService::init(EncryptKeyStore& store) {
    if (isInitialised()) return true;
    key_.clear();
    initialised_ = false;
    const std::optional<QByteArray> stored = store.read(kKeyName);
    if (stored && !stored->isEmpty()) {
        const auto key = QByteArray::fromBase64Encoding(*stored, QByteArray::AbortOnBase64DecodingErrors);
        if (key && key.decoded.size() == kKeyBytes) {
            setKey(key.decoded);
            return true;
        }
        // The entry stays: a new key would make every stored secret unreadable for good.
        debugLog(QStringLiteral("[EncryptService] init error: the stored key is not a 32-byte Base64 text"));
        return false;
    }
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) != 1) {
        debugLog(QStringLiteral("[EncryptService] init error: secure random unavailable"));
        return false;
    }
    // The key is adopted only once it is stored; otherwise secrets encrypted now would be
    // unreadable after a restart.
    if (!store.write(kKeyName, key.toBase64())) {
        debugLog(QStringLiteral("[EncryptService] init error: the key could not be stored"));
        return false;
    }
    setKey(key);
    return true;
}

void EncryptService::setKey(const QByteArray& key) {
    // Checked before any change, so a refused key leaves the current one in use.
    if (key.size() != kKeyBytes) throw std::invalid_argument("key must be 32 bytes");
    key_ = key;
    initialised_ = true;
}

std::optional<QString> EncryptService::encrypt(const QString& plain, const QString& mark) const {
    if (!isInitialised()) throw EncryptServiceStateError("[EncryptService] Cannot encrypt: service not initialized");
    if (plain.isEmpty()) return std::nullopt;
    // What would not read back would later pass for another device's value.
    const QByteArray utf8 = plain.toUtf8();
    // The second test catches an unpaired surrogate: toUtf8 replaces it, leaving valid bytes that
    // no longer match the typed text. The mark is not tested, as it may hold control characters.
    if (!isReadableText(utf8) || QString::fromUtf8(utf8) != plain)
        throw EncryptTextError("[EncryptService] Cannot encrypt: the text holds control or invalid characters");
    try {
        QByteArray iv(kIvBytes, Qt::Uninitialized);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kIvBytes) != 1)
            throw std::runtime_error("secure random unavailable");
        // The text "1234" with the 10-byte queue mark is 14 bytes, padded to 16; IV and cipher
        // each take 24 Base64 characters, so the result has 49 with the colon.
        const QByteArray cipher = runCipher(true, key_, iv, mark.toUtf8() + utf8);
        return QString::fromLatin1(iv.toBase64()) + QLatin1Char(':') + QString::fromLatin1(cipher.toBase64());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[EncryptService] encrypt error: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

std::optional<QString> EncryptService::decrypt(const QString& stored, const QString& mark) const {
    if (!isInitialised() || stored.isEmpty()) return std::nullopt;
    const QStringList parts = stored.split(QLatin1Char(':'));
    // "12:34:56" has three parts and comes back unchanged; a text with exactly one colon must pass
    // the checks below or gives null.
    if (parts.size() != 2) return stored;
    try {
        const std::optional<QByteArray> iv = strictBase64(parts[0]);
        const std::optional<QByteArray> cipher = strictBase64(parts[1]);
        if (!iv || !cipher) throw std::runtime_error("invalid base64");
        if (iv->size() != kIvBytes) throw std::runtime_error("IV is not 16 bytes");
        if (cipher->isEmpty() || cipher->size() % 16 != 0)
            throw std::runtime_error("cipher text is not a multiple of 16 bytes");
        QByteArray plain = runCipher(false, key_, *iv, *cipher);
        const QByteArray markBytes = mark.toUtf8();
        // The mark has to come off before the text test, since its control characters would fail
        // it. For the same reason a queue value opened without the mark gives null.
        if (!plain.startsWith(markBytes)) throw std::runtime_error("wrong key: the mark is missing");
        plain.remove(0, markBytes.size());
        if (!isReadableText(plain)) throw std::runtime_error("wrong key: the result is not text");
        return QString::fromUtf8(plain);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[EncryptService] decrypt error (possibly from another device): ") +
                 QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// "abcd:efgh" passes as well, although its first part decodes to only 3 bytes, too short for an
// IV; whether a value opens here is known only from decrypt.
bool EncryptService::isEncrypted(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) return false;
    return strictBase64(parts[0]).has_value() && strictBase64(parts[1]).has_value();
}

Json encryptVaultSecrets(const Json& row, bool* heldBack) {
    if (heldBack) *heldBack = false;
    if (!row.is_object()) return row;
    const EncryptService& service = EncryptService::instance();
    Json out = row;
    for (const char* key : {"password", "pin"}) {
        const auto it = row.find(key);
        if (it == row.end() || !it->is_string()) continue;
        const QString value = QString::fromStdString(it->get<std::string>());
        // A value already in cipher shape stays as it is; a second layer would need two
        // decryptions.
        if (value.isEmpty() || EncryptService::isEncrypted(value)) continue;
        // A plain secret is never stored as it came: without a key the row waits.
        if (!service.isInitialised()) {
            // The plain secret is still in the returned row, so the caller must look at heldBack
            // before storing it.
            if (heldBack) *heldBack = true;
            continue;
        }
        try {
            if (const std::optional<QString> enc = service.encrypt(value)) out[key] = enc->toStdString();
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[Vault] ") + QLatin1String(key) +
                     QStringLiteral(" could not be encrypted, row held back until the next pull: ") +
                     QString::fromUtf8(e.what()));
            if (heldBack) *heldBack = true;
        }
    }
    return out;
}

namespace {

const char* const kQueuedSecretKeys[] = {"password", "pin"};
// Sealed queue values carry this mark inside the cipher: garbage of a wrong key must never
// reach the backend as the user's password, and the mark makes that chance negligible.
const QString kQueueMark = QStringLiteral("\x01qw-queue\x01");

// Applies `f` to each non-empty text secret of the map and of its "__taban"
// baseline; false as soon as `f` fails.
template <class F> bool eachQueuedSecret(Json& payload, F&& f) {
    auto visit = [&f](Json& map) {
        if (!map.is_object()) return true;
        for (const char* key : kQueuedSecretKeys) {
            const auto it = map.find(key);
            // Empty secrets are skipped because encrypt gives null for them, which sealedSecrets
            // would turn into a throw.
            if (it == map.end() || !it->is_string() || it->get<std::string>().empty()) continue;
            if (!f(*it)) return false;
        }
        return true;
    };
    if (!visit(payload)) return false;
    // Tested with contains first, since operator[] would add a missing "__taban" to the payload.
    if (payload.is_object() && payload.contains("__taban")) return visit(payload["__taban"]);
    return true;
}

// Every secret of the map encrypted with `mark` sealed in; throws when one cannot be.
Json sealedSecrets(const Json& payload, const QString& mark) {
    // Work is done on a copy: when a later secret throws, the caller's payload is not left half
    // encrypted.
    Json out = payload;
    const EncryptService& service = EncryptService::instance();
    eachQueuedSecret(out, [&service, &mark](Json& value) {
        const std::optional<QString> cipher = service.encrypt(QString::fromStdString(value.get<std::string>()), mark);
        if (!cipher) throw std::runtime_error("Encryption failed — refusing to keep or send plaintext");
        value = cipher->toStdString();
        return true;
    });
    return out;
}

}  // namespace

Json sealQueuedVaultSecrets(const Json& payload) { return sealedSecrets(payload, kQueueMark); }

std::optional<Json> openQueuedVaultSecrets(const Json& payload) {
    Json out = payload;
    const EncryptService& service = EncryptService::instance();
    const bool opened = eachQueuedSecret(out, [&service](Json& value) {
        const QString stored = QString::fromStdString(value.get<std::string>());
        if (!EncryptService::isEncrypted(stored)) return true;
        const std::optional<QString> plain = service.decrypt(stored, kQueueMark);
        // One secret that cannot be opened stops the walk, and the partly opened copy is dropped.
        if (!plain) return false;
        value = plain->toStdString();
        return true;
    });
    if (!opened) return std::nullopt;
    return out;
}

Json vaultSecretsForBackend(const Json& rows) {
    // The empty mark leaves the bare text inside the cipher, the form decrypt opens by default. In
    // a list, a throw on one row gives up the whole result.
    if (!rows.is_array()) return sealedSecrets(rows, QString());
    Json out = Json::array();
    for (const Json& row : rows) out.push_back(sealedSecrets(row, QString()));
    return out;
}

}  // namespace qw
