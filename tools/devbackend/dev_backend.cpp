/*
 * Runs a local backend over HTTP and WebSocket, with its data in one SQLite file and a folder of
 * stored objects. start() opens the data, registers tables, procedures and buckets, and only then
 * listens. A request passes from DevHttpFront to accept(), where an injected fault may delay,
 * replace or swallow it, then to process(), which checks the API key and picks a handler by path
 * prefix; reply() sends the one answer. The handlers share the database, the row store and the
 * signing secret, and a RestFailure thrown below process() becomes the response. Row changes in
 * the store are passed on to the realtime hub.
 */
#include "dev_backend.h"

#include "dev_error_reports.h"
#include "dev_form_links.h"
#include "dev_payments.h"
#include "dev_realtime.h"
#include "dev_receipt_scan.h"
#include "dev_sync_procedures.h"
#include "dev_tv.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <stdexcept>

namespace qw::dev {

// Holds a copy of everything a handler needs, so an answer can be sent long after accept() has
// returned. It is passed around by shared_ptr because a delayed fault or the hung_ list may be its
// last holder.
struct PendingRequest {
    QString method;
    // Still percent-encoded, as accept() reads it. The prefix checks in process() work on this
    // form, and only handleStorage() decodes its part.
    QString path;
    QByteArray rawQuery;
    QueryItems query;
    QMap<QString, QString> headers;  // lower-case names
    QByteArray body;
    std::unique_ptr<QHttpServerResponder> responder;
    // Becomes null when the socket is deleted, for example after the client has gone during a
    // delay. reply() tests it before touching the responder.
    QPointer<QTcpSocket> socket;
    bool answered = false;
    bool loseAnswer = false;  // carried out, but the answer never leaves

