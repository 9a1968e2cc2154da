/*
 * Talks to a Supabase backend over HTTP and keeps the signed-in session fresh. Calls build a path
 * and body and pass through request, which settles the time limits, boundRequest, which adds the
 * keys and turns failures into the API's error type, and send, which moves the bytes and tells the
 * connectivity monitor how the server behaved; downloadTo enters at boundRequest. Sign-in, refresh
 * and sign-out end in adoptSession, which stores the session, plans the next refresh and signals
 * the change. session_ can change during a co_await, so getUser and updateUser test it again
 * afterwards.
 */
#include "backend/backend_client.h"

#include "backend/backend_fault.h"

#include "backend/connectivity_monitor.h"
#include "backend/network_errors.h"
#include "backend/realtime_client.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>

namespace qw {

namespace {
// Not owned: setInstance stores the pointer as given, and the destructor clears it if it still
// points to the dying client.
BackendClient* g_instance = nullptr;
// Both values belong to the thread and hold only while a RequestDeadlineScope stands. They have to
// be read before a call first suspends, because the scope may be gone when it resumes.
thread_local std::optional<std::chrono::milliseconds> t_callDeadline;
thread_local std::shared_ptr<RequestDeadline> t_sharedDeadline;

// Slashes stay, since they separate folders in an object path: "a b/c.png" becomes "a%20b/c.png".
QString encodePath(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path, "/")); }

// Slashes are encoded as well, so "a/b" becomes "a%2Fb" and a value cannot open another path
// segment or, with an "&", another query parameter.
QString encodeParam(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

// For answers where a blank or unreadable body can be tolerated, such as error bodies that may be
// plain text. Query and rpc results go through answerData instead, which throws on an unreadable
// body.
Json parseJsonOr(const QByteArray& body, Json fallback) {
    if (body.trimmed().isEmpty()) return fallback;
    try {
        return Json::parse(body.toStdString());
    } catch (const std::exception&) {
        return fallback;
    }
}

// The JSON of a success answer; none for an empty body. Any other body is not the backend's
// answer (a proxy's or a sign-in page): taken as "no rows", it would read as an empty table.
Json answerData(const HttpResult& r, const QString& where) {
    // A write that returns no rows has an empty body, which becomes a JSON null and not an error.
    if (r.body.trimmed().isEmpty()) return Json();
    try {
        return Json::parse(r.body.toStdString());
    } catch (const std::exception&) {
        throw UnexpectedAnswerError(r.status, QString::fromUtf8(r.header("Content-Type")), where);
    }
}

// Reads a field that may come as text or as a whole number, so 404 and "404" both give "404". A
// missing key and any other type give an empty string, which callers use to try the next key.
QString jtext(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) return {};
    const Json& v = j[key];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer()) return QString::number(v.get<qint64>());
    return {};
}

// Bodies are built outside coroutines: GCC 12 mishandles some temporaries
// (braced lists, conditionals) inside coroutine bodies.
Json signUpBody(const QString& email, const QString& password, const Json& data) {
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    // No metadata at all, rather than an empty set of it, when the caller has none.
    if (data.is_object() && !data.empty()) body["data"] = data;
    return body;
}

// The user may be wrapped under "user" or be the answer itself; both shapes lead to the same
// AuthUser.
AuthUser userOfAnswer(const Json& j) { return AuthUser::fromJson(j.is_object() && j.contains("user") ? j["user"] : j); }

Json contactBody(const QString& type, const QString& emailOrPhone, const QString& token) {
    // These two types address a phone number; every other type, "email_change" for example, puts
    // the value under "email".
    const bool phone = type == QLatin1String("sms") || type == QLatin1String("phone_change");
    Json body = Json::object();
    body["type"] = type.toStdString();
    // resend passes no token, and the key is then left out instead of being sent empty.
    if (!token.isEmpty()) body["token"] = token.toStdString();
    body[phone ? "phone" : "email"] = emailOrPhone.toStdString();
    return body;
}

// Picks the event that verifyOtp announces. A recovery code does yield a session, but it is
// announced as passwordRecovery, so listeners can tell it from an ordinary sign-in.
AuthEvent eventOfVerify(const QString& type) {
    if (type == QLatin1String("recovery")) return AuthEvent::passwordRecovery;
    if (type == QLatin1String("phone_change")) return AuthEvent::userUpdated;
    return AuthEvent::signedIn;
}

Json listBody(const QString& prefix, const ListOptions& options) {
    Json body = Json::object();
    body["prefix"] = prefix.toStdString();
    body["limit"] = options.limit;
    body["offset"] = options.offset;
    body["sortBy"] = Json{{"column", options.sortColumn.toStdString()}, {"order", options.ascending ? "asc" : "desc"}};
    body["search"] = options.search.toStdString();
    return body;
}

// Clients inside their destructor: their requests are being cancelled.
QSet<const BackendClient*>& closingClients() {
    static QSet<const BackendClient*> clients;
    return clients;
}

}  // namespace

// Scopes nest: the values in force move into the members and return in the destructor, so scopes
// must end in reverse order on the thread that opened them. An inner scope given no deadline also
// hides the outer one's, because both values are replaced.
RequestDeadlineScope::RequestDeadlineScope(std::chrono::milliseconds bound, std::shared_ptr<RequestDeadline> deadline)
    : previous_(t_callDeadline), previousDeadline_(std::move(t_sharedDeadline)) {
    t_callDeadline = bound;
    t_sharedDeadline = std::move(deadline);
}

RequestDeadlineScope::~RequestDeadlineScope() {
    t_callDeadline = previous_;
    t_sharedDeadline = std::move(previousDeadline_);
}

std::optional<std::chrono::milliseconds> RequestDeadlineScope::current() { return t_callDeadline; }

std::shared_ptr<RequestDeadline> RequestDeadlineScope::currentDeadline() { return t_sharedDeadline; }

