#pragma once
// Our client of the hosted backend's public wire protocols: auth, REST tables,
// remote procedures, storage and edge functions. One per process
// (instance()); every call is a QCoro task and fails with the typed errors of
// backend_errors.h.
#include "backend/auth_session.h"
#include "backend/backend_config.h"
#include "backend/backend_errors.h"
#include "backend/http_transport.h"
#include "backend/postgrest_query.h"
#include "backend/session_store.h"
#include "backend/with_timeout.h"
#include "core/timer.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qw {

class RealtimeClient;

struct HttpResult {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
};

struct AuthResponse {
    std::optional<AuthSession> session;
    std::optional<AuthUser> user;
};

struct UploadOptions {
    QString contentType = QStringLiteral("application/octet-stream");
    QString cacheControl = QStringLiteral("3600");
    bool upsert = false;
};

struct ListOptions {
    int limit = 100;
    int offset = 0;
    QString sortColumn = QStringLiteral("name");
    bool ascending = true;
    QString search;
};

// Where the body of a successful (2xx) answer goes, piece by piece, instead of into memory. Other
// answers keep the start of their body for their error.
struct BodyReceiver {
    // Once the answer's headers came; false ends the request.
    std::function<bool(const QList<QPair<QByteArray, QByteArray>>& headers)> started;
    // Each piece as it comes; false ends the request.
    std::function<bool(QByteArrayView piece)> piece;
};

enum class SignOutReason { userRequested, sessionInvalid, forcedLogout, other };

// The deadline of the requests started while it lives (supabaseCall sets
// it around starting its call, so the request ends when the call gives up).
// With a shared RequestDeadline the requests end when it passes and keep no
// timer of their own.
class RequestDeadlineScope {
public:
    explicit RequestDeadlineScope(std::chrono::milliseconds bound, std::shared_ptr<RequestDeadline> deadline = {});
    ~RequestDeadlineScope();
    RequestDeadlineScope(const RequestDeadlineScope&) = delete;
    RequestDeadlineScope& operator=(const RequestDeadlineScope&) = delete;
    static std::optional<std::chrono::milliseconds> current();
    static std::shared_ptr<RequestDeadline> currentDeadline();

private:
    std::optional<std::chrono::milliseconds> previous_;
    std::shared_ptr<RequestDeadline> previousDeadline_;
};

// A request is written out by the thread that sent it, at once on a kept connection, or
// once a new one is up. Work done right after sending holds such a request up for as long
// as it runs; a caller with work to do waits until the body is written out.
class BodyHandOver : public QObject {
    Q_OBJECT
public:
    bool done() const { return done_; }
    // Written out, or the request ended without sending it.
    void finish() {
        if (std::exchange(done_, true)) return;
        emit handedOver();
    }

signals:
    void handedOver();

private:
    bool done_ = false;
};

class BackendClient : public QObject {
    Q_OBJECT
public:
    BackendClient(BackendConfig config, std::shared_ptr<SessionStore> store, QObject* parent = nullptr);
    ~BackendClient() override;

    // The process-wide client (none until set).
    static BackendClient* instance();
    static void setInstance(BackendClient* client);

    const BackendConfig& config() const { return config_; }
    // Where the configuration is read again (the `.env` the program started from); none
    // keeps the address for the client's life.
    void setConfigSource(std::function<std::optional<BackendConfig>()> source);
    // Reads it again; true when the address or key changed and the client now uses them.
    bool reloadConfig();
    QString restUrl() const { return config_.url + QStringLiteral("/rest/v1"); }

    // Seconds since the epoch; tests move it.
    void setClock(std::function<qint64()> nowSecs) { nowSecs_ = std::move(nowSecs); }
    qint64 nowSecs() const { return nowSecs_(); }
    // Bound of each request sent outside supabaseCall and of auth requests
    // (0: the time-out the connectivity state chooses). It covers the whole
    // transfer, not only the wait for the first byte.
    void setRequestTimeout(std::chrono::milliseconds t) { requestTimeout_ = t; }
    std::chrono::milliseconds requestTimeout() const;
    // The most of an answer kept in memory (HttpTransport::kMaxAnswerBytes; tests use less).
    void setMaxAnswerBytes(qint64 bytes) { http_.setMaxAnswerBytes(bytes); }
    // Refresh shortly before expiry in the background, and before a request
    // that would carry an expired token.
    void setAutoRefresh(bool on);
    // Where the background refresh takes its timer from (tests drive it).
    void setTimerSource(TimerSource& timers);

