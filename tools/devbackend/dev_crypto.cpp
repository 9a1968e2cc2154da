/*
 * Turns bytes and JSON into base64url text, random tokens, HS256 tokens and password hashes, and
 * checks the last two again. signJwt and verifyJwt share one encoding and need the same secret.
 * hashPassword writes its parameters beside the hash, and verifyPassword reads them back from
 * there. A failing random or key derivation call throws, so an unfilled buffer is never returned.
 */
#include "dev_crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace qw::dev {

namespace {
// Without padding 32 bytes become 43 characters instead of 44, and no '=' needs escaping in a URL.
constexpr auto kB64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

QByteArray base64UrlEncode(const QByteArray& data) { return data.toBase64(kB64Url); }

// A character outside the alphabet fails the whole text instead of being skipped. Failure and
// empty input both give an empty array, so a caller can't tell them apart.
QByteArray base64UrlDecode(const QByteArray& text) {
    auto r =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}

QByteArray randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("no secure random bytes available");
    return out;
}

QString randomToken(int bytes) { return QString::fromLatin1(base64UrlEncode(randomBytes(bytes))); }

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must match first.
// Its run time does not show where the contents differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString signJwt(const Json& claims, const QByteArray& secret) {
    const Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray h = base64UrlEncode(QByteArray::fromStdString(header.dump()));
    const QByteArray p = base64UrlEncode(QByteArray::fromStdString(claims.dump()));
    const QByteArray input = h + '.' + p;
    const QByteArray sig = QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(input + '.' + base64UrlEncode(sig));
}

JwtResult verifyJwt(const QString& token, const QByteArray& secret, qint64 nowSecs) {
    JwtResult r;
    const QStringList parts = token.split('.');
    if (parts.size() != 3) return r;
    // A header or payload that does not decode becomes empty, fails to parse below and stays
    // malformed. An undecodable signature is empty too and ends as badSignature, since it is not
    // 32 bytes long.
    const QByteArray headerText = base64UrlDecode(parts[0].toLatin1());
    const QByteArray payload = base64UrlDecode(parts[1].toLatin1());
    const QByteArray sig = base64UrlDecode(parts[2].toLatin1());
    Json header;
    try {
        header = Json::parse(headerText.toStdString());
        // claims is filled before the signature is checked, so callers may rely on it only when
        // check is ok.
        r.claims = Json::parse(payload.toStdString());
    } catch (const std::exception&) {
        return r;
    }
    if (!header.is_object() || header.value("alg", "") != "HS256" || !r.claims.is_object()) return r;
    // The digest is taken over the text as received. Dumping the parsed JSON again could change
    // spacing or escapes and with them the digest.
    const QByteArray input = (parts[0] + '.' + parts[1]).toLatin1();
    const QByteArray expect = QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256);
    if (!constantTimeEquals(expect, sig)) {
        r.check = JwtCheck::badSignature;
        return r;
    }
    // The second named by exp is already too late: exp 1000 passes at 999 and is expired at 1000.
    if (r.claims.contains("exp") && r.claims["exp"].is_number() && r.claims["exp"].get<qint64>() <= nowSecs) {
        r.check = JwtCheck::expired;
        return r;
    }
    r.check = JwtCheck::ok;
    return r;
}

namespace {
QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray pw = password.toUtf8();
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                          salt.size(), iterations, EVP_sha256(), out.size(),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}
}  // namespace

QString hashPassword(const QString& password, int iterations) {
    // A new salt each time gives one password different stored texts, so they can't be compared as
    // strings.
    const QByteArray salt = randomBytes(16);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(base64UrlEncode(salt)),
             QString::fromLatin1(base64UrlEncode(pbkdf2(password, salt, iterations))));
}

bool verifyPassword(const QString& password, const QString& stored) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    bool ok = false;
    // The count comes from the stored text, so hashes made with another count still verify.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1) return false;
    const QByteArray salt = base64UrlDecode(parts[2].toLatin1());
    const QByteArray expect = base64UrlDecode(parts[3].toLatin1());
    return constantTimeEquals(pbkdf2(password, salt, iterations), expect);
}

}  // namespace qw::dev