// Header names ignore case and the first match wins. A missing header and one with an empty value
// look the same to the caller.
QByteArray HttpResult::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Request paths begin with a slash, so slashes at the end of the address are cut to avoid doubling
// them. reloadConfig does the same to a new address.
BackendClient::BackendClient(BackendConfig config, std::shared_ptr<SessionStore> store, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      store_(std::move(store)),
      nowSecs_([] { return QDateTime::currentSecsSinceEpoch(); }) {
    while (config_.url.endsWith('/')) config_.url.chop(1);
    // Creates the timer that scheduleAutoRefresh uses without a null test, so it has to exist
    // before any session is set.
    setTimerSource(TimerSource::real());
}

BackendClient::~BackendClient() {
    if (g_instance == this) g_instance = nullptr;
    // Goes first, while the client it was built with is still whole.
    realtime_.reset();
    // Requests still in flight would die with the connections and leave their callers
    // waiting for ever: cancel them now (the callers see an error) and refuse new ones.
    closingClients().insert(this);
    // Requests woken by this must still find the client in the closing set: send then throws
    // before it reports anything to the connectivity monitor.
    http_.abortAll();
    closingClients().remove(this);
}

RealtimeClient& BackendClient::realtime() {
    // Built on first use; later calls return the same object until the client is destroyed.
    if (!realtime_) realtime_ = std::make_unique<RealtimeClient>(this);
    return *realtime_;
}

void BackendClient::setConfigSource(std::function<std::optional<BackendConfig>()> source) {
    configSource_ = std::move(source);
}

// Returns true only if the address or the key really changed. No source, no answer from the source
// and equal values all give false and leave config_ as it was; an address that differs only by a
// slash at its end counts as equal.
bool BackendClient::reloadConfig() {
    if (!configSource_) return false;
    std::optional<BackendConfig> next = configSource_();
    if (!next) return false;
    while (next->url.endsWith('/')) next->url.chop(1);
    if (next->url == config_.url && next->anonKey == config_.anonKey) return false;
    debugLog(QString::fromUtf8("[BackendClient] backend address changed: ") + config_.url + QString::fromUtf8(" → ") +
             next->url);
    // Requests already out finish against the old address; every later one, the health
    // probe and the next realtime connection use the new one.
    config_ = std::move(*next);
    return true;
}

BackendClient* BackendClient::instance() { return g_instance; }
void BackendClient::setInstance(BackendClient* client) { g_instance = client; }

// The new timer knows nothing of the refresh planned on the old one, so the refresh is planned
// again.
void BackendClient::setTimerSource(TimerSource& timers) {
    autoRefreshTimer_ = timers.create();
    scheduleAutoRefresh();
}

// Switching it off stops the timer and also the refresh that bearerFor makes ahead of a request.
// Calling refreshSession directly still works.
void BackendClient::setAutoRefresh(bool on) {
    autoRefresh_ = on;
    scheduleAutoRefresh();
}

std::optional<AuthUser> BackendClient::currentUser() const {
    if (!session_) return std::nullopt;
    return session_->user;
}

// A limit set on the client wins if it is above zero. Otherwise the limit follows the connectivity
// state at this moment, so it can differ from one call to the next.
std::chrono::milliseconds BackendClient::requestTimeout() const {
    if (requestTimeout_.count() > 0) return requestTimeout_;
    return chooseCallTimeout(std::nullopt, ConnectivityMonitor::instance().state());
}

bool BackendClient::isSessionExpired() const { return session_ && session_->isExpired(nowSecs_()); }

// ---------------------------------------------------------------------------
// GCC 12 mishandles temporaries inside a co_await expression, so every call
// below builds its arguments and task in statements of their own and then
// awaits the named task.

QCoro::Task<HttpResult> BackendClient::send(QString method, QString pathAndQuery, QByteArray body,
                                            QList<QPair<QByteArray, QByteArray>> headers,
                                            std::optional<std::chrono::milliseconds> timeout,
                                            std::shared_ptr<RequestDeadline> deadline, BodyReceiver receiver) {
    // The path arrives percent-encoded; fromEncoded keeps its escapes, where encoding again would
    // turn "%20" into "%2520".
    const QUrl url = QUrl::fromEncoded((config_.url + pathAndQuery).toUtf8());
    if (closingClients().contains(this))
        throw NetworkException(QNetworkReply::OperationCanceledError, QStringLiteral("the client is closing"));
    std::shared_ptr<BodyHandOver> handOver;
    // Also kept in lastBody_, so it can outlive this call. A request without a body leaves the
    // previous entry there untouched.
    if (!body.isEmpty()) handOver = lastBody_ = std::make_shared<BodyHandOver>();
    const std::unique_ptr<HttpExchange> exchange(http_.send(method.toLatin1(), url, headers, body));
    HttpExchange* raw = exchange.get();
    // A streamed request keeps only the start of a failed answer's body, for its error.
    constexpr qsizetype kMostKeptErrorBody = 64 * 1024;
    QByteArray kept;
    bool passOn = false;
    if (receiver.piece) {
        // The first callback picks where the body goes by the status: a 2xx answer goes to the
        // receiver, whose started may decline it by returning false, and any other answer goes
        // into kept. Error text therefore never reaches a receiver that expects file data.
        raw->streamBody(
            [raw, &receiver, &passOn] {
                passOn = raw->status() >= 200 && raw->status() < 300;
                return !passOn || !receiver.started || receiver.started(raw->headers());
            },
            [&receiver, &passOn, &kept](QByteArrayView piece) {
                if (passOn) return receiver.piece(piece);
                // Takes only what still fits: with 65000 bytes kept, 536 of a 4096-byte piece are
                // added, and later pieces add nothing. The answer is still read on, so the status
                // and the error come out as usual.
                kept.append(piece.first(qBound<qsizetype>(0, kMostKeptErrorBody - kept.size(), piece.size())));
                return true;
            });
    }
    if (handOver) {
        // The body may be written already by the time this runs, so that case is finished here and
        // not left to the callback.
        if (raw->requestWritten())
            handOver->finish();
        else
            raw->onWritten([handOver] { handOver->finish(); });
    }
    const auto bound = timeout.value_or(requestTimeout());
    bool timedOut = false;
    // One deadline for the whole transfer: a server that trickles bytes must
    // not hold the caller for ever.
    auto giveUp = [&timedOut, raw] {
        // A deadline that fires when the exchange has already finished must not mark a complete
        // answer as timed out.
        if (raw->isFinished()) return;
        timedOut = true;
        raw->abort();
    };
    std::optional<QObject> watching;  // ends the deadline's connection with the request
    std::optional<QTimer> timer;
    // A shared deadline that is still running takes the place of the request's own timer, so calls
    // under one deadline end together. Without one, a bound of zero or less means no time limit.
    if (deadline && !deadline->hasPassed()) {
        watching.emplace();
        connect(deadline.get(), &RequestDeadline::reached, &*watching, giveUp);
    } else if (bound.count() > 0) {
        // Also when the caller's deadline passed before this request started
        // (it ran on in the background): it still ends by its bound.
        timer.emplace();
        timer->setSingleShot(true);
        connect(&*timer, &QTimer::timeout, &*timer, giveUp);
        timer->start(bound);
    }
    co_await *raw;
    // Timer and deadline are both cut off before the outcome is read, because giveUp writes to a
    // local of this call.
    if (timer) timer->stop();
    watching.reset();
    // Covers a request that ended before its body was fully written, through an abort for example.
    if (handOver) handOver->finish();
    // Cancelled by the closing client: says nothing about the server.
    if (closingClients().contains(this))
        throw NetworkException(QNetworkReply::OperationCanceledError, QStringLiteral("the client is closing"));
    const QString where = method + QLatin1Char(' ') + url.path();
    HttpResult r;
    r.status = raw->status();
    // Any answer shows that the server is there; a refused, broken or silent
    // connection shows that it cannot be reached.
    if (r.status > 0 || raw->answered())
        ConnectivityMonitor::instance().reportServerAnswered();
    else if (timedOut || isNetworkError(raw->error()))
        ConnectivityMonitor::instance().reportServerUnreachable(timedOut ? QStringLiteral("no answer")
                                                                         : raw->errorString());
    // Tested before the status: the headers may have come in time, with status 200, while the body
    // was still incomplete at the deadline. Such an answer counts as a timeout and not as a
    // result.
    if (timedOut) throw TimeoutException(QString::fromUtf8("no answer to ") + where, int64_t(bound.count()));
    if (raw->tooLarge()) throw AnswerTooLargeError(http_.maxAnswerBytes(), where);
    // Without a status there is no HTTP answer to interpret. The query is cut from the address so
    // that filter values stay out of the error.
    if (r.status == 0) throw NetworkException(raw->error(), raw->errorString(), url.toString(QUrl::RemoveQuery));
    // With a receiver the body holds at most the start of a failed answer; after a success it is
    // empty, since the pieces have already been handed on.
    r.body = receiver.piece ? std::move(kept) : std::move(raw->body());
    r.headers = raw->headers();
    co_return r;
}

QCoro::Task<QString> BackendClient::bearerFor(Api api) {
    Q_UNUSED(api);
    // Without this step a token that ran out while the timer could not fire, during sleep for
    // instance, would be sent as it is. Requests that arrive together share one refresh, because
    // refreshSession joins a running one.
    if (session_ && autoRefresh_ && isSessionExpired()) {
        try {
            co_await refreshSession();
        } catch (const std::exception& e) {
            // The request goes out with the old token; its answer tells the caller.
            debugLog(QString::fromUtf8("[BackendClient] refresh before request failed: ") +
                     QString::fromUtf8(e.what()));
        }
    }
    // session_ is read only after the refresh, which may have replaced it. Signed out, the public
    // key also serves as the bearer.
    QString token = config_.anonKey;
    if (session_) token = session_->accessToken;
    co_return token;
}

namespace {
// Lets a caller's own header win over the default; the comparison ignores case, so "content-type"
// counts as well.
bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const char* name) {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QList<QPair<QByteArray, QByteArray>> assembleHeaders(QList<QPair<QByteArray, QByteArray>> headers,
                                                     const QString& anonKey, const QString& bearer, bool hasBody) {
    // The public key goes out with each request, signed in or not; the bearer alone tells the user
    // apart.
    headers.append(qMakePair(QByteArray("apikey"), anonKey.toUtf8()));
    // The bearer is empty when the caller brought its own Authorization header, and adding another
    // would send two.
    if (!bearer.isEmpty())
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + bearer.toUtf8()));
    // JSON is only the default: upload sets the file's own type, and a request without a body gets
    // none.
    if (hasBody && !hasHeader(headers, "Content-Type"))
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return headers;
}
}  // namespace

