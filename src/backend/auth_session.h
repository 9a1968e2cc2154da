#pragma once
// The signed-in user and session as the auth service describes them.
#include "core/json.h"

#include <QString>
#include <optional>

namespace qw {

struct AuthUser {
    QString id;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> emailConfirmedAt;
    std::optional<QString> phoneConfirmedAt;
    Json userMetadata = Json::object();
    Json appMetadata = Json::object();
    Json raw = Json::object();  // the whole user object as received

    static AuthUser fromJson(const Json& j);
    Json toJson() const { return raw; }
};

struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;  // seconds since the epoch
    AuthUser user;

    static constexpr qint64 kExpiryMarginSecs = 30;
    // Counts as expired from 30 s before its expiry time; a token that lives a minute or
    // less from half its lifetime, so a fresh one is not taken for expired.
    bool isExpired(qint64 nowSecs) const {
        const qint64 margin = expiresIn > 0 && expiresIn < 2 * kExpiryMarginSecs ? expiresIn / 2 : kExpiryMarginSecs;
        return expiresAt - margin <= nowSecs;
    }

    // `nowSecs` fills the expiry time when the answer only carries expires_in.
    static std::optional<AuthSession> fromJson(const Json& j, qint64 nowSecs);
    Json toJson() const;
};

enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated, passwordRecovery };

QString authEventName(AuthEvent e);

}  // namespace qw