    // ---- auth ----
    const std::optional<AuthSession>& currentSession() const { return session_; }
    std::optional<AuthUser> currentUser() const;
    bool isSessionExpired() const;
    // Reads the kept session (refreshing it when expired); raises initialSession.
    QCoro::Task<std::optional<AuthSession>> restoreSession();
    QCoro::Task<AuthResponse> signUp(QString email, QString password, Json data = Json::object(),
                                     QString redirectTo = {});
    QCoro::Task<AuthSession> signInWithPassword(QString email, QString password);
    QCoro::Task<AuthSession> signInWithPhonePassword(QString phone, QString password);
    // One refresh at a time: a caller that arrives while one runs waits for it
    // and gets its result. Fails with AuthError; none without a session.
    QCoro::Task<std::optional<AuthSession>> refreshSession();
    bool isRefreshRunning() const { return refreshRunning_; }
    QCoro::Task<AuthUser> getUser();
    QCoro::Task<AuthUser> updateUser(Json attributes);  // email, password, phone, data
    // Signs out on this device: the local session goes even when the server
    // cannot be told.
    QCoro::Task<void> signOut(SignOutReason reason = SignOutReason::other);
    SignOutReason lastSignOutReason() const { return lastSignOutReason_; }
    QCoro::Task<void> resetPasswordForEmail(QString email, QString redirectTo = {});
    QCoro::Task<void> resend(QString type, QString emailOrPhone, QString redirectTo = {});
    QCoro::Task<void> signInWithOtp(QString phone, bool createUser = true);
    QCoro::Task<AuthSession> verifyOtp(QString type, QString emailOrPhone, QString token);
    QCoro::Task<Json> health();
    // Adopts a session received another way (e.g. from a confirmation link).
    void setSession(const AuthSession& session, AuthEvent event = AuthEvent::signedIn);

    // ---- REST ----
    QueryBuilder from(const QString& table) { return QueryBuilder(this, table); }
    QCoro::Task<QueryResult> runQuery(QueryBuilder query);
    QCoro::Task<Json> rpc(QString name, Json params = Json::object());

    // ---- storage ----
    QCoro::Task<QString> upload(QString bucket, QString path, QByteArray data, UploadOptions options = {});
    QCoro::Task<QByteArray> download(QString bucket, QString path);
    // The same object streamed to `receiver`, ending after `timeout`; a receiver that refuses
    // ends it with a NetworkException (OperationCanceledError).
    QCoro::Task<void> downloadTo(QString bucket, QString path, BodyReceiver receiver,
                                 std::chrono::milliseconds timeout);
    QCoro::Task<Json> removeObjects(QString bucket, QStringList paths);
    QCoro::Task<Json> listObjects(QString bucket, QString prefix, ListOptions options = {});
    QString publicUrl(const QString& bucket, const QString& path) const;
    QCoro::Task<QString> createSignedUrl(QString bucket, QString path, int expiresInSecs);

    // ---- realtime (one socket per client, made on first use) ----
    RealtimeClient& realtime();

    // ---- edge functions ----
    QCoro::Task<Json> invokeFunction(QString name, Json body = Json::object());
    // The same with the answer's status and raw body (a refused call still throws).
    QCoro::Task<HttpResult> invokeFunctionResult(QString name, Json body = Json::object());

    // Low level: one request with the key and bearer headers. It ends after
    // `timeout` (the client's bound when none), or when `deadline` passes if
    // one is given that has not passed yet.
    QCoro::Task<HttpResult> send(QString method, QString pathAndQuery, QByteArray body,
                                 QList<QPair<QByteArray, QByteArray>> headers,
                                 std::optional<std::chrono::milliseconds> timeout = {},
                                 std::shared_ptr<RequestDeadline> deadline = {}, BodyReceiver receiver = {});

    // Requests sent and not yet answered; cancelling them resumes their callers with an error.
    int openRequests() const { return http_.openExchanges(); }
    void abortOpenRequests() { http_.abortAll(); }
    // The hand-over of the body of the latest request sent with one (none before the first).
    std::shared_ptr<BodyHandOver> lastBodyHandOver() const { return lastBody_; }

signals:
    void authStateChanged(qw::AuthEvent event);
    void refreshFinished();

private:
    enum class Api { auth, rest, storage, functions };
    QCoro::Task<HttpResult> request(Api api, QString method, QString pathAndQuery, QByteArray body,
                                    QList<QPair<QByteArray, QByteArray>> headers);
    QCoro::Task<HttpResult> boundRequest(Api api, QString method, QString pathAndQuery, QByteArray body,
                                         QList<QPair<QByteArray, QByteArray>> headers, std::chrono::milliseconds bound,
                                         std::shared_ptr<RequestDeadline> deadline, BodyReceiver receiver = {});
    QCoro::Task<HttpResult> postJson(Api api, QString path, const Json& body);
    QCoro::Task<AuthSession> tokenRequest(QString grant, Json body);
    QCoro::Task<std::optional<AuthSession>> doRefresh();
    QCoro::Task<QString> bearerFor(Api api);
    void adoptSession(std::optional<AuthSession> session, AuthEvent event);
    void persistSession();
    void scheduleAutoRefresh();
    [[noreturn]] void throwFor(Api api, const HttpResult& r) const;

    BackendConfig config_;
    std::function<std::optional<BackendConfig>()> configSource_;
    std::shared_ptr<SessionStore> store_;
    HttpTransport http_;
    std::function<qint64()> nowSecs_;
    std::chrono::milliseconds requestTimeout_{0};
    std::optional<AuthSession> session_;
    struct RefreshFlight {
        bool done = false;
        std::optional<AuthSession> result;
        std::exception_ptr error;
    };
    bool refreshRunning_ = false;
    std::shared_ptr<RefreshFlight> flight_;
    bool autoRefresh_ = true;
    std::unique_ptr<Timer> autoRefreshTimer_;
    // Refreshes in a row that failed or gave a token already due again; each one
    // doubles the wait before the next.
    int refreshStrikes_ = 0;
    SignOutReason lastSignOutReason_ = SignOutReason::other;
    std::unique_ptr<RealtimeClient> realtime_;
    std::shared_ptr<BodyHandOver> lastBody_;
};

}  // namespace qw