// Not a coroutine: the deadline is read while the caller (supabaseCall) still
// holds its scope.
QCoro::Task<HttpResult> BackendClient::request(Api api, QString method, QString pathAndQuery, QByteArray body,
                                               QList<QPair<QByteArray, QByteArray>> headers) {
    std::chrono::milliseconds bound = requestTimeout();
    std::shared_ptr<RequestDeadline> deadline;
    // Auth calls keep the client's own limit and ignore the surrounding scope. A refresh can be
    // shared by several waiting requests, and the deadline of the one that started it would end it
    // for all of them.
    if (api != Api::auth) {
        if (const auto given = RequestDeadlineScope::current()) bound = *given;
        deadline = RequestDeadlineScope::currentDeadline();
    }
    return boundRequest(api, std::move(method), std::move(pathAndQuery), std::move(body), std::move(headers), bound,
                        std::move(deadline));
}

QCoro::Task<HttpResult> BackendClient::boundRequest(Api api, QString method, QString pathAndQuery, QByteArray body,
                                                    QList<QPair<QByteArray, QByteArray>> headers,
                                                    std::chrono::milliseconds bound,
                                                    std::shared_ptr<RequestDeadline> deadline, BodyReceiver receiver) {
    QString bearer;
    // A caller with its own Authorization header skips bearerFor and the refresh it may start.
    // tokenRequest depends on this, since it carries out that refresh itself.
    if (!hasHeader(headers, "Authorization")) bearer = co_await bearerFor(api);
    const QList<QPair<QByteArray, QByteArray>> all = assembleHeaders(headers, config_.anonKey, bearer, !body.isEmpty());
    HttpResult r;
    std::optional<AuthRetryableError> failure;
    try {
        auto sending = send(method, pathAndQuery, body, all, bound, deadline, std::move(receiver));
        r = co_await std::move(sending);
    } catch (const NetworkException& e) {
        if (api != Api::auth) throw;
        failure.emplace(e.message(), e.error());
    } catch (const TimeoutException& e) {
        // For auth a silent server is the same as an unreachable one: a kept
        // session stays, and sign-in says the server cannot be reached.
        if (api != Api::auth) throw;
        failure.emplace(e.message(), QNetworkReply::TimeoutError);
    }
    // An auth call that got no answer ends here as AuthRetryableError, whether the connection
    // failed or time ran out. restoreSession relies on that type to keep a session while offline.
    if (failure) throw *failure;
    // A redirect that arrives here counts as a failure too, so callers only see statuses below
    // 300.
    if (r.status >= 300) throwFor(api, r);
    co_return r;
}

