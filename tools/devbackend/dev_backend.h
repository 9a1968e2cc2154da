#pragma once
// The local stand-in backend: auth, REST tables, remote procedures, storage,
// edge functions and realtime over loopback, speaking the hosted backend's
// public wire protocols. Tests start it in-process on a free port; the
// quillworth-devbackend program runs it for a local end-to-end run.
#include "dev_receipt_scan.h"
#include "dev_rest.h"
#include "dev_vehicle_keys.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QHttpServerRequest;

namespace qw::dev {

class DevHttpFront;
class DevRealtimeHub;
struct PendingRequest;

// A test hook: the next matching request(s) fail, wait or never get an answer.
struct Fault {
    QString method;                               // empty = any
    QString pathContains;                         // empty = any
    int status = 0;                               // answer with this status (0 = answer normally)
    QByteArray body;                              // body of the injected answer (a JSON error when empty)
    int delayMs = 0;                              // wait before answering (or before the injected answer)
    bool hang = false;                            // never answer
    bool dropConnection = false;                  // close the connection without an answer
    int times = 1;                                // how many requests it applies to; -1 = until cleared
    bool loseAnswer = false;                      // carry the request out, then close the connection without its answer
    QByteArray contentType = "application/json";  // of the injected answer
};

struct RpcContext {
    class DevBackend& backend;
    Caller caller;
};
using RpcFunction = std::function<Json(RpcContext&, const Json& params)>;

struct FunctionReply {
    int status = 200;
    Json body;
};
using EdgeFunction = std::function<FunctionReply(const Caller&, const Json& body)>;

// A page a browser opens (no key, no token: what the address carries is the permission).
struct PageReply {
    int status = 200;
    QString location;  // a redirect's target
    QByteArray html;
};
using BrowserPage = std::function<PageReply(const QMap<QString, QString>& query)>;

class DevBackend : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataDir;   // required: database, secrets and stored files
        quint16 port = 0;  // 0 = any free port
        QHostAddress host = QHostAddress::LocalHost;
        int accessTokenLifetimeSecs = 3600;
        bool requireEmailConfirmation = false;
        // A real server keeps rows' ids as UUIDs; unit tests seed readable ids ("c1").
        bool textIdsAllowed = false;
        int passwordIterations = 100000;
        std::function<qint64()> nowMicros;        // server clock (default: system clock)
        std::function<void(const QString&)> log;  // default: qInfo
    };

    explicit DevBackend(Options options, QObject* parent = nullptr);
    ~DevBackend() override;

    // Opens the data folder and listens; throws std::runtime_error on failure.
    void start();
    quint16 port() const { return port_; }
    QString url() const;  // http://127.0.0.1:PORT
    QString anonKey() const { return anonKey_; }
    QString serviceKey() const { return serviceKey_; }
    // Writes SUPABASE_URL and SUPABASE_ANON_KEY to `path` (mode 0600).
    void writeEnvFile(const QString& path) const;

    // Tables, procedures, buckets and functions (later features add theirs).
    DevRestStore& store() { return *store_; }
    // The stand-in's own database (procedures keep their bookkeeping there).
    DevDb& db() { return db_; }
    // The receipt scan function's queued answers and kept requests.
    ReceiptScanStandIn& receiptScan() { return receiptScan_; }
    void registerTable(const TableSpec& spec) { store_->registerTable(spec); }
    void registerRpc(const QString& name, RpcFunction fn, bool allowAnon = false);
    void registerBucket(const QString& name, bool isPublic);
    void registerFunction(const QString& name, EdgeFunction fn);
    // A GET page under /pages/v1/<name>.
    void registerPage(const QString& name, BrowserPage page);
    // Stores an object as the service role would (fixtures of public buckets).
    void putObject(const QString& bucket, const QString& name, const QByteArray& bytes, const QString& contentType);
    // The key knowledge base behind the "vehicle-keys" function (empty until loaded).
    VehicleKeyStandIn& vehicleKeys() { return vehicleKeys_; }

    // Test hooks.
    void injectFault(const Fault& fault);
    void clearFaults();
    int requestCount() const { return requestCount_; }
    // Told the method and path of every request as it comes in (none: nobody is told).
    using RequestObserver = std::function<void(const QString& method, const QString& path)>;
    void setRequestObserver(RequestObserver observer) { observer_ = std::move(observer); }
    int refreshCount() const { return refreshCount_; }
    void setAccessTokenLifetime(int secs) { opt_.accessTokenLifetimeSecs = secs; }
    void setRequireEmailConfirmation(bool on) { opt_.requireEmailConfirmation = on; }
    // Local stand-ins for e-mail and SMS: confirm an address, read the last code sent.
    bool confirmEmail(const QString& email);
    std::optional<QString> lastCodeFor(const QString& target) const;
    void setAdmin(const QString& userId, bool admin);
    bool isAdmin(const QString& userId) const;
    std::optional<QString> userIdForEmail(const QString& email) const;
    DevRealtimeHub& realtime() { return *realtime_; }

    // Verifies an access token (used by the realtime endpoint too).
    enum class TokenState { valid, expired, invalid };
    TokenState checkAccessToken(const QString& token, Caller* caller) const;
    bool isApiKey(const QString& key, bool* service = nullptr) const;
    qint64 nowMicros() const;
    void log(const QString& line) const;

private:
    ReceiptScanStandIn receiptScan_;
    VehicleKeyStandIn vehicleKeys_;
    friend class DevHttpFront;
    void accept(const QHttpServerRequest& request, QTcpSocket* socket);
    void process(const std::shared_ptr<PendingRequest>& req);
    void reply(const std::shared_ptr<PendingRequest>& req, int status, const QByteArray& body,
               const QList<QPair<QByteArray, QByteArray>>& headers = {},
               const QByteArray& contentType = "application/json");
    void handleAuth(const std::shared_ptr<PendingRequest>& req, const QString& sub);
    void handleRest(const std::shared_ptr<PendingRequest>& req, const QString& sub);
    void handleRpc(const std::shared_ptr<PendingRequest>& req, const QString& name);
    void handleStorage(const std::shared_ptr<PendingRequest>& req, const QString& sub);
    void handleFunction(const std::shared_ptr<PendingRequest>& req, const QString& name);
    void handlePage(const std::shared_ptr<PendingRequest>& req, const QString& name);

    void openData();
    void registerDefaults();
    QString setting(const QString& key, const std::function<QString()>& make);
    Json userJson(const QString& userId) const;
    Json issueSession(const QString& userId, QString sessionId = {});
    QString createCode(const QString& kind, const QString& target, const QString& userId, bool numeric);
    std::optional<QString> takeCode(const QString& kind, const QString& target, const QString& code);
    QString nowIso() const;
    QString objectFile(const QString& bucket, const QString& name) const;

    Options opt_;
    DevDb db_;
    std::unique_ptr<DevRestStore> store_;
    std::unique_ptr<DevHttpFront> front_;
    std::unique_ptr<DevRealtimeHub> realtime_;
    quint16 port_ = 0;
    QByteArray jwtSecret_;
    QString anonKey_;
    QString serviceKey_;
    QHash<QString, std::pair<RpcFunction, bool>> rpcs_;
    QHash<QString, bool> buckets_;
    QHash<QString, EdgeFunction> functions_;
    QHash<QString, BrowserPage> pages_;
    QList<Fault> faults_;
    QList<std::shared_ptr<PendingRequest>> hung_;
    QHash<QString, QString> lastCodes_;
    int requestCount_ = 0;
    RequestObserver observer_;
    int refreshCount_ = 0;
};

}  // namespace qw::dev
