#include "backend/supabase_call.h"

#include "backend/backend_fault.h"

namespace qw {

std::chrono::milliseconds chooseCallTimeout(std::optional<std::chrono::milliseconds> given, ConnectivityState state) {
    using namespace std::chrono_literals;
    if (given) return *given;
    switch (state) {
    case ConnectivityState::online: return 15s;
    case ConnectivityState::limited: return 30s;
    case ConnectivityState::offline: return 5s;
    }
    return 5s;
}

bool isExpiredSessionError(const std::optional<QString>& code, const QString& message) {
    if (code) {
        const QString c = code->toLower();
        if (c == QLatin1String("401") || c == QLatin1String("pgrst301")) return true;
    }
    const QString m = message.toLower();
    return m.contains(QLatin1String("jwt expired")) || m.contains(QLatin1String("jwt is expired")) ||
           m.contains(QLatin1String("invalid jwt"));
}

QCoro::Task<bool> refreshSessionOnce() {
    BackendClient* client = BackendClient::instance();
    if (!client) co_return false;
    try {
        const std::optional<AuthSession> s = co_await client->refreshSession();
        co_return s.has_value();
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[supabaseCall] refreshSession failed: ") + errorText(e));
    }
    co_return false;
}

namespace detail {

ExpiryProbe expiryProbeOf(const std::exception_ptr& error) {
    ExpiryProbe p;
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        p.applies = true;
        p.code = QString::number(e.status());
        p.message = e.message();
    } catch (const RestError& e) {
        p.applies = true;
        if (!e.code().isEmpty()) p.code = e.code();
        p.message = e.message();
    } catch (const StorageError& e) {
        p.applies = true;
        if (e.status()) p.code = QString::number(*e.status());
        p.message = e.message();
    } catch (...) {}
    return p;
}

QString currentAccessToken() {
    BackendClient* c = BackendClient::instance();
    if (!c || !c->currentSession()) return {};
    return c->currentSession()->accessToken;
}

}  // namespace detail

std::optional<QString> currentUserIdOf(const BackendClient* client) {
    if (!client || !client->currentSession()) return std::nullopt;
    const QString id = client->currentSession()->user.id;
    if (id.isEmpty()) return std::nullopt;
    return id;
}

std::optional<QString> currentUserId() { return currentUserIdOf(BackendClient::instance()); }
std::optional<QString> currentUserIdViaProvider() { return currentUserIdOf(BackendClient::instance()); }

std::optional<QString> currentUserEmailOf(const BackendClient* client) {
    if (!client || !client->currentSession()) return std::nullopt;
    return client->currentSession()->user.email;
}

std::optional<QString> currentUserDisplayNameOf(const BackendClient* client) {
    if (!client || !client->currentSession()) return std::nullopt;
    const Json& meta = client->currentSession()->user.userMetadata;
    for (const char* key : {"display_name", "full_name"}) {
        if (!meta.is_object() || !meta.contains(key) || meta[key].is_null()) continue;
        const Json& v = meta[key];
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    }
    return std::nullopt;
}

namespace {
QCoro::Task<Json> callAdminRpc(BackendClient* client) {
    Json params = Json::object();
    co_return co_await client->rpc(QString::fromUtf8("current_user_is_admin"), params);
}
}  // namespace

QCoro::Task<bool> isCurrentUserAdmin(BackendClient* client) {
    if (!client) co_return false;
    try {
        std::function<QCoro::Task<Json>()> call = [client] { return callAdminRpc(client); };
        const Json answer = co_await supabaseCall<Json>(call);
        co_return answer.is_boolean() && answer.get<bool>();
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[supabaseCall] current_user_is_admin failed: ") + errorText(e));
    }
    co_return false;
}

QCoro::Task<void> checkSession() {
    BackendClient* client = BackendClient::instance();
    if (!client || !client->currentSession()) co_return;
    if (!client->isSessionExpired()) co_return;
    std::optional<QString> invalidMessage;
    try {
        co_await client->refreshSession();
    } catch (const AuthRetryableError&) {
        debugLog(QString::fromUtf8("[SessionCheck] Network error (offline) — keeping session."));
    } catch (const AuthError& e) {
        // A refused public key is the program's setting, not a sign that this session ended.
        if (backendFaultOf(std::current_exception()).kind == BackendFaultKind::keyRejected)
            debugLog(QString::fromUtf8("[SessionCheck] The server refuses the public key — keeping session: ") +
                     e.message());
        else
            invalidMessage = e.message();
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[SessionCheck] Non-auth error (ignored): ") + errorText(e));
    }
    if (!invalidMessage) co_return;
    debugLog(QString::fromUtf8("[SessionCheck] Session invalid (") + *invalidMessage +
             QString::fromUtf8(") — signing out."));
    try {
        auto signingOut = signOutByUser();
        co_await std::move(signingOut);
    } catch (...) {}
}

QCoro::Task<void> signOutByUser() {
    BackendClient* client = BackendClient::instance();
    if (!client) co_return;
    auto signingOut = client->signOut(SignOutReason::userRequested);
    co_await std::move(signingOut);
}

}  // namespace qw