void BackendClient::throwFor(Api api, const HttpResult& r) const {
    // A body that is not JSON becomes null; the branches below then find no fields and fall back
    // to the start of the raw text where they have such a fallback.
    const Json j = parseJsonOr(r.body, Json());
    switch (api) {
    case Api::auth: {
        // The keys are tried from the most to the least telling. An answer with "error":
        // "invalid_grant" and an "error_description" gives the description as the message and,
        // further down, "invalid_grant" as the code.
        QString msg = jtext(j, "msg");
        if (msg.isEmpty()) msg = jtext(j, "error_description");
        if (msg.isEmpty()) msg = jtext(j, "message");
        if (msg.isEmpty()) msg = jtext(j, "error");
        if (msg.isEmpty()) msg = QString::fromUtf8(r.body.left(300));
        QString code = jtext(j, "error_code");
        if (code.isEmpty() && j.is_object() && j.contains("error") && j["error"].is_string()) code = jtext(j, "error");
        throw AuthError(r.status, msg, code);
    }
    case Api::rest: {
        QString msg = jtext(j, "message");
        // The raw text stands in only if the answer was no JSON object. An object without
        // "message" leaves the message empty, and its code, details and hint still go along.
        if (msg.isEmpty() && !j.is_object()) msg = QString::fromUtf8(r.body.left(300));
        throw RestError(jtext(j, "code"), msg, jtext(j, "details"), jtext(j, "hint"), r.status);
    }
    case Api::storage: {
        std::optional<int> status = r.status;
        const QString sc = jtext(j, "statusCode");
        bool ok = false;
        // A status inside the body beats the HTTP one: an answer sent as 400 with "statusCode":
        // "404" is reported as 404. A missing or non-numeric value keeps the HTTP status.
        if (const int n = sc.toInt(&ok); ok) status = n;
        QString msg = jtext(j, "message");
        if (msg.isEmpty()) msg = QString::fromUtf8(r.body.left(300));
        throw StorageError(status, msg, jtext(j, "error"));
    }
    case Api::functions: throw FunctionError(r.status, r.body);
    }
    // Reached only by a value outside Api; every case above throws.
    throw FunctionError(r.status, r.body);
}

// ---------------------------------------------------------------------------
// Auth

void BackendClient::persistSession() {
    // Writes the present session, or clears the store if there is none. The work is detached, so
    // callers go on without waiting for it and get no failure from it; without a store the session
    // lives in memory only.
    if (!store_) return;
    if (session_) {
        detach(store_->save(QByteArray::fromStdString(session_->toJson().dump())), this,
               QStringLiteral("BackendClient"));
    } else {
        detach(store_->clear(), this, QStringLiteral("BackendClient"));
    }
}

namespace {
// A refresh a minute before expiry, a short-lived token's at half its lifetime.
constexpr qint64 kRefreshLeadSecs = 60;
// The least wait for the next refresh; after a refresh that failed or gave a token due again
// at once the wait doubles with each such refresh, up to five minutes.
constexpr qint64 kMinRefreshDelaySecs = 5;
constexpr qint64 kMaxRefreshBackoffSecs = 300;

// Seconds from now until the session is due for its refresh (zero or less: due already).
qint64 secondsUntilRefreshDue(const AuthSession& s, qint64 now) {
    // A token of 3600 s issued now has its lead capped at 60 and is due in 3540 s; one of 40 s has
    // a lead of 20 and is due in 20. Without expires_in the time left stands in for the lifetime,
    // and an expiry in the past gives a lead of 0.
    const qint64 lifetime = s.expiresIn > 0 ? s.expiresIn : s.expiresAt - now;
    return s.expiresAt - std::clamp<qint64>(lifetime / 2, 0, kRefreshLeadSecs) - now;
}
}  // namespace

