#pragma once
// Small crypto helpers of the stand-in: base64url, HS256 tokens, password
// hashing and random secrets. Built on OpenSSL libcrypto.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace qw::dev {

using Json = nlohmann::ordered_json;

QByteArray base64UrlEncode(const QByteArray& data);
QByteArray base64UrlDecode(const QByteArray& text);

// Cryptographically secure random bytes.
QByteArray randomBytes(int count);
// Random text usable as a token (base64url of `bytes` random bytes).
QString randomToken(int bytes = 32);
QString sha256Hex(const QByteArray& data);
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// HS256 JSON web tokens.
QString signJwt(const Json& claims, const QByteArray& secret);

enum class JwtCheck { ok, malformed, badSignature, expired };
struct JwtResult {
    JwtCheck check = JwtCheck::malformed;
    Json claims;
};
// `nowSecs` is compared with the "exp" claim when there is one.
JwtResult verifyJwt(const QString& token, const QByteArray& secret, qint64 nowSecs);

// Salted PBKDF2-HMAC-SHA256, stored as "pbkdf2-sha256$iterations$salt$hash".
QString hashPassword(const QString& password, int iterations);
bool verifyPassword(const QString& password, const QString& stored);

}  // namespace qw::dev
