#pragma once
// Realtime channels over one WebSocket (channel protocol vsn 1.0.0): row
// changes, broadcasts, heartbeats, reconnect with back-off and re-join, and
// the access token pushed on every refresh.
#include "core/json.h"
#include "core/timer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocket>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qw {

class BackendClient;
class RealtimeClient;

enum class RealtimeStatus { subscribed, channelError, timedOut, closed };
QString realtimeStatusName(RealtimeStatus s);  // "SUBSCRIBED", "CHANNEL_ERROR", ...

struct RealtimeRowChange {
    QString eventType;  // INSERT, UPDATE, DELETE
    QString schema;
    QString table;
    Json newRecord = Json::object();
    Json oldRecord = Json::object();
    QString commitTimestamp;
};

class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    using RowCallback = std::function<void(const RealtimeRowChange&)>;
    using BroadcastCallback = std::function<void(const Json& payload)>;
    using StatusCallback = std::function<void(RealtimeStatus, const QString& error)>;

    const QString& name() const { return name_; }
    QString topic() const { return QStringLiteral("realtime:") + name_; }
    bool isJoined() const { return joined_; }

    // event: "*", INSERT, UPDATE or DELETE; filter such as "user_id=eq.<id>".
    RealtimeChannel& onPostgresChanges(const QString& event, const QString& table, const QString& filter,
                                       RowCallback callback, const QString& schema = QStringLiteral("public"));
    RealtimeChannel& onBroadcast(const QString& event, BroadcastCallback callback);
    void subscribe(StatusCallback onStatus = {});
    void sendBroadcast(const QString& event, const Json& payload);
    void unsubscribe();

signals:
    void statusChanged(qw::RealtimeStatus status);

private:
    friend class RealtimeClient;
    RealtimeChannel(RealtimeClient* client, QString name, bool broadcastSelf, bool broadcastAck);
    void report(RealtimeStatus s, const QString& error = {});
    Json joinPayload(const QString& token) const;

    struct RowBinding {
        QString event, schema, table, filter;
        RowCallback callback;
    };
    struct BroadcastBinding {
        QString event;
        BroadcastCallback callback;
    };
    RealtimeClient* client_;
    QString name_;
    bool broadcastSelf_;
    bool broadcastAck_;
    std::vector<RowBinding> rows_;
    std::vector<BroadcastBinding> broadcasts_;
    StatusCallback onStatus_;
    bool wanted_ = false;  // subscribe() called and not left
    bool joined_ = false;
    QString joinRef_;
    std::unique_ptr<Timer> joinTimer_;
};

class RealtimeClient : public QObject {
    Q_OBJECT
public:
    explicit RealtimeClient(BackendClient* backend, TimerSource* timers = nullptr, QObject* parent = nullptr);
    ~RealtimeClient() override;

    struct ChannelOptions {
        bool broadcastSelf = false;
        bool broadcastAck = false;
    };
    // A new channel (or the existing one of that name).
    RealtimeChannel* channel(const QString& name, ChannelOptions options);
    RealtimeChannel* channel(const QString& name) { return channel(name, ChannelOptions{}); }
    void removeChannel(RealtimeChannel* channel);
    bool isConnected() const { return ws_.state() == QAbstractSocket::ConnectedState; }

    std::chrono::milliseconds heartbeatInterval{25000};
    std::chrono::milliseconds joinTimeout{10000};
    std::vector<std::chrono::milliseconds> reconnectDelays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                           std::chrono::seconds(5), std::chrono::seconds(10)};

    // Closes the socket (the channels are re-joined on the next connect).
    void disconnectSocket();
    void pushAccessToken();

signals:
    void connectionChanged(bool connected);

private:
    friend class RealtimeChannel;
    void ensureConnected();
    void sendJoin(RealtimeChannel* ch);
    void send(const Json& msg);
    QString nextRef();
    QString accessToken() const;
    void onText(const QString& text);
    void onConnected();
    void onDisconnected();
    void heartbeatTick();
    void scheduleReconnect();

    BackendClient* backend_;
    TimerSource* timers_;
    QWebSocket ws_;
    std::vector<std::unique_ptr<RealtimeChannel>> channels_;
    std::vector<Json> outbox_;
    quint64 ref_ = 0;
    QString pendingHeartbeat_;
    std::unique_ptr<Timer> heartbeat_;
    std::unique_ptr<Timer> reconnect_;
    int reconnectAttempt_ = 0;
    bool closing_ = false;
};

}  // namespace qw