void BackendClient::scheduleAutoRefresh() {
    // Each call replaces the earlier plan, so at most one refresh is pending. Signed out or
    // switched off, the timer just stays stopped.
    autoRefreshTimer_->stop();
    if (!autoRefresh_ || !session_) return;
    qint64 wait = kMinRefreshDelaySecs;
    // Strikes 1, 2 and 3 give 5, 10 and 20 s, and from the seventh on the cap of 300 s holds. The
    // shift count is limited to 16 so that a long row of failures cannot overflow the value.
    if (refreshStrikes_ > 0)
        wait = std::min(kMinRefreshDelaySecs << std::min(refreshStrikes_ - 1, 16), kMaxRefreshBackoffSecs);
    // The wait is both the floor and the brake: an overdue token waits 5 s, or longer after
    // strikes, and does not fire at once. The ceiling is a day, so a token valid for a week is
    // refreshed after one day.
    const qint64 secs = std::clamp<qint64>(secondsUntilRefreshDue(*session_, nowSecs_()), wait, 86400);
    autoRefreshTimer_->start(std::chrono::seconds(secs), [this] {
        // The client is passed as a parameter, not captured: a coroutine copies its parameters
        // into its frame, while captures live in the lambda object, which is gone when this
        // statement ends.
        [](BackendClient* self) -> QCoro::Task<void> {
            try {
                co_await self->refreshSession();
            } catch (const std::exception& e) {
                // Logging is enough here, because refreshSession has already planned the next
                // attempt before it throws.
                debugLog(QString::fromUtf8("[BackendClient] background refresh failed: ") +
                         QString::fromUtf8(e.what()));
            }
        }(this);
    });
}

void BackendClient::adoptSession(std::optional<AuthSession> session, AuthEvent event) {
    // A new sign-in or a sign-out starts with a clean count. A refresh keeps it, since doRefresh
    // has just set it from the new token and scheduleAutoRefresh below needs that value.
    if (event != AuthEvent::tokenRefreshed) refreshStrikes_ = 0;
    session_ = std::move(session);
    persistSession();
    scheduleAutoRefresh();
    // Comes last, so listeners already find the new session in place and the next refresh planned.
    emit authStateChanged(event);
}

void BackendClient::setSession(const AuthSession& session, AuthEvent event) { adoptSession(session, event); }

QCoro::Task<std::optional<AuthSession>> BackendClient::restoreSession() {
    std::optional<QByteArray> data;
    if (store_) data = co_await store_->load();
    std::optional<AuthSession> s;
    if (data) s = AuthSession::fromJson(parseJsonOr(*data, Json()), nowSecs_());
    // Set directly and without a signal, because refreshSession needs a session to work on.
    // Listeners hear of the start only at the end, through initialSession.
    session_ = s;
    bool drop = false;
    // An expired session is renewed before it is announced. If that works, tokenRefreshed is
    // signalled first and initialSession follows.
    if (session_ && isSessionExpired()) {
        try {
            co_await refreshSession();
        } catch (const AuthRetryableError&) {
            // Offline: keep the session; the next call refreshes it.
        } catch (const AuthError& e) {
            // A refused public key says nothing of the session: it stays for the right key.
            if (backendFaultOf(std::current_exception()).kind == BackendFaultKind::keyRejected) {
                debugLog(QString::fromUtf8("[BackendClient] the server refuses the public key; session kept: ") +
                         e.message());
            } else {
                debugLog(QString::fromUtf8("[BackendClient] kept session no longer valid: ") + e.message());
                // Only noted here; the session is removed after the handlers, on the path that all
                // outcomes share.
                drop = true;
            }
        }
    }
    if (drop) session_.reset();
    // Also brings the store in line: a dropped or unreadable session is cleared from it, a kept
    // one is written back.
    persistSession();
    scheduleAutoRefresh();
    // Sent in every outcome handled above, with or without a session, so listeners can take it as
    // the end of the restore and then ask for the user.
    emit authStateChanged(AuthEvent::initialSession);
    std::optional<AuthSession> restored = session_;
    co_return restored;
}

// Not a coroutine: the temporaries here live until request() has copied them.
QCoro::Task<HttpResult> BackendClient::postJson(Api api, QString path, const Json& body) {
    // The body is serialised before the call returns, so the caller's Json need not live as long
    // as the task.
    return request(api, QStringLiteral("POST"), std::move(path), QByteArray::fromStdString(body.dump()), {});
}

QCoro::Task<AuthSession> BackendClient::tokenRequest(QString grant, Json body) {
    const QString target = QString::fromUtf8("/auth/v1/token?grant_type=") + encodeParam(grant);
    // The public key, never the session's token: asking for the session's
    // bearer would wait for the very refresh this request is.
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + config_.anonKey.toUtf8()));
    const QString verb = QString::fromUtf8("POST");
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    auto task = request(Api::auth, verb, target, payload, headers);
    const HttpResult r = co_await std::move(task);
    // The clock is read after the answer has arrived, so an expiry worked out from expires_in
    // counts from then and not from the sending.
    auto s = AuthSession::fromJson(parseJsonOr(r.body, Json()), nowSecs_());
    // A success status alone is not enough: without both tokens there is nothing to adopt, and the
    // caller gets an AuthError instead of half a session.
    if (!s) throw AuthError(r.status, QString::fromUtf8("the auth answer holds no session"), "bad_response");
    co_return *s;
}

QCoro::Task<AuthResponse> BackendClient::signUp(QString email, QString password, Json data, QString redirectTo) {
    QString path = QString::fromUtf8("/auth/v1/signup");
    if (!redirectTo.isEmpty()) path += QString::fromUtf8("?redirect_to=") + encodeParam(redirectTo);
    const Json body = signUpBody(email, password, data);
    auto task = postJson(Api::auth, path, body);
    const HttpResult r = co_await std::move(task);
    const Json j = parseJsonOr(r.body, Json::object());
    AuthResponse out;
    // Whether the answer holds both tokens decides the outcome. If it carries only the user, as
    // when the address must be confirmed first, nobody is signed in, no event is sent and
    // out.session stays empty.
    if (auto s = AuthSession::fromJson(j, nowSecs_())) {
        out.session = s;
        out.user = s->user;
        adoptSession(s, AuthEvent::signedIn);
    } else {
        out.user = userOfAnswer(j);
    }
    co_return out;
}

QCoro::Task<AuthSession> BackendClient::signInWithPassword(QString email, QString password) {
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    // A refused password throws here, before adoptSession, so a session already in place survives
    // a failed attempt.
    AuthSession s = co_await tokenRequest(QString::fromUtf8("password"), std::move(body));
    adoptSession(s, AuthEvent::signedIn);
    co_return s;
}