    // The name must be given in lower case, because accept() lowers the keys and the lookup is
    // exact. A missing header and an empty one both give an empty string.
    QString header(const char* name) const { return headers.value(QLatin1String(name)); }
    // The first match wins: for a=1&a=2 this returns 1. A missing name cannot be told from an
    // empty value.
    QString param(const QString& name) const {
        for (const auto& [k, v] : query)
            if (k == name) return v;
        return {};
    }
};

// Hands plain HTTP requests to the backend and republishes the base class's makeResponder, so that
// accept() can build a responder from outside the class. The owner pointer is not owned; the
// backend resets its front in its own destructor, so the pointer stays valid for as long as the
// front exists.
class DevHttpFront : public QAbstractHttpServer {
public:
    explicit DevHttpFront(DevBackend* owner) : owner_(owner) {}
    using QAbstractHttpServer::makeResponder;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        // Claimed without an answer: the base class then hands the upgrade
        // to the realtime hub (newWebSocketConnection).
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
        owner_->accept(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    DevBackend* owner_;
};

namespace {

QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

QByteArray dump(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// The auth routes give the status as a number under "code", while storageError() gives it as text
// under "statusCode". Clients of the two services read different shapes, so the helpers are not
// interchangeable.
Json authError(int status, const QString& errorCode, const QString& msg) {
    return Json{{"code", status}, {"error_code", errorCode.toStdString()}, {"msg", msg.toStdString()}};
}

Json storageError(int statusCode, const QString& error, const QString& message) {
    return Json{{"statusCode", QString::number(statusCode).toStdString()},
                {"error", error.toStdString()},
                {"message", message.toStdString()}};
}

// An empty or blank body counts as an empty object, so calls without parameters need no body;
// malformed JSON gives nullopt. Valid JSON that is not an object, such as [1] or null, is returned
// as it is, so callers that need fields check is_object() as well.
std::optional<Json> parseBody(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return Json::object();
    try {
        return Json::parse(body.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Missing keys, values of another type and a non-object all give an empty string, so callers test
// for emptiness and never see a JSON type error from here.
QString str(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}

// A storage object path: segments without "." / ".." / control characters.
bool validObjectPath(const QString& path) {
    if (path.isEmpty() || path.size() > 1024 || path.startsWith('/') || path.contains('\\')) return false;
    for (const QString& seg : path.split('/')) {
        // Splitting keeps empty parts, so this also turns down "a//b" and a trailing slash as in
        // "a/", not only the dot segments.
        if (seg.isEmpty() || seg == "." || seg == "..") return false;
        for (QChar c : seg)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    return true;
}

// A new account's profile row, as the hosted backend's sign-up trigger makes it: its id, e-mail
// and the name given at sign-up.
void makeProfile(DevRestStore& store, const QString& id, const QString& email, const Json& data) {
    // A name that is neither text nor null is stored as its JSON text, so the number 42 becomes
    // "42" and the column holds only text or null. data has to be an object here; both callers
    // replace anything else with {}.
    const Json name = data.value("full_name", Json());
    Json row{{"id", id.toStdString()},
             {"email", email.isEmpty() ? Json() : Json(email.toStdString())},
             {"full_name", name.is_null() || name.is_string() ? name : Json(name.dump())}};
    // The row is written as the service role because the account being created has not signed in
    // and there is no caller to own the insert.
    store.insert(QStringLiteral("profiles"), Caller{QStringLiteral("service_role"), {}}, Json::array({row}));
}

}  // namespace

DevBackend::DevBackend(Options options, QObject* parent) : QObject(parent), opt_(std::move(options)) {
    // Timestamps, token expiry and code expiry in this class read this one clock, and the store is
    // given it too, so a supplied clock moves them together. The delay of an injected fault is the
    // exception: it runs on a real QTimer.
    if (!opt_.nowMicros)
        opt_.nowMicros = [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

DevBackend::~DevBackend() {
    // Hung requests were never answered, so their connections are cut here; otherwise the clients
    // would go on waiting for a reply that nobody is left to send.
    for (auto& p : hung_)
        if (p->socket) p->socket->abort();
    // The hub goes before the front because its sockets were handed out by the front. Both go
    // before the members they use, such as the store and the database, are destroyed.
    realtime_.reset();
    front_.reset();
}

qint64 DevBackend::nowMicros() const { return opt_.nowMicros(); }
QString DevBackend::nowIso() const { return formatInstantMicros(nowMicros()); }

void DevBackend::log(const QString& line) const {
    const QString l = "[DevBackend] " + line;
    if (opt_.log)
        opt_.log(l);
    else
        qInfo().noquote() << l;
}

// The port is known only after start() has listened, so an address read earlier is of no use.
// Session tokens and the logged confirmation links are built from it.
QString DevBackend::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// Throws when the data folder is not set, the data cannot be opened or the port cannot be taken.
// The order matters: registerDefaults() needs the store that openData() makes, and the hub must
// exist before the connection handler and the onChange callback that use it.
void DevBackend::start() {
    if (opt_.dataDir.isEmpty()) throw std::runtime_error("the stand-in needs a data folder");
    openData();
    registerDefaults();
    front_ = std::make_unique<DevHttpFront>(this);
    realtime_ = std::make_unique<DevRealtimeHub>(*this);
    connect(front_.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (front_->hasPendingWebSocketConnections()) realtime_->addSocket(front_->nextPendingWebSocketConnection());
    });
    store_->onChange = [this](const RowChange& c) { realtime_->publishRowChange(c); };
    // Listening comes last, so that the first request already finds its tables, procedures and
    // buckets. The returned port is kept instead of opt_.port because port 0 asks the system to
    // choose one; a result of 0 means failure.
    port_ = front_->listen(opt_.host, opt_.port);
    if (port_ == 0) throw std::runtime_error("cannot listen on port " + std::to_string(opt_.port));
    log(QStringLiteral("listening on %1").arg(url()));
}

void DevBackend::writeEnvFile(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    // The rights are narrowed to the owner before the content is written, not after. The content
    // needs url(), so this is to be called after start().
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QStringLiteral("SUPABASE_URL=%1\nSUPABASE_ANON_KEY=%2\n").arg(url(), anonKey_).toUtf8());
}

// Returns the stored value, or makes and stores one when the key is new. make() therefore runs
// once per data folder and key, and later starts get the same value back even if make() would now
// give another.
QString DevBackend::setting(const QString& key, const std::function<QString()>& make) {
    const auto rows = db_.query("SELECT value FROM dev_settings WHERE key = ?", {key});
    if (!rows.empty()) return rows[0][0].toString();
    const QString v = make();
    db_.run("INSERT INTO dev_settings (key, value) VALUES (?, ?)", {key, v});
    return v;
}

// Can be run again on an existing folder: the tables are created only when missing, and the secret
// and keys come back from dev_settings, so accounts and tokens survive a restart.
void DevBackend::openData() {
    QDir().mkpath(opt_.dataDir);
    QDir().mkpath(opt_.dataDir + "/storage");
    QFile::setPermissions(opt_.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    db_.open(opt_.dataDir + "/devbackend.sqlite");
    db_.exec("CREATE TABLE IF NOT EXISTS dev_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    db_.exec("CREATE TABLE IF NOT EXISTS dev_users (id TEXT PRIMARY KEY, email TEXT UNIQUE, phone TEXT, "
             "password TEXT, email_confirmed_at TEXT, phone_confirmed_at TEXT, user_metadata TEXT NOT "
             "NULL DEFAULT '{}', app_metadata TEXT NOT NULL DEFAULT '{}', created_at TEXT, updated_at "
             "TEXT, last_sign_in_at TEXT)");
    db_.exec("CREATE TABLE IF NOT EXISTS dev_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
             "created_at TEXT, revoked INTEGER NOT NULL DEFAULT 0)");
    db_.exec("CREATE TABLE IF NOT EXISTS dev_refresh_tokens (token_hash TEXT PRIMARY KEY, session_id "
             "TEXT NOT NULL, user_id TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0, created_at TEXT)");
    // The primary key allows one live code per kind and target, which createCode() uses to let a
    // new code replace the old one.
    db_.exec("CREATE TABLE IF NOT EXISTS dev_codes (kind TEXT NOT NULL, target TEXT NOT NULL, code_hash "
             "TEXT NOT NULL, user_id TEXT, expires_at INTEGER NOT NULL, PRIMARY KEY (kind, target))");
    db_.exec("CREATE TABLE IF NOT EXISTS dev_objects (bucket TEXT NOT NULL, name TEXT NOT NULL, owner "
             "TEXT, content_type TEXT, cache_control TEXT, size INTEGER, created_at TEXT, updated_at "
             "TEXT, PRIMARY KEY (bucket, name))");
    // The signing secret is made once per data folder and never built in.
    jwtSecret_ = setting("jwt_secret", [] { return randomToken(48); }).toLatin1();
    // Computed on each start but used only when the keys are first made, since setting() otherwise
    // returns the stored ones. The lifetime is 10 x 365 days, counted from that first start.
    const qint64 iat = nowMicros() / 1000000;
    const qint64 exp = iat + 10LL * 365 * 86400;
    // Signed with jwtSecret_, so the secret has to be loaded first. A key made with another secret
    // would still match as an API key, because isApiKey() compares text and does not verify the
    // signature.
    anonKey_ = setting("anon_key", [&] {
        return signJwt(Json{{"iss", "quillworth-devbackend"}, {"role", "anon"}, {"iat", iat}, {"exp", exp}},
                       jwtSecret_);
    });
    serviceKey_ = setting("service_key", [&] {
        return signJwt(Json{{"iss", "quillworth-devbackend"}, {"role", "service_role"}, {"iat", iat}, {"exp", exp}},
                       jwtSecret_);
    });
    store_ = std::make_unique<DevRestStore>(db_, opt_.nowMicros);
    store_->setUuidIdsOnly(!opt_.textIdsAllowed);
    // The store gets a callback, not a list of administrators, so the answer comes from dev_users
    // at the moment it asks.
    store_->setAdminCheck([this](const QString& userId) { return isAdmin(userId); });
}

// True means only that the key is known: the anonymous key also returns true, with *service false.
// The flag is reset before any return, so a caller never reads an old value.
bool DevBackend::isApiKey(const QString& key, bool* service) const {
    if (service) *service = false;
    if (key.isEmpty()) return false;
    if (constantTimeEquals(key.toLatin1(), anonKey_.toLatin1())) return true;
    if (constantTimeEquals(key.toLatin1(), serviceKey_.toLatin1())) {
        if (service) *service = true;
        return true;
    }
    return false;
}

// Leaves *caller untouched unless the token is valid. Expired is kept apart from invalid because
// callerOf() words the two answers differently.
DevBackend::TokenState DevBackend::checkAccessToken(const QString& token, Caller* caller) const {
    const JwtResult r = verifyJwt(token, jwtSecret_, nowMicros() / 1000000);
    if (r.check == JwtCheck::expired) return TokenState::expired;
    if (r.check != JwtCheck::ok) return TokenState::invalid;
    const QString role = str(r.claims, "role");
    if (caller) {
        caller->role = role;
        // Only a signed-in user has an id; a token with another role gives an empty one even if it
        // carries a "sub" claim.
        caller->userId = role == "authenticated" ? str(r.claims, "sub") : QString();
    }
    return TokenState::valid;
}

// Registering a name again replaces the earlier entry, and the same goes for buckets, functions
// and pages. With allowAnon false, handleRpc() turns away callers that are neither a signed-in
// user nor the service.
void DevBackend::registerRpc(const QString& name, RpcFunction fn, bool allowAnon) {
    rpcs_.insert(name, {std::move(fn), allowAnon});
}

void DevBackend::registerBucket(const QString& name, bool isPublic) { buckets_.insert(name, isPublic); }

void DevBackend::registerFunction(const QString& name, EdgeFunction fn) { functions_.insert(name, std::move(fn)); }

void DevBackend::registerPage(const QString& name, BrowserPage page) { pages_.insert(name, std::move(page)); }

// Faults are tried in the order they were added, and a request uses at most the first one that
// matches.
void DevBackend::injectFault(const Fault& fault) { faults_.append(fault); }

// Also cuts the connections of requests held by a hanging fault: they are not carried out
// afterwards, and their clients see a broken connection.
void DevBackend::clearFaults() {
    faults_.clear();
    for (auto& p : hung_)
        if (p->socket) p->socket->abort();
    hung_.clear();
}

// ---------------------------------------------------------------------------
// HTTP

void DevBackend::accept(const QHttpServerRequest& request, QTcpSocket* socket) {
    auto req = std::make_shared<PendingRequest>();
    req->method = methodName(request.method());
    // Kept encoded so that an escaped slash, %2F, is not taken for a separator while the route is
    // chosen.
    req->path = request.url().path(QUrl::FullyEncoded);
    req->rawQuery = request.url().query(QUrl::FullyEncoded).toLatin1();
    req->query = parseQueryString(req->rawQuery);
    // A header sent twice keeps only its last value, because insert() replaces the earlier one.
    for (const auto& [k, v] : request.headers())
        req->headers.insert(QString::fromLatin1(k).toLower(), QString::fromUtf8(v));
    req->body = request.body();
    req->responder = std::make_unique<QHttpServerResponder>(DevHttpFront::makeResponder(request, socket));
    req->socket = socket;
    // Counted and observed before faults are applied, so requests that are then dropped, delayed
    // or left hanging are included.
    ++requestCount_;
    if (observer_) observer_(req->method, req->path);

    for (int i = 0; i < faults_.size(); ++i) {
        Fault& f = faults_[i];
        // An empty method or path in a fault matches every request; when both are given, both must
        // match.
        if (!f.method.isEmpty() && f.method != req->method) continue;
        if (!f.pathContains.isEmpty() && !req->path.contains(f.pathContains)) continue;
        // Copied before removeAt(), which would leave the reference f dangling, and because a
        // delayed action needs its own copy.
        const Fault fault = f;
        // times 2 applies to two matching requests: the count goes to 1, then to 0, and the fault
        // is removed. A count of 0 from the start is never decremented, so that fault stays until
        // clearFaults().
        if (f.times > 0 && --f.times == 0) faults_.removeAt(i);
        // The request is parked so that its socket stays open without an answer. It leaves hung_
        // only through clearFaults() or with the backend itself.
        if (fault.hang) {
            hung_.append(req);
            return;
        }
        // Captures the request and the fault by value, since the action may run after accept() has
        // returned. The timer has this object as context, so a pending action is dropped when the
        // backend is destroyed.
        auto act = [this, req, fault] {
            if (fault.dropConnection) {
                if (req->socket) req->socket->abort();
                return;
            }
            // With loseAnswer and no status the request is still processed, so its changes are
            // kept while the client sees a cut connection, as when a network fails after the
            // server has done its work.
            if (fault.loseAnswer) req->loseAnswer = true;
            // A set status takes the place of the processing: the handler never runs and nothing
            // is changed.
            if (fault.status > 0) {
                reply(req, fault.status,
                      fault.body.isEmpty() ? dump(Json{{"code", "INJECTED"}, {"message", "injected failure"}})
                                           : fault.body,
                      {}, fault.contentType);
                return;
            }
            process(req);
        };
        if (fault.delayMs > 0)
            QTimer::singleShot(fault.delayMs, this, act);
        else
            act();
        return;
    }
    process(req);
}

void DevBackend::reply(const std::shared_ptr<PendingRequest>& req, int status, const QByteArray& body,
                       const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& contentType) {
    // Makes a second answer harmless and skips clients that have already gone. Handlers can
    // therefore call reply() without asking whether the connection is still there.
    if (req->answered || !req->socket) return;
    req->answered = true;
    // By this point the handler has finished, so only the response is lost and not the work.
    if (req->loseAnswer) {
        req->socket->abort();
        return;
    }
    auto& r = *req->responder;
    r.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    // A Content-Type among the headers takes the place of the contentType argument, so the
    // response never carries two. An empty argument with no such header sends none, as the
    // redirects do.
    bool hasType = false;
    for (const auto& [k, v] : headers) {
        if (k.toLower() == "content-type") hasType = true;
        r.writeHeader(k, v);
    }
    if (!hasType && !contentType.isEmpty()) r.writeHeader("Content-Type", contentType);
    // The low-level responder calls write just what they are given, so the length is stated here;
    // without it the client could not tell where the body ends on a connection that stays open.
    r.writeHeader("Content-Length", QByteArray::number(body.size()));
    r.writeBody(body);
}

// Runs the whole request inside one try block, so handlers may throw instead of answering: a
// RestFailure carries its own status and body, and any other exception becomes a 500.
void DevBackend::process(const std::shared_ptr<PendingRequest>& req) {
    const QString path = req->path;
    try {
        // Answered before the key check, because a browser's preflight request does not carry the
        // custom headers it is asking about.
        if (req->method == "OPTIONS") return reply(req, 204, {});
        // Public object reads carry no key: the address itself is the permission.
        // So are the links of the e-mails, opened in a browser: their one-time token is the permission.
        const bool keyless = path.startsWith("/storage/v1/object/public/") ||
                             (path.startsWith("/storage/v1/object/sign/") && req->method == "GET") ||
                             (path == QLatin1String("/auth/v1/verify") && req->method == "GET") ||
                             (path.startsWith("/pages/v1/") && req->method == "GET");
        // The header is preferred and the query parameter is the fallback. A missing key and a
        // wrong one get different messages under the same status 401.
        if (!keyless) {
            QString key = req->header("apikey");
            if (key.isEmpty()) key = req->param("apikey");
            if (key.isEmpty()) {
                return reply(req, 401, dump(Json{{"message", "No API key found in request"}}));
            }
            if (!isApiKey(key)) return reply(req, 401, dump(Json{{"message", "Invalid API key"}}));
        }
        if (path.startsWith("/auth/v1/")) return handleAuth(req, path.mid(9));
        // Must be tested before "/rest/v1/", which matches these paths too: "/rest/v1/rpc/foo"
        // would otherwise be looked up as a table called "rpc/foo". The numbers given to mid() are
        // the lengths of the prefixes.
        if (path.startsWith("/rest/v1/rpc/")) return handleRpc(req, path.mid(13));
        if (path.startsWith("/rest/v1/")) return handleRest(req, path.mid(9));
        if (path.startsWith("/storage/v1/")) return handleStorage(req, path.mid(12));
        if (path.startsWith("/functions/v1/")) return handleFunction(req, path.mid(14));
        if (path.startsWith("/pages/v1/")) return handlePage(req, path.mid(10));
        reply(req, 404, dump(Json{{"message", "no route matched"}}));
    } catch (const RestFailure& f) {
        reply(req, f.status, f.body());
    } catch (const std::exception& e) {
        // The details go to the log only; the client gets a fixed message.
        log(QStringLiteral("internal error on %1 %2: %3").arg(req->method, path, e.what()));
        reply(req, 500, dump(Json{{"message", "internal error"}}));
    }
}

// Resolves the caller from the bearer token. Answers the request and returns
// nothing when the token is present but not valid.
namespace {
// Tells callerOf() which error shape to use, since a rejected token is reported differently by
// each service.
enum class Api { auth, rest, storage, functions };

// Starts from the role of the API key and lets a bearer token override it. *status and *error are
// filled only when nullopt is returned.
std::optional<Caller> callerOf(DevBackend& b, const PendingRequest& req, Api api, int* status, Json* error) {
    QString key = req.header("apikey");
    if (key.isEmpty()) key = req.param("apikey");
    bool service = false;
    b.isApiKey(key, &service);
    Caller c{service ? "service_role" : "anon", {}};
    const QString auth = req.header("authorization");
    // No bearer token is not an error: the caller then acts with the role of the key alone.
    if (!auth.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive)) return c;
    const QString token = auth.mid(7).trimmed();
    bool tokenIsService = false;
    // A client that is not signed in may send an API key as its bearer token too. This must come
    // before the token check, because the keys are signed with the same secret and would pass as
    // access tokens.
    if (b.isApiKey(token, &tokenIsService)) {
        c.role = tokenIsService ? "service_role" : "anon";
        return c;
    }
    // A valid token replaces both role and id, so a request with the service key and a user's
    // token runs as that user.
    const auto state = b.checkAccessToken(token, &c);
    if (state == DevBackend::TokenState::valid) return c;
    const bool expired = state == DevBackend::TokenState::expired;
    switch (api) {
    case Api::rest:
        *status = 401;
        *error = Json{{"code", "PGRST301"},
                      {"details", nullptr},
                      {"hint", nullptr},
                      {"message", expired ? "JWT expired" : "JWSError JWSInvalidSignature"}};
        break;
    case Api::auth:
        *status = 401;
        *error = authError(401, "bad_jwt",
                           expired ? "invalid JWT: unable to parse or verify signature, token "
                                     "has invalid claims: token is expired"
                                   : "invalid JWT: unable to parse or verify signature");
        break;
    case Api::storage:
        *status = 401;
        *error = storageError(401, expired ? "ExpiredJWT" : "InvalidJWT", expired ? "jwt expired" : "invalid jwt");
        break;
    case Api::functions:
        *status = 401;
        *error = Json{{"code", 401}, {"message", expired ? "JWT expired" : "Invalid JWT"}};
        break;
    }
    return std::nullopt;
}
}  // namespace

// Declares the caller or answers the request and returns from the enclosing function. It expects a
// variable named req, works only in a member function that returns void, and fits once in a scope
// because its helper names are fixed.
#define QW_CALLER_OR_RETURN(var, api)                                                                                  \
    int failStatus_ = 0;                                                                                               \
    Json failBody_;                                                                                                    \
    const auto var##Opt = callerOf(*this, *req, api, &failStatus_, &failBody_);                                        \
    if (!var##Opt) return reply(req, failStatus_, dump(failBody_));                                                    \
    const Caller var = *var##Opt;

void DevBackend::handleRest(const std::shared_ptr<PendingRequest>& req, const QString& table) {
    QW_CALLER_OR_RETURN(caller, Api::rest)
    RestRequest r{req->method, table, req->query, req->headers, req->body};
    // The row rules live in the store; a RestFailure it throws passes through here and is turned
    // into the answer by process().
    const RestResponse resp = store_->handle(r, caller);
    reply(req, resp.status, resp.body, resp.headers);
}

void DevBackend::handleRpc(const std::shared_ptr<PendingRequest>& req, const QString& name) {
    QW_CALLER_OR_RETURN(caller, Api::rest)
    auto it = rpcs_.find(name);
    if (it == rpcs_.end())
        throw RestFailure(404, "PGRST202", "Could not find the function public." + name + " in the schema cache");
    // The service role passes even where allowAnon is false, so a procedure that needs a real user
    // has to check isUser() itself, as upsert_device does.
    if (!it->second && !caller.isUser() && !caller.isService())
        throw RestFailure(401, "42501", "permission denied for function " + name);
    Json params;
    // Query values arrive as text, so n=5 reaches the procedure as "5" and not as a number. When a
    // name is repeated, the last value stays.
    if (req->method == "GET") {
        params = Json::object();
        for (const auto& [k, v] : req->query) params[k.toStdString()] = v.toStdString();
    } else {
        const auto body = parseBody(req->body);
        if (!body || !body->is_object()) throw RestFailure(400, "PGRST102", "Empty or invalid json");
        params = *body;
    }
    RpcContext ctx{*this, caller};
    // A procedure that fails changes nothing, as in the real server's transaction.
    const Json result = store_->allOrNothing([&] { return it->first(ctx, params); });
    // A client that asks for a single object gets the element itself instead of a list of one.
    // Zero rows or two give 406 with the count; a result that is not a list is sent unchanged.
    const bool single = req->header("accept").contains("application/vnd.pgrst.object+json");
    if (single && result.is_array()) {
        if (result.size() != 1)
            throw RestFailure(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                              QString("The result contains %1 rows").arg(result.size()));
        return reply(req, 200, dump(result[0]));
    }
    reply(req, 200, dump(result));
}

void DevBackend::handlePage(const std::shared_ptr<PendingRequest>& req, const QString& name) {
    const auto it = pages_.find(name);
    if (it == pages_.end() || req->method != "GET")
        return reply(req, 404, "<html><body>Not found.</body></html>", {}, "text/html");
    // For a repeated name the last value wins here, unlike param(), which takes the first.
    QMap<QString, QString> query;
    for (const auto& [k, v] : req->query) query.insert(k, v);
    const PageReply page = (*it)(query);
    // A page with a location becomes a redirect: no body and no content type, and its html is
    // ignored. The page picks the status, so it has to choose one that redirects.
    if (!page.location.isEmpty()) return reply(req, page.status, {}, {{"Location", page.location.toUtf8()}}, {});
    reply(req, page.status, page.html, {}, "text/html; charset=utf-8");
}

void DevBackend::handleFunction(const std::shared_ptr<PendingRequest>& req, const QString& name) {
    QW_CALLER_OR_RETURN(caller, Api::functions)
    const QString auth = req->header("authorization");
    // A valid API key alone is not enough for a function; there must be an Authorization header as
    // well. A header with a bad token has already been answered by the line that resolves the
    // caller.
    if (auth.isEmpty()) return reply(req, 401, dump(Json{{"code", 401}, {"message", "Missing authorization header"}}));
    auto it = functions_.find(name);
    if (it == functions_.end())
        return reply(req, 404, dump(Json{{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}}));
    const auto body = parseBody(req->body);
    // A body that is not JSON is passed on as one JSON string holding the raw text, so a function
    // can tell the two by type. An empty body arrives as {}.
    const FunctionReply r = it.value()(caller, body ? *body : Json(req->body.toStdString()));
    reply(req, r.status, dump(r.body));
}

// ---------------------------------------------------------------------------
// Auth

Json DevBackend::userJson(const QString& userId) const {
    // The cast is needed because query() is not const; the statement only reads.
    auto rows = const_cast<DevDb&>(db_).query(
        "SELECT id, email, phone, email_confirmed_at, phone_confirmed_at, user_metadata, "
        "app_metadata, created_at, updated_at, last_sign_in_at FROM dev_users WHERE id = ?",
        {userId});
    // An unknown id gives JSON null, not an empty object, so callers that can meet one test
    // is_object() first.
    if (rows.empty()) return Json();
    const auto& r = rows[0];
    auto textOrNull = [](const QVariant& v) { return v.isNull() ? Json() : Json(v.toString().toStdString()); };
    Json u;
    u["id"] = r[0].toString().toStdString();
    u["aud"] = "authenticated";
    u["role"] = "authenticated";
    // A missing e-mail or phone is sent as an empty string, while the missing dates around it are
    // sent as null.
    u["email"] = r[1].isNull() ? "" : r[1].toString().toStdString();
    u["email_confirmed_at"] = textOrNull(r[3]);
    u["phone"] = r[2].isNull() ? "" : r[2].toString().toStdString();
    u["phone_confirmed_at"] = textOrNull(r[4]);
    // The e-mail's date comes first and the phone's only fills in when there is none.
    u["confirmed_at"] = r[3].isNull() ? textOrNull(r[4]) : textOrNull(r[3]);
    u["last_sign_in_at"] = textOrNull(r[9]);
    Json app = Json::parse(r[6].toString().toStdString());
    // An account with both an e-mail and a phone is reported as "email". The value is worked out
    // on every read and overrides whatever app_metadata holds under these two names.
    app["provider"] = r[1].isNull() ? "phone" : "email";
    app["providers"] = Json::array({app["provider"]});
    u["app_metadata"] = app;
    u["user_metadata"] = Json::parse(r[5].toString().toStdString());
    // One identity per sign-in method, as the auth service lists them; an
    // empty list is how it answers a sign-up for an address already taken.
    Json identities = Json::array();
    if (!r[1].isNull())
        identities.push_back({{"id", u["id"]},
                              {"user_id", u["id"]},
                              {"provider", "email"},
                              {"identity_data", {{"sub", u["id"]}, {"email", u["email"]}}}});
    u["identities"] = identities;
    u["created_at"] = r[7].toString().toStdString();
    u["updated_at"] = r[8].toString().toStdString();
    u["is_anonymous"] = false;
    return u;
}

// With an empty sessionId this is a sign-in: it opens a session and stamps last_sign_in_at. With
// an existing one it only adds a refresh token and a new access token, which is how a refresh
// stays in the same session.
Json DevBackend::issueSession(const QString& userId, QString sessionId) {
    const QString now = nowIso();
    if (sessionId.isEmpty()) {
        sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        db_.run("INSERT INTO dev_sessions (id, user_id, created_at) VALUES (?, ?, ?)", {sessionId, userId, now});
        db_.run("UPDATE dev_users SET last_sign_in_at = ? WHERE id = ?", {now, userId});
    }
    const QString refresh = randomToken(32);
    // Only the hash is stored. The token itself exists in the returned JSON alone, so it cannot be
    // read back later.
    db_.run("INSERT INTO dev_refresh_tokens (token_hash, session_id, user_id, created_at) VALUES (?, ?, ?, ?)",
            {sha256Hex(refresh.toLatin1()), sessionId, userId, now});
    // Read after the update above, so the user in the answer already shows this sign-in.
    const Json user = userJson(userId);
    const qint64 iat = nowMicros() / 1000000;
    const qint64 exp = iat + opt_.accessTokenLifetimeSecs;
    // The e-mail, phone and metadata are a snapshot: a later change to the account shows up in the
    // claims only after the next refresh or sign-in. The session_id is what handleAuth() uses to
    // find a revoked session.
    const Json claims{{"aud", "authenticated"},
                      {"exp", exp},
                      {"iat", iat},
                      {"iss", (url() + "/auth/v1").toStdString()},
                      {"sub", userId.toStdString()},
                      {"email", user["email"]},
                      {"phone", user["phone"]},
                      {"app_metadata", user["app_metadata"]},
                      {"user_metadata", user["user_metadata"]},
                      {"role", "authenticated"},
                      {"aal", "aal1"},
                      {"session_id", sessionId.toStdString()},
                      {"is_anonymous", false}};
    return Json{{"access_token", signJwt(claims, jwtSecret_).toStdString()},
                {"token_type", "bearer"},
                {"expires_in", opt_.accessTokenLifetimeSecs},
                {"expires_at", exp},
                {"refresh_token", refresh.toStdString()},
                {"user", user}};
}

// Makes a short-lived code, stores its hash and returns the plain text. Numeric codes have six
// digits to be typed in; the others are long tokens for links.
QString DevBackend::createCode(const QString& kind, const QString& target, const QString& userId, bool numeric) {
    QString code;
    if (numeric) {
        const QByteArray r = randomBytes(4);
        quint32 n = 0;
        // The cast to quint8 matters where char is signed: a byte such as 0xFF would widen to -1
        // and set all the upper bits, wiping out the bytes before it.
        for (char c : r) n = (n << 8) | quint8(c);
        // Padding keeps leading zeros: the bytes 00 00 00 2A make 42, and the code is "000042".
        code = QString::number(n % 1000000).rightJustified(6, '0');
    } else {
        code = randomToken(24);
    }
    const qint64 expires = nowMicros() / 1000000 + 3600;
    // Replaces an earlier code of the same kind for this target, so only the newest works. It is
    // valid for 3600 seconds.
    db_.run("INSERT OR REPLACE INTO dev_codes (kind, target, code_hash, user_id, expires_at) "
            "VALUES (?, ?, ?, ?, ?)",
            {kind, target, sha256Hex(code.toUtf8()), userId, expires});
    // The plain code is kept in memory for lastCodeFor(). The key is the target alone, so a
    // recovery code for an address hides an earlier sign-up code for it.
    lastCodes_.insert(target, code);
    return code;
}

// Checks a code and uses it up. A wrong or expired code returns nullopt and leaves the row in
// place, so a typing mistake does not void the right one; only a match deletes it. The result is
// the id of the user the code was made for.
std::optional<QString> DevBackend::takeCode(const QString& kind, const QString& target, const QString& code) {
    const auto rows =
        db_.query("SELECT code_hash, user_id, expires_at FROM dev_codes WHERE kind = ? AND target = ?", {kind, target});
    if (rows.empty()) return std::nullopt;
    if (!constantTimeEquals(rows[0][0].toString().toLatin1(), sha256Hex(code.toUtf8()).toLatin1())) return std::nullopt;
    // The comparison is strict, so a code still works in the second in which it expires.
    if (rows[0][2].toLongLong() < nowMicros() / 1000000) return std::nullopt;
    db_.run("DELETE FROM dev_codes WHERE kind = ? AND target = ?", {kind, target});
    return rows[0][1].toString();
}

std::optional<QString> DevBackend::lastCodeFor(const QString& target) const {
    auto it = lastCodes_.find(target);
    if (it == lastCodes_.end()) return std::nullopt;
    return it.value();
}

std::optional<QString> DevBackend::userIdForEmail(const QString& email) const {
    const auto rows =
        const_cast<DevDb&>(db_).query("SELECT id FROM dev_users WHERE email = ?", {email.trimmed().toLower()});
    if (rows.empty()) return std::nullopt;
    return rows[0][0].toString();
}

bool DevBackend::confirmEmail(const QString& email) {
    // COALESCE keeps the first confirmation date. The row counts as changed even if it was
    // confirmed already, so the result says whether the address exists, not whether it was newly
    // confirmed.
    db_.run("UPDATE dev_users SET email_confirmed_at = COALESCE(email_confirmed_at, ?) WHERE email = ?",
            {nowIso(), email.trimmed().toLower()});
    return db_.changes() > 0;
}

void DevBackend::setAdmin(const QString& userId, bool admin) {
    const auto rows = db_.query("SELECT app_metadata FROM dev_users WHERE id = ?", {userId});
    if (rows.empty()) return;
    // Reads, changes one key and writes back, so the other entries of app_metadata stay. An
    // unknown user is ignored.
    Json app = Json::parse(rows[0][0].toString().toStdString());
    app["is_admin"] = admin;
    db_.run("UPDATE dev_users SET app_metadata = ? WHERE id = ?", {QString::fromStdString(app.dump()), userId});
}

bool DevBackend::isAdmin(const QString& userId) const {
    if (userId.isEmpty()) return false;
    const auto rows = const_cast<DevDb&>(db_).query("SELECT app_metadata FROM dev_users WHERE id = ?", {userId});
    if (rows.empty()) return false;
    // Parsed without exceptions: metadata that cannot be read gives a discarded value, which is
    // not an object, and so the answer is no.
    const Json app = Json::parse(rows[0][0].toString().toStdString(), nullptr, false);
    return app.is_object() && app.value("is_admin", false) == true;
}

// Tries the routes from top to bottom, and each branch answers and returns. The order is a rule:
// the GET routes come before the body is parsed, the open POST routes follow, and whatever is left
// needs a signed-in user with a live session.
void DevBackend::handleAuth(const std::shared_ptr<PendingRequest>& req, const QString& sub) {
    auto fail = [&](int status, const QString& code, const QString& msg) {
        reply(req, status, dump(authError(status, code, msg)));
    };
    if (sub == "health" && req->method == "GET")
        return reply(req, 200,
                     dump(Json{{"version", "devbackend"}, {"name", "GoTrue"}, {"description", "local stand-in auth"}}));
    if (sub == "settings" && req->method == "GET")
        return reply(req, 200,
                     dump(Json{{"external", {{"email", true}, {"phone", true}}},
                               {"disable_signup", false},
                               {"mailer_autoconfirm", !opt_.requireEmailConfirmation},
                               {"phone_autoconfirm", false}}));

    // The confirmation link of the sign-up e-mail.
    if (sub == "verify" && req->method == "GET") {
        const QString type = req->param("type");
        const QString token = req->param("token");
        // The link carries only the token, not the address, so the target is first found by the
        // token's hash. takeCode() then checks the expiry and uses the code up, so the link works
        // once.
        const auto rows = db_.query("SELECT target FROM dev_codes WHERE kind = ? AND code_hash = ?",
                                    {type, sha256Hex(token.toUtf8())});
        if (rows.empty()) return fail(403, "otp_expired", "Email link is invalid or has expired");
        const auto userId = takeCode(type, rows[0][0].toString(), token);
        if (!userId) return fail(403, "otp_expired", "Email link is invalid or has expired");
        db_.run("UPDATE dev_users SET email_confirmed_at = COALESCE(email_confirmed_at, ?) WHERE id = ?",
                {nowIso(), *userId});
        const Json s = issueSession(*userId);
        const QString redirect = req->param("redirect_to");
        if (redirect.isEmpty()) return reply(req, 200, "<html><body>Confirmed.</body></html>", {}, "text/html");
        // The tokens go after the #, the part of an address that a browser keeps to itself and
        // does not send to the server of the redirect target.
        const QString target =
            redirect + "#access_token=" + QString::fromStdString(s["access_token"].get<std::string>()) +
            "&refresh_token=" + QString::fromStdString(s["refresh_token"].get<std::string>()) +
            "&expires_in=" + QString::number(opt_.accessTokenLifetimeSecs) + "&token_type=bearer&type=" + type;
        return reply(req, 303, {}, {{"Location", target.toUtf8()}}, {});
    }

    const auto bodyOpt = parseBody(req->body);
    // An empty body has become {} by now, so routes such as logout work without one.
    if (!bodyOpt || !bodyOpt->is_object()) return fail(400, "bad_json", "Could not parse request body as JSON");
    const Json body = *bodyOpt;
    const QString redirectTo = req->param("redirect_to");

    if (sub == "signup" && req->method == "POST") {
        const QString email = str(body, "email").trimmed().toLower();
        const QString phone = str(body, "phone").trimmed();
        const QString password = str(body, "password");
        if (email.isEmpty() && phone.isEmpty())
            return fail(400, "validation_failed", "Signup requires a valid password");
        if (!email.isEmpty() && !QRegularExpression("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$").match(email).hasMatch())
            return fail(400, "validation_failed", "Unable to validate email address: invalid format");
        if (password.size() < 6) return fail(422, "weak_password", "Password should be at least 6 characters.");
        if (!email.isEmpty() && userIdForEmail(email))
            return fail(422, "user_already_exists", "User already registered");
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString now = nowIso();
        const Json data = body.contains("data") && body["data"].is_object() ? body["data"] : Json::object();
        // An address can count as confirmed at once when the options ask for no confirmation; a
        // phone-only account always has to enter its code.
        const bool confirmNow = !opt_.requireEmailConfirmation && !email.isEmpty();
        // A missing e-mail is stored as NULL and not as "". The column is UNIQUE, and SQLite
        // allows many NULLs in it but just one empty string, so a second phone-only account would
        // otherwise fail.
        db_.run("INSERT INTO dev_users (id, email, phone, password, email_confirmed_at, user_metadata, "
                "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {id, email.isEmpty() ? QVariant() : QVariant(email), phone.isEmpty() ? QVariant() : QVariant(phone),
                 hashPassword(password, opt_.passwordIterations), confirmNow ? QVariant(now) : QVariant(),
                 QString::fromStdString(data.dump()), now, now});
        makeProfile(*store_, id, email, data);
        log("signed up " + id);
        if (confirmNow) return reply(req, 200, dump(issueSession(id)));
        if (!email.isEmpty()) {
            const QString token = createCode("signup", email, id, false);
            log("confirmation link for " + email + ": " + url() + "/auth/v1/verify?token=" + token +
                "&type=signup&redirect_to=" + QUrl::toPercentEncoding(redirectTo));
        } else {
            log("SMS code for " + phone + ": " + createCode("sms", phone, id, true));
        }
        // An account that still needs confirming gets the user object without tokens, whereas a
        // confirmed one gets a whole session above.
        Json user = userJson(id);
        user["confirmation_sent_at"] = now.toStdString();
        return reply(req, 200, dump(user));
    }

    if (sub == "token" && req->method == "POST") {
        const QString grant = req->param("grant_type");
        if (grant == "password") {
            const QString email = str(body, "email").trimmed().toLower();
            const QString phone = str(body, "phone").trimmed();
            const auto rows =
                email.isEmpty()
                    ? db_.query(
                          "SELECT id, password, email_confirmed_at, phone_confirmed_at FROM dev_users WHERE phone = ?",
                          {phone})
                    : db_.query(
                          "SELECT id, password, email_confirmed_at, phone_confirmed_at FROM dev_users WHERE email = ?",
                          {email});
            // An unknown account, an account without a password and a wrong password all get the
            // same answer. Accounts made through a one-time code have no password, hence the null
            // test before verifyPassword().
            if (rows.empty() || rows[0][1].isNull() || !verifyPassword(str(body, "password"), rows[0][1].toString()))
                return fail(400, "invalid_credentials", "Invalid login credentials");
            // Tested after the password, so only someone who knows it learns that the account is
            // unconfirmed.
            if (!email.isEmpty() && rows[0][2].isNull()) return fail(400, "email_not_confirmed", "Email not confirmed");
            if (email.isEmpty() && rows[0][3].isNull()) return fail(400, "phone_not_confirmed", "Phone not confirmed");
            return reply(req, 200, dump(issueSession(rows[0][0].toString())));
        }
        if (grant == "refresh_token") {
            const QString token = str(body, "refresh_token");
            const auto rows =
                db_.query("SELECT t.session_id, t.user_id, t.revoked, s.revoked FROM dev_refresh_tokens t "
                          "JOIN dev_sessions s ON s.id = t.session_id WHERE t.token_hash = ?",
                          {sha256Hex(token.toLatin1())});
            // The join drops tokens whose session row is gone, and a revoked session counts the
            // same. A logout therefore ends refreshing although it leaves the token rows alone.
            if (rows.empty() || rows[0][3].toLongLong() != 0)
                return fail(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
            const QString sessionId = rows[0][0].toString();
            if (rows[0][2].toLongLong() != 0) {
                // A reused token means it leaked: end the whole session.
                db_.run("UPDATE dev_sessions SET revoked = 1 WHERE id = ?", {sessionId});
                return fail(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
            }
            // Each refresh token works once: it is marked as used before the next one is issued.
            // The row stays, which is what lets the branch above recognise a second use.
            db_.run("UPDATE dev_refresh_tokens SET revoked = 1 WHERE token_hash = ?", {sha256Hex(token.toLatin1())});
            ++refreshCount_;
            return reply(req, 200, dump(issueSession(rows[0][1].toString(), sessionId)));
        }
        return fail(400, "unsupported_grant_type", "unsupported_grant_type");
    }

    if (sub == "recover" && req->method == "POST") {
        const QString email = str(body, "email").trimmed().toLower();
        // The answer is {} whether or not the account exists; only the log shows that a code was
        // made.
        if (const auto id = userIdForEmail(email)) {
            const QString token = createCode("recovery", email, *id, true);
            log("password recovery code for " + email + ": " + token);
        }
        return reply(req, 200, "{}");
    }

    if (sub == "otp" && req->method == "POST") {
        const QString phone = str(body, "phone").trimmed();
        const QString email = str(body, "email").trimmed().toLower();
        // Leaving out create_user means yes; any value other than true turns account creation off.
        const bool create = !body.contains("create_user") || body["create_user"] == true;
        // When both are sent, the phone wins: the lookup above it, the target and the kind of code
        // all follow the same choice and have to stay in step.
        const QString target = phone.isEmpty() ? email : phone;
        if (target.isEmpty()) return fail(400, "validation_failed", "Missing phone or email");
        auto rows = phone.isEmpty() ? db_.query("SELECT id FROM dev_users WHERE email = ?", {email})
                                    : db_.query("SELECT id FROM dev_users WHERE phone = ?", {phone});
        QString id;
        if (rows.empty()) {
            if (!create) return fail(422, "otp_disabled", "Signups not allowed for otp");
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const Json data = body.contains("data") && body["data"].is_object() ? body["data"] : Json::object();
            // The account starts without a password and unconfirmed; entering the code confirms
            // it.
            db_.run("INSERT INTO dev_users (id, email, phone, user_metadata, created_at, updated_at) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {id, email.isEmpty() ? QVariant() : QVariant(email), phone.isEmpty() ? QVariant() : QVariant(phone),
                     QString::fromStdString(data.dump()), nowIso(), nowIso()});
            makeProfile(*store_, id, email, data);
        } else {
            id = rows[0][0].toString();
        }
        // These kinds have to match what the POST verify route looks up, where a type of
        // "magiclink" is also mapped to "email".
        const QString kind = phone.isEmpty() ? "email" : "sms";
        log("one-time code for " + target + ": " + createCode(kind, target, id, true));
        return reply(req, 200, "{}");
    }

    if (sub == "resend" && req->method == "POST") {
        const QString type = str(body, "type");
        const QString email = str(body, "email").trimmed().toLower();
        const QString phone = str(body, "phone").trimmed();
        if (type == "signup" && !email.isEmpty()) {
            const auto rows =
                db_.query("SELECT id FROM dev_users WHERE email = ? AND email_confirmed_at IS NULL", {email});
            // A confirmed or unknown address gets the same {} as the others but no new code.
            if (!rows.empty()) {
                const QString token = createCode("signup", email, rows[0][0].toString(), false);
                log("confirmation link for " + email + ": " + url() + "/auth/v1/verify?token=" + token +
                    "&type=signup&redirect_to=" + QUrl::toPercentEncoding(redirectTo));
            }
            return reply(req, 200, "{}");
        }
        if ((type == "sms" || type == "phone_change") && !phone.isEmpty()) {
            const auto rows = db_.query("SELECT id FROM dev_users WHERE phone = ?", {phone});
            if (!rows.empty())
                log("SMS code for " + phone + ": " + createCode(type, phone, rows[0][0].toString(), true));
            return reply(req, 200, "{}");
        }
        return fail(400, "validation_failed", "Unsupported resend type");
    }

    if (sub == "verify" && req->method == "POST") {
        const QString type = str(body, "type");
        const QString token = str(body, "token");
        const QString phone = str(body, "phone").trimmed();
        const QString email = str(body, "email").trimmed().toLower();
        const QString target = phone.isEmpty() ? email : phone;
        QString kind = type;
        if (type == "magiclink") kind = "email";
        // The target is part of the key, so a code works only together with the phone or address
        // it was made for.
        const auto userId = takeCode(kind, target, token);
        if (!userId) return fail(403, "otp_expired", "Token has expired or is invalid");
        const QString now = nowIso();
        // Here a new number reaches the account: the PUT on "user" only sends a code, and the old
        // phone stays until that code comes back. The other types, recovery included, confirm the
        // e-mail and keep an earlier date.
        if (type == "sms" || type == "phone_change")
            db_.run("UPDATE dev_users SET phone = ?, phone_confirmed_at = ? WHERE id = ?", {phone, now, *userId});
        else
            db_.run("UPDATE dev_users SET email_confirmed_at = COALESCE(email_confirmed_at, ?) WHERE id = ?",
                    {now, *userId});
        return reply(req, 200, dump(issueSession(*userId)));
    }

    // Everything below acts on the signed-in user.
    int failStatus = 0;
    Json failBody;
    const auto callerOpt = callerOf(*this, *req, Api::auth, &failStatus, &failBody);
    if (!callerOpt) return reply(req, failStatus, dump(failBody));
    // An API key alone resolves to a caller without a user, so it stops here.
    if (!callerOpt->isUser()) return fail(401, "no_authorization", "This endpoint requires a Bearer token");
    const QString uid = callerOpt->userId;
    // The token was already verified in callerOf(), but Caller carries only role and id, so it is
    // read again for its session_id.
    const JwtResult claims =
        verifyJwt(req->header("authorization").mid(7).trimmed(), jwtSecret_, nowMicros() / 1000000);
    const QString sessionId = str(claims.claims, "session_id");
    const auto live = db_.query("SELECT revoked FROM dev_sessions WHERE id = ?", {sessionId});
    // An access token stays valid by signature until it expires, so a logout or a deleted account
    // is noticed here through the session row.
    if (live.empty() || live[0][0].toLongLong() != 0)
        return fail(403, "session_not_found", "Session from session_id claim in JWT does not exist");

    if (sub == "user" && req->method == "GET") return reply(req, 200, dump(userJson(uid)));
    if (sub == "user" && req->method == "PUT") {
        const QString now = nowIso();
        if (body.contains("password")) {
            const QString pw = str(body, "password");
            if (pw.size() < 6) return fail(422, "weak_password", "Password should be at least 6 characters.");
            db_.run("UPDATE dev_users SET password = ? WHERE id = ?", {hashPassword(pw, opt_.passwordIterations), uid});
        }
        if (body.contains("data") && body["data"].is_object()) {
            const auto rows = db_.query("SELECT user_metadata FROM dev_users WHERE id = ?", {uid});
            Json meta = Json::parse(rows[0][0].toString().toStdString());
            // Merges key by key: sending {"a": 1} changes a and keeps the rest. A null is stored
            // as null and does not remove the key.
            for (auto it = body["data"].begin(); it != body["data"].end(); ++it) meta[it.key()] = it.value();
            db_.run("UPDATE dev_users SET user_metadata = ? WHERE id = ?", {QString::fromStdString(meta.dump()), uid});
        }
        if (body.contains("email")) {
            const QString email = str(body, "email").trimmed().toLower();
            const auto other = userIdForEmail(email);
            if (other && *other != uid)
                return fail(422, "email_exists", "A user with this email address has already been registered");
            // The new address is in force at once. When confirmation is required its date is
            // cleared, so password sign-in is refused until the link has been opened.
            db_.run("UPDATE dev_users SET email = ?, email_confirmed_at = ? WHERE id = ?",
                    {email, opt_.requireEmailConfirmation ? QVariant() : QVariant(now), uid});
            if (opt_.requireEmailConfirmation) {
                const QString token = createCode("email_change", email, uid, false);
                log("confirmation link for " + email + ": " + url() + "/auth/v1/verify?token=" + token +
                    "&type=email_change");
            }
        }
        if (body.contains("phone")) {
            const QString phone = str(body, "phone").trimmed();
            // Only the code is made here; the number itself is saved by the POST verify route,
            // under the type "phone_change".
            log("SMS code for " + phone + ": " + createCode("phone_change", phone, uid, true));
        }
        db_.run("UPDATE dev_users SET updated_at = ? WHERE id = ?", {now, uid});
        return reply(req, 200, dump(userJson(uid)));
    }
    if (sub == "logout" && req->method == "POST") {
        // No scope means all sessions of the user. "local" ends this one, and "others" ends all
        // but this one.
        const QString scope = req->param("scope").isEmpty() ? "global" : req->param("scope");
        if (scope == "local")
            db_.run("UPDATE dev_sessions SET revoked = 1 WHERE id = ?", {sessionId});
        else if (scope == "others")
            db_.run("UPDATE dev_sessions SET revoked = 1 WHERE user_id = ? AND id != ?", {uid, sessionId});
        else
            db_.run("UPDATE dev_sessions SET revoked = 1 WHERE user_id = ?", {uid});
        return reply(req, 204, {}, {}, {});
    }
    // Reached only by signed-in callers; for anyone else an unknown route has already ended in
    // 401.
    fail(404, "not_found", "no auth route " + sub);
}

// ---------------------------------------------------------------------------
// Storage

void DevBackend::handleStorage(const std::shared_ptr<PendingRequest>& req, const QString& sub) {
    // The HTTP status is 400 for everything except 401, and the real code travels in the body:
    // fail(404, ...) sends status 400 with "statusCode": "404". Clients have to read the body to
    // tell the cases apart.
    auto fail = [&](int statusCode, const QString& error, const QString& msg) {
        reply(req, statusCode == 401 ? 401 : 400, dump(storageError(statusCode, error, msg)));
    };
    auto fileFor = [&](const QString& bucket, const QString& name) { return objectFile(bucket, name); };
    auto serveFile = [&](const QString& bucket, const QString& name) {
        const auto rows = db_.query("SELECT content_type, cache_control FROM dev_objects WHERE bucket = ? AND name = ?",
                                    {bucket, name});
        QFile f(fileFor(bucket, name));
        // The row and the file must both be there; either one missing reads as not found.
        if (rows.empty() || !f.open(QIODevice::ReadOnly)) return fail(404, "not_found", "Object not found");
        const QByteArray type = rows[0][0].toString().toUtf8();
        // The database holds what followed "max-age=", for example 3600, and the prefix is put
        // back here. NULL means the upload named no caching.
        const QByteArray cache =
            rows[0][1].isNull() ? QByteArray("no-cache") : ("max-age=" + rows[0][1].toString().toUtf8());
        reply(req, 200, f.readAll(), {{"Cache-Control", cache}},
              type.isEmpty() ? QByteArray("application/octet-stream") : type);
    };
    // "<bucket>/<path...>"
    auto splitTarget = [](const QString& s) -> std::pair<QString, QString> {
        // "photos/u1/a.png" gives "photos" and "u1/a.png". Without a slash the name is empty,
        // which the list and bulk delete routes rely on.
        const int slash = s.indexOf('/');
        if (slash < 0) return {s, {}};
        return {s.left(slash), s.mid(slash + 1)};
    };
    // Decoded once, before anything is split, so an escaped slash counts as a separator in all the
    // routes below.
    const QString decoded = QUrl::fromPercentEncoding(sub.toUtf8());

    if (decoded.startsWith("object/public/") && req->method == "GET") {
        const auto [bucket, name] = splitTarget(decoded.mid(14));
        // A private bucket and an unknown one give the same answer as a missing object.
        if (!buckets_.value(bucket, false)) return fail(404, "not_found", "Object not found");
        return serveFile(bucket, name);
    }
    if (decoded.startsWith("object/sign/") && req->method == "GET") {
        const auto [bucket, name] = splitTarget(decoded.mid(12));
        const JwtResult r = verifyJwt(req->param("token"), jwtSecret_, nowMicros() / 1000000);
        if (r.check == JwtCheck::expired) return fail(400, "InvalidJWT", "jwt expired");
        // The token has to name this very object, so a link for one file does not open another. An
        // ordinary access token has no "url" claim, which reads as empty and does not match.
        if (r.check != JwtCheck::ok || str(r.claims, "url") != bucket + '/' + name)
            return fail(400, "InvalidSignature", "The signature is invalid");
        return serveFile(bucket, name);
    }

    int failStatus = 0;
    Json failBody;
    const auto callerOpt = callerOf(*this, *req, Api::storage, &failStatus, &failBody);
    if (!callerOpt) return reply(req, failStatus, dump(failBody));
    const Caller caller = *callerOpt;
    // Objects live under a folder named after their owner.
    auto mayTouch = [&](const QString& name) {
        // For a user with id u1, "u1/a.png" passes and "u2/a.png" does not. The service role may
        // touch everything, a caller with only the anonymous key nothing.
        return caller.isService() || (caller.isUser() && name.section('/', 0, 0) == caller.userId);
    };
    const QString rlsMsg = "new row violates row-level security policy";

    QString rest = decoded;
    QString verb;
    // The short "object/" matches all of these, so it has to come last; otherwise
    // "object/list/photos" would be read as the bucket "list".
    for (const char* prefix : {"object/list/", "object/sign/", "object/authenticated/", "object/"}) {
        if (rest.startsWith(QLatin1String(prefix))) {
            verb = QLatin1String(prefix);
            rest = rest.mid(verb.size());
            break;
        }
    }
    if (verb.isEmpty()) return fail(404, "not_found", "no storage route " + decoded);
    const auto [bucket, name] = splitTarget(rest);
    if (!buckets_.contains(bucket)) return fail(404, "Bucket not found", "Bucket not found");

    if (verb == "object/list/" && req->method == "POST") {
        const auto body = parseBody(req->body);
        if (!body || !body->is_object()) return fail(400, "invalid_json", "invalid body");
        QString prefix = str(*body, "prefix");
        while (prefix.endsWith('/')) prefix.chop(1);
        const qint64 limit = body->value("limit", 100);
        const qint64 offset = body->value("offset", 0);
        QString sortCol = "name";
        bool asc = true;
        if (body->contains("sortBy") && (*body)["sortBy"].is_object()) {
            const QString c = str((*body)["sortBy"], "column");
            // The column goes into the SQL text, as a name cannot be bound as a parameter. Only
            // these three are let through, and anything else sorts by name.
            if (c == "name" || c == "created_at" || c == "updated_at") sortCol = c;
            asc = str((*body)["sortBy"], "order").toLower() != "desc";
        }
        const QString search = str(*body, "search");
        const QString base = prefix.isEmpty() ? QString() : prefix + '/';
        // The prefix is compared with substr() and not LIKE, so % and _ in it have no special
        // meaning. With an empty prefix this compares "" with "" and matches the whole bucket.
        const auto rows =
            db_.query("SELECT name, owner, content_type, cache_control, size, created_at, updated_at FROM "
                      "dev_objects WHERE bucket = ? AND substr(name, 1, ?) = ? ORDER BY " +
                          sortCol + (asc ? " ASC" : " DESC"),
                      {bucket, qint64(base.size()), base});
        Json out = Json::array();
        QStringList folders;
        for (const auto& r : rows) {
            const QString full = r[0].toString();
            // Filtered before the page is cut, so limit and offset count only entries the caller
            // may see.
            if (!mayTouch(full)) continue;
            const QString tail = full.mid(base.size());
            if (!search.isEmpty() && !tail.contains(search, Qt::CaseInsensitive)) continue;
            const int slash = tail.indexOf('/');
            // Anything deeper becomes one folder entry with null details. With the prefix "u1",
            // the objects "u1/a.png", "u1/docs/b.pdf" and "u1/docs/c.pdf" are listed as "a.png"
            // and "docs".
            if (slash >= 0) {
                const QString folder = tail.left(slash);
                if (!folders.contains(folder)) {
                    folders << folder;
                    out.push_back(Json{{"name", folder.toStdString()},
                                       {"id", nullptr},
                                       {"updated_at", nullptr},
                                       {"created_at", nullptr},
                                       {"last_accessed_at", nullptr},
                                       {"metadata", nullptr}});
                }
                continue;
            }
            // The id is derived from bucket and path, so it stays the same when the object is
            // overwritten, and it equals the one the upload returned.
            out.push_back(
                Json{{"name", tail.toStdString()},
                     {"id", sha256Hex((bucket + '/' + full).toUtf8()).left(32).toStdString()},
                     {"updated_at", r[6].toString().toStdString()},
                     {"created_at", r[5].toString().toStdString()},
                     {"last_accessed_at", r[6].toString().toStdString()},
                     {"metadata",
                      {{"size", r[4].toLongLong()},
                       {"mimetype", r[2].toString().toStdString()},
                       {"cacheControl", r[3].isNull() ? "no-cache" : ("max-age=" + r[3].toString()).toStdString()}}}});
        }
        Json page = Json::array();
        // Offset and limit apply to the finished list, in which a folder counts as one entry
        // however many objects it holds. An offset past the end gives an empty list.
        for (qint64 i = offset; i < qint64(out.size()) && i < offset + limit; ++i) page.push_back(out[size_t(i)]);
        return reply(req, 200, dump(page));
    }

    if (verb == "object/sign/" && req->method == "POST") {
        if (!validObjectPath(name)) return fail(400, "InvalidKey", "Invalid key: " + name);
        // Another user's object is answered like a missing one, so the reply does not tell whether
        // it exists.
        if (!mayTouch(name)) return fail(404, "not_found", "Object not found");
        const auto rows = db_.query("SELECT 1 FROM dev_objects WHERE bucket = ? AND name = ?", {bucket, name});
        if (rows.empty()) return fail(404, "not_found", "Object not found");
        const auto body = parseBody(req->body);
        // In seconds; without a body or without the field the link lasts 60.
        const qint64 expiresIn = body && body->is_object() ? body->value("expiresIn", 60) : 60;
        const qint64 now = nowMicros() / 1000000;
        const QString token = signJwt(
            Json{{"url", (bucket + '/' + name).toStdString()}, {"iat", now}, {"exp", now + expiresIn}}, jwtSecret_);
        // Relative to the storage root, so the client puts its own base before it. The slashes of
        // the path are kept while other special characters are escaped.
        const QString signedUrl = "/object/sign/" + bucket + '/' +
                                  QString::fromLatin1(QUrl::toPercentEncoding(name, "/")) + "?token=" + token;
        return reply(req, 200, dump(Json{{"signedURL", signedUrl.toStdString()}}));
    }

    // Bulk delete names just the bucket in the address and lists full object paths under
    // "prefixes"; despite that key, each entry removes one object and not a folder.
    if (verb == "object/" && req->method == "DELETE" && name.isEmpty()) {
        const auto body = parseBody(req->body);
        if (!body || !body->contains("prefixes") || !(*body)["prefixes"].is_array())
            return fail(400, "invalid_json", "prefixes must be a list");
        Json out = Json::array();
        for (const Json& p : (*body)["prefixes"]) {
            if (!p.is_string()) continue;
            const QString path = QString::fromStdString(p.get<std::string>());
            // Entries that cannot be deleted are skipped without an error. The answer lists only
            // what was really removed, so a client compares it with what it asked for.
            if (!validObjectPath(path) || !mayTouch(path)) continue;
            db_.run("DELETE FROM dev_objects WHERE bucket = ? AND name = ?", {bucket, path});
            if (db_.changes() == 0) continue;
            QFile::remove(fileFor(bucket, path));
            out.push_back(Json{{"bucket_id", bucket.toStdString()}, {"name", path.toStdString()}});
        }
        return reply(req, 200, dump(out));
    }

    // The routes below act on one object, so from here on the name has to be a full, valid path.
    if (!validObjectPath(name)) return fail(400, "InvalidKey", "Invalid key: " + name);

    if ((verb == "object/" || verb == "object/authenticated/") && req->method == "GET") {
        if (!mayTouch(name)) return fail(404, "not_found", "Object not found");
        return serveFile(bucket, name);
    }

    if (verb == "object/" && (req->method == "POST" || req->method == "PUT")) {
        if (!mayTouch(name)) return fail(403, "Unauthorized", rlsMsg);
        // PUT always overwrites, while POST does so only when asked through the header and
        // otherwise reports a duplicate.
        const bool upsert = req->method == "PUT" || req->header("x-upsert") == "true";
        const auto existing =
            db_.query("SELECT created_at FROM dev_objects WHERE bucket = ? AND name = ?", {bucket, name});
        if (!existing.empty() && !upsert) return fail(409, "Duplicate", "The resource already exists");
        // The file is opened before the row is written, so a failure here leaves no new row
        // pointing at a file that does not exist.
        QFile f(fileFor(bucket, name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(500, "internal", "cannot store object");
        f.write(req->body);
        f.close();
        const QString now = nowIso();
        QString cache = req->header("cache-control");
        // Only the value is kept, "max-age=3600" becoming "3600", because serveFile() adds the
        // prefix again.
        cache.remove("max-age=");
        // Overwriting replaces the whole row, so the first created_at is read beforehand and
        // carried over while updated_at moves on.
        db_.run(
            "INSERT OR REPLACE INTO dev_objects (bucket, name, owner, content_type, "
            "cache_control, size, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {bucket, name, caller.userId,
             req->header("content-type").isEmpty() ? QString("application/octet-stream") : req->header("content-type"),
             cache.isEmpty() ? QVariant() : QVariant(cache), qint64(req->body.size()),
             existing.empty() ? now : existing[0][0].toString(), now});
        return reply(req, 200,
                     dump(Json{{"Key", (bucket + '/' + name).toStdString()},
                               {"Id", sha256Hex((bucket + '/' + name).toUtf8()).left(32).toStdString()}}));
    }
    fail(404, "not_found", "no storage route " + decoded);
}

// The file is named by a hash of bucket and path, so the folder stays flat and a path never has to
// be a valid file name. The real names exist only in dev_objects, and a changed formula would lose
// every stored file.
QString DevBackend::objectFile(const QString& bucket, const QString& name) const {
    return opt_.dataDir + "/storage/" + sha256Hex((bucket + '/' + name).toUtf8());
}

// Stores bytes for code inside the program, without the path, bucket and ownership checks of the
// upload route. The object has no owner, an existing one is replaced with a new created_at, and a
// failed open throws instead of answering.
void DevBackend::putObject(const QString& bucket, const QString& name, const QByteArray& bytes,
                           const QString& contentType) {
    QFile f(objectFile(bucket, name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot store object");
    f.write(bytes);
    f.close();
    const QString now = nowIso();
    db_.run("INSERT OR REPLACE INTO dev_objects (bucket, name, owner, content_type, cache_control, size, created_at, "
            "updated_at) VALUES (?, ?, NULL, ?, NULL, ?, ?, ?)",
            {bucket, name, contentType, qint64(bytes.size()), now, now});
}

// ---------------------------------------------------------------------------
// Defaults: tables, buckets and the procedures of sign-in and session checks.

void DevBackend::registerDefaults() {
    const QStringList synced = {"clients",
                                "client_history",
                                "vehicles",
                                "vehicle_history",
                                "properties",
                                "property_history",
                                "jobs",
                                "job_history",
                                "invoices",
                                "invoice_history",
                                "expenses",
                                "expense_history",
                                "inventory",
                                "inventory_history",
                                "inbound_orders",
                                "inbound_order_history",
                                "vault",
                                "vault_history",
                                "form_links",
                                "form_submissions",
                                "todos",
                                "job_payments",
                                "payment_connections"};
    // Each history table's rows name their record; the record must be there when one is added.
    const std::map<QString, QPair<QString, QString>> historyParents = {
        {"client_history", {"client_id", "clients"}},
        {"vehicle_history", {"vehicle_id", "vehicles"}},
        {"property_history", {"property_id", "properties"}},
        {"job_history", {"job_id", "jobs"}},
        {"invoice_history", {"invoice_id", "invoices"}},
        {"expense_history", {"expense_id", "expenses"}},
        {"inventory_history", {"item_id", "inventory"}},
        {"inbound_order_history", {"order_id", "inbound_orders"}},
        {"vault_history", {"entry_id", "vault"}}};
    for (const QString& t : synced) {
        TableSpec s;
        s.name = t;
        // Only the tables in the map get a foreign key. For "client_history" its name becomes
        // "client_history_client_id_fkey", pointing at "clients".
        if (const auto parent = historyParents.find(t); parent != historyParents.end()) {
            const auto& [column, parentTable] = parent->second;
            s.foreignKeys.append(ForeignKeySpec{t + "_" + column + "_fkey", column, parentTable});
        }
        s.recordNo = t == "clients" || t == "vehicles" || t == "properties" || t == "jobs";
        if (t.endsWith("_history")) s.stampUpdatedAt = false;
        // An invoice number is unique per user, so two users may both have number 1. The reference
        // of a job payment, next, is unique across all users.
        if (t == "invoices") s.uniques.append(UniqueSpec{"invoices_user_id_invoice_no_key", {"user_id", "invoice_no"}});
        if (t == "job_payments") s.uniques.append(UniqueSpec{"job_payments_our_ref_key", {"our_ref"}});
        // One payment of a recurring series per day: two devices that create
        // the same payment offline meet here when the second one is pushed.
        if (t == "expenses")
            s.uniques.append(UniqueSpec{"uq_expenses_recurring_child", {"parent_recurring_id", "date"}, {"date"}});
        // Has to run before registerTable(), while the description can still be changed.
        if (t == "form_links") configureFormLinksTable(*this, s);
        store_->registerTable(s);
    }
    TableSpec settings;
    settings.name = "user_settings";
    settings.primaryKey = {"user_id"};
    store_->registerTable(settings);
    TableSpec prefs;
    prefs.name = "notification_preferences";
    prefs.primaryKey = {"user_id", "type"};
    store_->registerTable(prefs);
    TableSpec devices;
    devices.name = "devices";
    // One row per user and device. The upsert_device procedure leaves both columns filled, so the
    // same device seen again falls on the same key.
    devices.primaryKey = {"user_id", "device_id"};
    store_->registerTable(devices);
    TableSpec profiles;
    profiles.name = "profiles";
    // The profile's id is the user's id, so that column also says who owns the row.
    profiles.ownerColumn = "id";
    // Administrators see who sent feedback and suggestions.
    profiles.adminAccess = TableSpec::AdminAccess::read;
    store_->registerTable(profiles);
    TableSpec feedback;
    feedback.name = "feedback";
    // Administrators read, answer and remove every user's messages.
    feedback.adminAccess = TableSpec::AdminAccess::all;
    // The sender is who the token says, not what the row claims.
    feedback.fillFromCaller = [this](const Caller& caller, Json& row) {
        const Json user = userJson(caller.userId);
        const std::string email = user.is_object() && user.value("email", Json("")).is_string()
                                      ? user.value("email", std::string())
                                      : std::string();
        // An account that has only a phone has an empty e-mail, and an unknown one has no user
        // object at all; both end up as "Anonymous".
        row["user_email"] = email.empty() ? "Anonymous" : email;
    };
    store_->registerTable(feedback);
    TableSpec config;
    config.name = "app_config";
    config.primaryKey = {"key"};
    // The rows belong to nobody. The empty owner column also makes delete_user_account pass over
    // this table.
    config.ownerColumn.clear();
    config.publicRead = true;
    config.readOnly = true;
    store_->registerTable(config);

    for (const char* b : {"inventory-images", "vehicle-files", "property-files", "expense-files", "job-files",
                          "tv-images", "company-logos", "vehicle-key-images"})
        registerBucket(b, true);
    // Not public, so these files are reached only through a signed link, with their owner's token
    // or with the service key.
    registerBucket("vault-files", false);

    auto userField = [this](const QString& sql, const QString& value) { return db_.query(sql, {value}); };
    // Asks the database and not the token, so a change made by setAdmin() counts at once. The
    // service key gets false, as it is no user.
    registerRpc("current_user_is_admin", [this](RpcContext& ctx, const Json&) -> Json {
        return ctx.caller.isUser() && isAdmin(ctx.caller.userId);
    });
    registerRpc(
        "get_email_verified",
        [userField](RpcContext&, const Json& p) -> Json {
            const auto rows = userField("SELECT email_confirmed_at FROM dev_users WHERE id = ?", str(p, "p_user_id"));
            return !rows.empty() && !rows[0][0].isNull();
        },
        true);
    registerRpc(
        "get_email_verified_by_email",
        [userField](RpcContext&, const Json& p) -> Json {
            const auto rows = userField("SELECT email_confirmed_at FROM dev_users WHERE email = ?",
                                        str(p, "p_email").trimmed().toLower());
            return !rows.empty() && !rows[0][0].isNull();
        },
        true);
    registerRpc(
        "is_phone_available",
        [this](RpcContext& ctx, const Json& p) -> Json {
            const QString phone = str(p, "p_phone").trimmed();
            if (phone.isEmpty()) return false;
            // The caller's own number counts as available. Without a signed-in user the id is
            // empty, which differs from every stored id, so any account with the number makes it
            // taken.
            const auto rows =
                db_.query("SELECT id FROM dev_users WHERE phone = ? AND id != ?", {phone, ctx.caller.userId});
            return rows.empty();
        },
        true);
    registerRpc("upsert_device", [this](RpcContext& ctx, const Json& p) -> Json {
        // Anonymous callers are already refused by handleRpc(); this also stops the service role,
        // which has no user id to file the device under.
        if (!ctx.caller.isUser()) throw RestFailure(401, "42501", "permission denied for function upsert_device");
        const QString deviceId = str(p, "p_device_id");
        if (deviceId.isEmpty()) throw RestFailure(400, "22023", "p_device_id is required");
        // The owner comes from the token and not from the parameters. An optional value that was
        // not sent is stored as null.
        Json row{{"user_id", ctx.caller.userId.toStdString()},
                 {"device_id", deviceId.toStdString()},
                 {"device_name", p.value("p_device_name", Json())},
                 {"platform", p.value("p_platform", Json())},
                 {"last_seen_at", nowIso().toStdString()}};
        store_->insert("devices", ctx.caller, Json::array({row}), true, false, {});
        return nullptr;
    });
    // The caller's account for good: every row it owns, its sessions and the user itself, so
    // a later sign-in is refused. Stored files are removed by the program before it asks.
    registerRpc("delete_user_account", [this](RpcContext& ctx, const Json&) -> Json {
        if (!ctx.caller.isUser()) throw RestFailure(401, "42501", "permission denied for function delete_user_account");
        const QString uid = ctx.caller.userId;
        // The rows are removed with the service role and an explicit condition on the owner
        // column, so that condition alone limits the deletion to this user.
        const Caller service{QStringLiteral("service_role"), {}};
        for (const QString& table : store_->tableNames()) {
            const TableSpec* spec = store_->spec(table);
            // Tables without an owner column hold nothing of the user's and are passed over.
            // Without this test the condition below would name an empty column.
            if (!spec || spec->ownerColumn.isEmpty()) continue;
            Condition own;
            own.column = spec->ownerColumn;
            own.op = QStringLiteral("eq");
            own.value = uid;
            store_->remove(table, service, {own});
        }
        // With the sessions gone, tokens already handed out fail the session check in handleAuth()
        // and can no longer be refreshed. handleRpc() runs the procedure inside allOrNothing(), so
        // a failure halfway leaves the account whole.
        db_.run("DELETE FROM dev_refresh_tokens WHERE user_id = ?", {uid});
        db_.run("DELETE FROM dev_sessions WHERE user_id = ?", {uid});
        db_.run("DELETE FROM dev_users WHERE id = ?", {uid});
        return nullptr;
    });
    // Stock and job procedures, so local runs can push those operations.
    registerSyncProcedures(*this);
    // These helpers add their entries to this object while start() has not yet begun to listen, so
    // no request can meet a half-filled registry. They come after the tables above and need the
    // open store.
    registerErrorReportProcedures(*this);
    registerPaymentFunctions(*this);
    registerReceiptScanFunction(*this, receiptScan_);
    registerFormLinkProcedures(*this);
    registerVehicleKeyFunctions(*this, vehicleKeys_);
    registerTvTables(*this);
}

}  // namespace qw::dev
