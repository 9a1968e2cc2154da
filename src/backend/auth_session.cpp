/*
 * Translates between the auth service's JSON and the AuthUser and AuthSession structs. Reading is
 * tolerant of text fields with the wrong type, which count as missing, but a session lacking
 * either token is refused. What AuthSession::toJson writes can be read back by fromJson, so a
 * session can be stored and restored.
 */
#include "backend/auth_session.h"

namespace qw {

namespace {
std::optional<QString> optText(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return std::nullopt;
    const QString s = QString::fromStdString(j[key].get<std::string>());
    // An empty text counts as missing: an empty phone leaves the field unset, and an empty token
    // makes the session invalid.
    if (s.isEmpty()) return std::nullopt;
    return s;
}
}  // namespace

AuthUser AuthUser::fromJson(const Json& j) {
    AuthUser u;
    if (!j.is_object()) return u;
    // Kept whole because toJson returns it; a change made only to the parsed fields is not written
    // out.
    u.raw = j;
    u.id = optText(j, "id").value_or(QString());
    u.email = optText(j, "email");
    u.phone = optText(j, "phone");
    u.emailConfirmedAt = optText(j, "email_confirmed_at");
    u.phoneConfirmedAt = optText(j, "phone_confirmed_at");
    if (j.contains("user_metadata") && j["user_metadata"].is_object()) u.userMetadata = j["user_metadata"];
    if (j.contains("app_metadata") && j["app_metadata"].is_object()) u.appMetadata = j["app_metadata"];
    return u;
}

std::optional<AuthSession> AuthSession::fromJson(const Json& j, qint64 nowSecs) {
    if (!j.is_object()) return std::nullopt;
    const auto access = optText(j, "access_token");
    const auto refresh = optText(j, "refresh_token");
    if (!access || !refresh) return std::nullopt;
    AuthSession s;
    s.accessToken = *access;
    s.refreshToken = *refresh;
    s.tokenType = optText(j, "token_type").value_or(QStringLiteral("bearer"));
    s.expiresIn = j.value("expires_in", Json(0)).is_number() ? j["expires_in"].get<qint64>() : 0;
    // A given expires_at wins, so a stored session keeps its old expiry when it is read again
    // later. Without one, nowSecs 1000 and expires_in 3600 give 4600.
    if (j.contains("expires_at") && j["expires_at"].is_number())
        s.expiresAt = j["expires_at"].get<qint64>();
    else
        s.expiresAt = nowSecs + s.expiresIn;
    if (j.contains("user")) s.user = AuthUser::fromJson(j["user"]);
    return s;
}

Json AuthSession::toJson() const {
    return Json{{"access_token", accessToken.toStdString()},
                {"token_type", tokenType.toStdString()},
                {"expires_in", expiresIn},
                {"expires_at", expiresAt},
                {"refresh_token", refreshToken.toStdString()},
                {"user", user.raw}};
}

QString authEventName(AuthEvent e) {
    switch (e) {
    case AuthEvent::initialSession: return QStringLiteral("INITIAL_SESSION");
    case AuthEvent::signedIn: return QStringLiteral("SIGNED_IN");
    case AuthEvent::signedOut: return QStringLiteral("SIGNED_OUT");
    case AuthEvent::tokenRefreshed: return QStringLiteral("TOKEN_REFRESHED");
    case AuthEvent::userUpdated: return QStringLiteral("USER_UPDATED");
    case AuthEvent::passwordRecovery: return QStringLiteral("PASSWORD_RECOVERY");
    }
    // Reached only by a value outside the enum; with no default case the compiler can warn about
    // an event that has no name yet.
    return {};
}

}  // namespace qw