QCoro::Task<AuthSession> BackendClient::signInWithPhonePassword(QString phone, QString password) {
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    body["password"] = password.toStdString();
    // The same grant as for e-mail; the "phone" key in the body is what tells the two apart.
    AuthSession s = co_await tokenRequest(QString::fromUtf8("password"), std::move(body));
    adoptSession(s, AuthEvent::signedIn);
    co_return s;
}

QCoro::Task<std::optional<AuthSession>> BackendClient::refreshSession() {
    // Only one refresh runs at a time. A refresh token may be good for a single use, so a second
    // request with the same one could be refused.
    if (refreshRunning_) {
        // A copy of the shared pointer, because flight_ may already belong to a newer refresh when
        // this waiter resumes.
        auto flight = flight_;
        // The signal carries no word of which refresh ended, so each waiter tests its own flight
        // and waits again if that one is still open.
        while (!flight->done) {
            auto finished = signalEmitted(this, &BackendClient::refreshFinished);
            co_await std::move(finished);
        }
        if (flight->error) std::rethrow_exception(flight->error);
        std::optional<AuthSession> shared = flight->result;
        co_return shared;
    }
    auto flight = std::make_shared<RefreshFlight>();
    flight_ = flight;
    refreshRunning_ = true;
    try {
        flight->result = co_await doRefresh();
    } catch (...) {
        flight->error = std::current_exception();
    }
    if (flight->error) {
        // Only the call that ran the refresh counts the failure; the waiters share the error
        // without adding strikes of their own.
        ++refreshStrikes_;
        scheduleAutoRefresh();
    }
    // Both flags change before the signal: a waiter woken by it must see its flight done, and a
    // listener that asks for another refresh must be able to start one.
    flight->done = true;
    refreshRunning_ = false;
    emit refreshFinished();
    // Runner and waiters rethrow the same stored exception, so every caller learns of the failure.
    if (flight->error) std::rethrow_exception(flight->error);
    std::optional<AuthSession> result = flight->result;
    co_return result;
}

QCoro::Task<std::optional<AuthSession>> BackendClient::doRefresh() {
    // With no session there is nothing to renew; the caller gets none and no error, and no strike
    // is counted.
    if (!session_) co_return std::nullopt;
    const QString refreshToken = session_->refreshToken;
    Json body = Json::object();
    body["refresh_token"] = refreshToken.toStdString();
    AuthSession s = co_await tokenRequest(QString::fromUtf8("refresh_token"), std::move(body));
    // A token that is due again at once (a server whose clock lags, or that hands back the
    // same expiry) bought nothing: the next refresh waits longer instead of following at once.
    refreshStrikes_ = secondsUntilRefreshDue(s, nowSecs_()) < kMinRefreshDelaySecs ? refreshStrikes_ + 1 : 0;
    // Runs while refreshRunning_ is still set, so a listener of tokenRefreshed that calls
    // refreshSession joins this flight and does not start another.
    adoptSession(s, AuthEvent::tokenRefreshed);
    debugLog(QString::fromUtf8("[BackendClient] session refreshed"));
    co_return s;
}

QCoro::Task<AuthUser> BackendClient::getUser() {
    if (!session_) throw AuthError(400, QString::fromUtf8("Auth session missing!"), "session_missing");
    const QString verb = QString::fromUtf8("GET");
    const QString target = QString::fromUtf8("/auth/v1/user");
    const QByteArray payload;
    const QList<QPair<QByteArray, QByteArray>> extraHeaders;
    auto task = request(Api::auth, verb, target, payload, extraHeaders);
    const HttpResult r = co_await std::move(task);
    AuthUser u = AuthUser::fromJson(parseJsonOr(r.body, Json::object()));
    // The session may have ended while the answer was on its way; the user is then returned but
    // not stored. No event goes out here, unlike in updateUser.
    if (session_) {
        session_->user = u;
        persistSession();
    }
    co_return u;
}

QCoro::Task<AuthUser> BackendClient::updateUser(Json attributes) {
    // Refused on the spot: without a session the request would go out with the public key, which
    // names no user.
    if (!session_) throw AuthError(400, QString::fromUtf8("Auth session missing!"), "session_missing");
    const QString verb = QString::fromUtf8("PUT");
    const QString target = QString::fromUtf8("/auth/v1/user");
    const QByteArray payload = QByteArray::fromStdString(attributes.dump());
    const QList<QPair<QByteArray, QByteArray>> extraHeaders;
    auto task = request(Api::auth, verb, target, payload, extraHeaders);
    const HttpResult r = co_await std::move(task);
    AuthUser u = AuthUser::fromJson(parseJsonOr(r.body, Json::object()));
    // Tested again after the wait, so a sign-out in between is not followed by a userUpdated event
    // for a session that is gone.
    if (session_) {
        session_->user = u;
        persistSession();
        emit authStateChanged(AuthEvent::userUpdated);
    }
    co_return u;
}

QCoro::Task<void> BackendClient::signOut(SignOutReason reason) {
    // Set before the first wait, so listeners of signedOut can already read why it happened.
    lastSignOutReason_ = reason;
    if (session_) {
        QList<QPair<QByteArray, QByteArray>> headers;
        // The token is given explicitly, so bearerFor does not first refresh a session that is
        // about to end.
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + session_->accessToken.toUtf8()));
        try {
            const QString verb = QString::fromUtf8("POST");
            const QString target = QString::fromUtf8("/auth/v1/logout?scope=local");
            const QByteArray payload;
            auto task = request(Api::auth, verb, target, payload, headers);
            co_await std::move(task);
        } catch (const std::exception& e) {
            // Swallowed on purpose: offline or with an expired token the user must still get out
            // on this device.
            debugLog(QString::fromUtf8("[BackendClient] server sign-out failed (local session "
                                       "removed anyway): ") +
                     QString::fromUtf8(e.what()));
        }
    }
    // Runs without a session too, so the store is cleared and signedOut is sent even if nobody was
    // signed in.
    adoptSession(std::nullopt, AuthEvent::signedOut);
}

QCoro::Task<void> BackendClient::resetPasswordForEmail(QString email, QString redirectTo) {
    QString path = QString::fromUtf8("/auth/v1/recover");
    if (!redirectTo.isEmpty()) path += QString::fromUtf8("?redirect_to=") + encodeParam(redirectTo);
    Json body = Json::object();
    body["email"] = email.toStdString();
    auto task = postJson(Api::auth, path, body);
    co_await std::move(task);
}

QCoro::Task<void> BackendClient::resend(QString type, QString emailOrPhone, QString redirectTo) {
    QString path = QString::fromUtf8("/auth/v1/resend");
    if (!redirectTo.isEmpty()) path += QString::fromUtf8("?redirect_to=") + encodeParam(redirectTo);
    // The empty token makes contactBody leave the key out.
    const Json body = contactBody(type, emailOrPhone, QString());
    auto task = postJson(Api::auth, path, body);
    co_await std::move(task);
}

QCoro::Task<void> BackendClient::signInWithOtp(QString phone, bool createUser) {
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    // With false the service is asked not to make an account for an unknown number. This call
    // brings no session; that follows from verifyOtp with the code.
    body["create_user"] = createUser;
    const QString target = QString::fromUtf8("/auth/v1/otp");
    auto task = postJson(Api::auth, target, body);
    co_await std::move(task);
}

QCoro::Task<AuthSession> BackendClient::verifyOtp(QString type, QString emailOrPhone, QString token) {
    const Json body = contactBody(type, emailOrPhone, token);
    const QString target = QString::fromUtf8("/auth/v1/verify");
    auto task = postJson(Api::auth, target, body);
    const HttpResult r = co_await std::move(task);
    auto s = AuthSession::fromJson(parseJsonOr(r.body, Json()), nowSecs_());
    if (!s) throw AuthError(r.status, QString::fromUtf8("the auth answer holds no session"), "bad_response");
    // The event depends on the type: "recovery" sends passwordRecovery, "phone_change" sends
    // userUpdated and the rest signedIn.
    adoptSession(s, eventOfVerify(type));
    co_return *s;
}

QCoro::Task<Json> BackendClient::health() {
    const QString verb = QString::fromUtf8("GET");
    const QString target = QString::fromUtf8("/auth/v1/health");
    const QByteArray payload;
    const QList<QPair<QByteArray, QByteArray>> extraHeaders;
    // Sent as an auth call, so a server that cannot be reached shows up as AuthRetryableError, and
    // send updates the connectivity state on the way.
    auto task = request(Api::auth, verb, target, payload, extraHeaders);
    const HttpResult r = co_await std::move(task);
    co_return parseJsonOr(r.body, Json::object());
}

// ---------------------------------------------------------------------------
// REST

QCoro::Task<QueryResult> BackendClient::runQuery(QueryBuilder q) {
    QString path = QString::fromUtf8("/rest/v1/") + encodeParam(q.table());
    const QString qs = q.queryString();
    if (!qs.isEmpty()) path += QLatin1Char('?') + qs;
    QueryResult out;
    HttpResult r;
    try {
        const QString verb = q.method();
        const QByteArray payload = q.body();
        const QList<QPair<QByteArray, QByteArray>> extraHeaders = q.headers();
        auto task = request(Api::rest, verb, path, payload, extraHeaders);
        r = co_await std::move(task);
    } catch (const RestError& e) {
        // Maybe-single: no row is an answer, not an error.
        if (!(q.isMaybeSingle() && e.code() == QLatin1String("PGRST116") &&
              e.details().contains(QLatin1String("0 rows"))))
            throw;
        // The status of the refused answer is kept, while null data tells the caller that there
        // was no row. More than one row does not match the test above and stays an error.
        out.status = e.httpStatus();
        out.data = Json();
        co_return out;
    }
    out.status = r.status;
    out.data = answerData(r, q.table());
    const QByteArray range = r.header("Content-Range");
    if (const int slash = range.indexOf('/'); slash >= 0) {
        bool ok = false;
        const qint64 total = range.mid(slash + 1).toLongLong(&ok);
        if (ok) out.count = total;
    }
    co_return out;
}

QCoro::Task<Json> BackendClient::rpc(QString name, Json params) {
    // A function without arguments still needs a JSON object as its body, so null becomes {}.
    if (params.is_null()) params = Json::object();
    const QByteArray body = QByteArray::fromStdString(params.dump());
    const QString path = QString::fromUtf8("/rest/v1/rpc/") + encodeParam(name);
    const QString verb = QString::fromUtf8("POST");
    const QList<QPair<QByteArray, QByteArray>> extraHeaders;
    auto task = request(Api::rest, verb, path, body, extraHeaders);
    const HttpResult r = co_await std::move(task);
    // The prefix is only a label for the error, telling a function apart from a table of the same
    // name.
    Json answer = answerData(r, QString::fromUtf8("rpc/") + name);
    co_return answer;
}

// ---------------------------------------------------------------------------
// Storage

QCoro::Task<QString> BackendClient::upload(QString bucket, QString path, QByteArray data, UploadOptions options) {
    QList<QPair<QByteArray, QByteArray>> headers;
    // Set here so that assembleHeaders does not label the file as JSON.
    headers.append(qMakePair(QByteArray("Content-Type"), options.contentType.toUtf8()));
    headers.append(qMakePair(QByteArray("cache-control"), QByteArray("max-age=") + options.cacheControl.toUtf8()));
    QByteArray upsertFlag("false");
    if (options.upsert) upsertFlag = "true";
    headers.append(qMakePair(QByteArray("x-upsert"), upsertFlag));
    const QString verb = QString::fromUtf8("POST");
    const QString target = QString::fromUtf8("/storage/v1/object/") + encodeParam(bucket) + '/' + encodePath(path);
    auto task = request(Api::storage, verb, target, data, headers);
    const HttpResult r = co_await std::move(task);
    const Json j = parseJsonOr(r.body, Json::object());
    QString key = jtext(j, "Key");
    // If the answer names no key, the one asked for is rebuilt from bucket and path, unencoded, so
    // the caller gets a usable name either way.
    if (key.isEmpty()) key = bucket + '/' + path;
    co_return key;
}

QCoro::Task<QByteArray> BackendClient::download(QString bucket, QString path) {
    const QString verb = QString::fromUtf8("GET");
    const QString target =
        QString::fromUtf8("/storage/v1/object/authenticated/") + encodeParam(bucket) + '/' + encodePath(path);
    const QByteArray payload;
    const QList<QPair<QByteArray, QByteArray>> extraHeaders;
    auto task = request(Api::storage, verb, target, payload, extraHeaders);
    const HttpResult r = co_await std::move(task);
    // The whole file is in memory at this point; downloadTo hands large ones on piece by piece.
    co_return r.body;
}

QCoro::Task<void> BackendClient::downloadTo(QString bucket, QString path, BodyReceiver receiver,
                                            std::chrono::milliseconds timeout) {
    const QString target =
        QString::fromUtf8("/storage/v1/object/authenticated/") + encodeParam(bucket) + '/' + encodePath(path);
    // Pieces are written as they come: a compressed body could not be.
    const QList<QPair<QByteArray, QByteArray>> extraHeaders{{"Accept-Encoding", "identity"}};
    // Goes past request because that takes neither a receiver nor a limit of its own. The scope's
    // deadline can still be read here: QCoro starts a task at once, and nothing above has
    // suspended. While that deadline runs it takes precedence over timeout.
    auto task = boundRequest(Api::storage, QString::fromUtf8("GET"), target, QByteArray(), extraHeaders, timeout,
                             RequestDeadlineScope::currentDeadline(), std::move(receiver));
    co_await std::move(task);
}

QCoro::Task<Json> BackendClient::removeObjects(QString bucket, QStringList paths) {
    // Starts as an array, so an empty list of paths is sent as [] and not as null.
    Json prefixes = Json::array();
    for (const QString& p : paths) prefixes.push_back(p.toStdString());
    Json body = Json::object();
    body["prefixes"] = prefixes;
    const QString verb = QString::fromUtf8("DELETE");
    const QString target = QString::fromUtf8("/storage/v1/object/") + encodeParam(bucket);
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const QList<QPair<QByteArray, QByteArray>> extraHeaders;
    auto task = request(Api::storage, verb, target, payload, extraHeaders);
    const HttpResult r = co_await std::move(task);
    co_return parseJsonOr(r.body, Json::array());
}

QCoro::Task<Json> BackendClient::listObjects(QString bucket, QString prefix, ListOptions options) {
    const Json body = listBody(prefix, options);
    const QString target = QString::fromUtf8("/storage/v1/object/list/") + encodeParam(bucket);
    auto task = postJson(Api::storage, target, body);
    const HttpResult r = co_await std::move(task);
    co_return parseJsonOr(r.body, Json::array());
}

QString BackendClient::publicUrl(const QString& bucket, const QString& path) const {
    // Only puts the address together: nothing is sent, and whether the object exists is not
    // checked. It uses the present address, so a result kept across reloadConfig may point to the
    // old one.
    return config_.url + QString::fromUtf8("/storage/v1/object/public/") + encodeParam(bucket) + '/' + encodePath(path);
}

QCoro::Task<QString> BackendClient::createSignedUrl(QString bucket, QString path, int expiresInSecs) {
    Json expiry = Json::object();
    expiry["expiresIn"] = expiresInSecs;
    const QString verb = QString::fromUtf8("POST");
    const QString target = QString::fromUtf8("/storage/v1/object/sign/") + encodeParam(bucket) + '/' + encodePath(path);
    const QByteArray payload = QByteArray::fromStdString(expiry.dump());
    const QList<QPair<QByteArray, QByteArray>> extraHeaders;
    auto task = request(Api::storage, verb, target, payload, extraHeaders);
    const HttpResult r = co_await std::move(task);
    const QString signedPath = jtext(parseJsonOr(r.body, Json::object()), "signedURL");
    if (signedPath.isEmpty()) throw StorageError(r.status, QString::fromUtf8("no signed URL in the answer"));
    // The answer holds a path relative to the storage root, starting with a slash, so address and
    // prefix are put in front. It is appended as received, because encoding it again would spoil
    // the signature in its query.
    QString full = config_.url + QString::fromUtf8("/storage/v1") + signedPath;
    co_return full;
}

// ---------------------------------------------------------------------------
// Functions

QCoro::Task<HttpResult> BackendClient::invokeFunctionResult(QString name, Json body) {
    // A function may take a sub-path ("sumup-oauth/verify"): each segment is encoded on its own.
    QStringList segments = name.split(QLatin1Char('/'));
    // Encoding the name as a whole would turn its slash into "%2F" and ask for a different
    // function.
    for (QString& segment : segments) segment = encodeParam(segment);
    const QString target = QString::fromUtf8("/functions/v1/") + segments.join(QLatin1Char('/'));
    auto task = postJson(Api::functions, target, body);
    co_return co_await std::move(task);
}

QCoro::Task<Json> BackendClient::invokeFunction(QString name, Json body) {
    auto task = invokeFunctionResult(std::move(name), std::move(body));
    const HttpResult r = co_await std::move(task);
    // A function may answer in plain text: a body of just the word done comes back as the JSON
    // string "done", and an empty body as an empty string. Callers that need the status or the
    // headers use invokeFunctionResult.
    co_return parseJsonOr(r.body, Json(r.body.toStdString()));
}

}  // namespace qw
