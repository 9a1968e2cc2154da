#include "backend/realtime_client.h"

#include "backend/backend_client.h"
#include "core/log.h"

#include <QUrl>

namespace qw {

namespace {
QString jstr(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}
const QString kForceLogoutPrefix = QStringLiteral("force-logout:");
}  // namespace

QString realtimeStatusName(RealtimeStatus s) {
    switch (s) {
    case RealtimeStatus::subscribed: return QStringLiteral("SUBSCRIBED");
    case RealtimeStatus::channelError: return QStringLiteral("CHANNEL_ERROR");
    case RealtimeStatus::timedOut: return QStringLiteral("TIMED_OUT");
    case RealtimeStatus::closed: return QStringLiteral("CLOSED");
    }
    return {};
}

// ---------------------------------------------------------------------------

RealtimeChannel::RealtimeChannel(RealtimeClient* client, QString name, bool broadcastSelf, bool broadcastAck)
    : m_client(client), m_name(std::move(name)), m_broadcastSelf(broadcastSelf), m_broadcastAck(broadcastAck) {}

RealtimeChannel& RealtimeChannel::onPostgresChanges(const QString& event, const QString& table, const QString& filter,
                                                    RowCallback callback, const QString& schema) {
    m_rows.push_back({event, schema, table, filter, std::move(callback)});
    return *this;
}

RealtimeChannel& RealtimeChannel::onBroadcast(const QString& event, BroadcastCallback callback) {
    m_broadcasts.push_back({event, std::move(callback)});
    return *this;
}

Json RealtimeChannel::joinPayload(const QString& token) const {
    Json changes = Json::array();
    for (const RowBinding& b : m_rows) {
        Json c{{"event", b.event.toStdString()}, {"schema", b.schema.toStdString()}, {"table", b.table.toStdString()}};
        if (!b.filter.isEmpty()) c["filter"] = b.filter.toStdString();
        changes.push_back(c);
    }
    Json config{{"broadcast", {{"self", m_broadcastSelf}, {"ack", m_broadcastAck}}},
                {"presence", {{"key", ""}}},
                {"postgres_changes", changes},
                {"private", false}};
    return Json{{"config", config}, {"access_token", token.toStdString()}};
}

void RealtimeChannel::subscribe(StatusCallback onStatus) {
    if (onStatus) m_onStatus = std::move(onStatus);
    m_wanted = true;
    m_client->ensureConnected();
    if (m_client->isConnected()) m_client->sendJoin(this);
}

void RealtimeChannel::sendBroadcast(const QString& event, const Json& payload) {
    if (!m_joined) {
        debugLog(QStringLiteral("[Realtime] broadcast on ") + m_name + QStringLiteral(" dropped: not joined"));
        return;
    }
    m_client->send(Json{{"topic", topic().toStdString()},
                        {"event", "broadcast"},
                        {"payload", {{"type", "broadcast"}, {"event", event.toStdString()}, {"payload", payload}}},
                        {"ref", m_client->nextRef().toStdString()},
                        {"join_ref", m_joinRef.toStdString()}});
}

void RealtimeChannel::unsubscribe() {
    const bool wasActive = m_wanted || m_joined;
    if (m_joined && m_client->isConnected())
        m_client->send(Json{{"topic", topic().toStdString()},
                            {"event", "phx_leave"},
                            {"payload", Json::object()},
                            {"ref", m_client->nextRef().toStdString()},
                            {"join_ref", m_joinRef.toStdString()}});
    m_wanted = false;
    m_joined = false;
    if (m_joinTimer) m_joinTimer->cancel();
    if (wasActive) report(RealtimeStatus::closed);
}

void RealtimeChannel::report(RealtimeStatus s, const QString& error) {
    QPointer<RealtimeChannel> self(this);
    if (m_onStatus) {
        auto cb = m_onStatus;
        cb(s, error);
    }
    if (self) emit statusChanged(s);
}

// ---------------------------------------------------------------------------

RealtimeClient::RealtimeClient(BackendClient* backend, TimerSource* timers, QObject* parent)
    : QObject(parent), m_backend(backend), m_timers(timers ? timers : &TimerSource::real()) {
    m_heartbeat = m_timers->create();
    m_reconnect = m_timers->create();
    connect(&m_ws, &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(&m_ws, &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    connect(&m_ws, &QWebSocket::textMessageReceived, this, &RealtimeClient::onText);
    connect(backend, &BackendClient::authStateChanged, this, [this](AuthEvent e) {
        if (e == AuthEvent::tokenRefreshed || e == AuthEvent::signedIn) pushAccessToken();
    });
}

RealtimeClient::~RealtimeClient() {
    m_ws.disconnect(this);
    m_ws.abort();
}

RealtimeChannel* RealtimeClient::channel(const QString& name, ChannelOptions options) {
    for (auto& c : m_channels)
        if (c->name() == name) return c.get();
    m_channels.emplace_back(new RealtimeChannel(this, name, options.broadcastSelf, options.broadcastAck));
    return m_channels.back().get();
}

void RealtimeClient::removeChannel(RealtimeChannel* channel) {
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
        if (it->get() != channel) continue;
        channel->unsubscribe();
        it->release()->deleteLater();
        m_channels.erase(it);
        break;
    }
    if (m_channels.empty()) disconnectSocket();
}

QString RealtimeClient::nextRef() { return QString::number(++m_ref); }

QString RealtimeClient::accessToken() const {
    if (m_backend->currentSession()) return m_backend->currentSession()->accessToken;
    return m_backend->config().anonKey;
}

void RealtimeClient::ensureConnected() {
    if (m_ws.state() != QAbstractSocket::UnconnectedState) return;
    m_closing = false;
    QString base = m_backend->config().url;
    if (base.startsWith(QLatin1String("https://")))
        base = QStringLiteral("wss://") + base.mid(8);
    else if (base.startsWith(QLatin1String("http://")))
        base = QStringLiteral("ws://") + base.mid(7);
    const QUrl url(base + QStringLiteral("/realtime/v1/websocket?apikey=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(m_backend->config().anonKey)) +
                   QStringLiteral("&vsn=1.0.0"));
    m_ws.open(url);
}

void RealtimeClient::disconnectSocket() {
    m_closing = true;
    m_reconnect->cancel();
    m_heartbeat->cancel();
    for (auto& c : m_channels) {
        const bool active = c->m_joined || c->m_wanted;
        c->m_joined = false;
        c->m_wanted = false;
        if (c->m_joinTimer) c->m_joinTimer->cancel();
        if (active) c->report(RealtimeStatus::closed);
    }
    m_ws.close();
}

void RealtimeClient::send(const Json& msg) {
    if (!isConnected()) return;
    m_ws.sendTextMessage(QString::fromStdString(msg.dump()));
}

void RealtimeClient::sendJoin(RealtimeChannel* ch) {
    ch->m_joinRef = nextRef();
    send(Json{{"topic", ch->topic().toStdString()},
              {"event", "phx_join"},
              {"payload", ch->joinPayload(accessToken())},
              {"ref", ch->m_joinRef.toStdString()},
              {"join_ref", ch->m_joinRef.toStdString()}});
    if (!ch->m_joinTimer) ch->m_joinTimer = m_timers->create();
    QPointer<RealtimeChannel> guard(ch);
    ch->m_joinTimer->start(joinTimeout, [guard] {
        if (!guard || guard->m_joined) return;
        guard->m_wanted = false;
        guard->report(RealtimeStatus::timedOut);
    });
}

void RealtimeClient::pushAccessToken() {
    const QString token = accessToken();
    for (auto& c : m_channels)
        if (c->m_joined)
            send(Json{{"topic", c->topic().toStdString()},
                      {"event", "access_token"},
                      {"payload", {{"access_token", token.toStdString()}}},
                      {"ref", nextRef().toStdString()},
                      {"join_ref", c->m_joinRef.toStdString()}});
}

void RealtimeClient::onConnected() {
    m_reconnectAttempt = 0;
    m_pendingHeartbeat.clear();
    m_heartbeat->start(heartbeatInterval, [this] { heartbeatTick(); });
    for (auto& c : m_channels)
        if (c->m_wanted && !c->m_joined) sendJoin(c.get());
    emit connectionChanged(true);
}

void RealtimeClient::onDisconnected() {
    m_heartbeat->cancel();
    bool anyWanted = false;
    // Copy: a status callback may remove channels.
    std::vector<QPointer<RealtimeChannel>> chans;
    for (auto& c : m_channels) chans.emplace_back(c.get());
    for (auto& c : chans) {
        if (!c || !c->m_wanted) continue;
        anyWanted = true;
        c->m_joined = false;
        if (c->m_joinTimer) c->m_joinTimer->cancel();
        c->report(RealtimeStatus::channelError, QStringLiteral("socket closed"));
    }
    emit connectionChanged(false);
    if (!m_closing && anyWanted) scheduleReconnect();
}

void RealtimeClient::scheduleReconnect() {
    if (reconnectDelays.empty()) return;
    const size_t i = std::min<size_t>(size_t(m_reconnectAttempt), reconnectDelays.size() - 1);
    ++m_reconnectAttempt;
    m_reconnect->start(reconnectDelays[i], [this] {
        bool anyWanted = false;
        for (auto& c : m_channels) anyWanted = anyWanted || c->m_wanted;
        if (anyWanted) ensureConnected();
    });
}

void RealtimeClient::heartbeatTick() {
    if (!m_pendingHeartbeat.isEmpty()) {
        // The last heartbeat went unanswered: the connection is dead.
        debugLog(QStringLiteral("[Realtime] heartbeat timeout, reconnecting"));
        m_pendingHeartbeat.clear();
        m_ws.abort();
        return;
    }
    m_pendingHeartbeat = nextRef();
    send(Json{{"topic", "phoenix"},
              {"event", "heartbeat"},
              {"payload", Json::object()},
              {"ref", m_pendingHeartbeat.toStdString()}});
    m_heartbeat->start(heartbeatInterval, [this] { heartbeatTick(); });
}

void RealtimeClient::onText(const QString& text) {
    Json msg;
    try {
        msg = Json::parse(text.toStdString());
    } catch (const std::exception&) {
        return;
    }
    const QString topic = jstr(msg, "topic");
    const QString event = jstr(msg, "event");
    const QString ref = jstr(msg, "ref");
    const Json payload = msg.value("payload", Json::object());
    if (topic == QLatin1String("phoenix")) {
        if (event == QLatin1String("phx_reply") && ref == m_pendingHeartbeat) m_pendingHeartbeat.clear();
        return;
    }
    RealtimeChannel* ch = nullptr;
    for (auto& c : m_channels)
        if (c->topic() == topic) ch = c.get();
    if (!ch) return;
    QPointer<RealtimeChannel> guard(ch);

    if (event == QLatin1String("phx_reply")) {
        if (ref != ch->m_joinRef) return;
        if (ch->m_joinTimer) ch->m_joinTimer->cancel();
        if (jstr(payload, "status") == QLatin1String("ok")) {
            if (!ch->m_wanted) return;  // left meanwhile
            ch->m_joined = true;
            ch->report(RealtimeStatus::subscribed);
        } else {
            ch->m_joined = false;
            ch->m_wanted = false;
            const Json response = payload.value("response", Json::object());
            ch->report(RealtimeStatus::channelError, jstr(response, "reason"));
        }
        return;
    }
    if (event == QLatin1String("postgres_changes")) {
        const Json data = payload.value("data", Json::object());
        RealtimeRowChange change;
        change.eventType = jstr(data, "type");
        change.schema = jstr(data, "schema");
        change.table = jstr(data, "table");
        if (data.contains("record") && data["record"].is_object()) change.newRecord = data["record"];
        if (data.contains("old_record") && data["old_record"].is_object()) change.oldRecord = data["old_record"];
        change.commitTimestamp = jstr(data, "commit_timestamp");
        const auto bindings = ch->m_rows;
        for (const auto& b : bindings) {
            if (!guard) return;
            if (b.table != change.table && b.table != QLatin1String("*")) continue;
            if (b.event != QLatin1String("*") && b.event != change.eventType) continue;
            b.callback(change);
        }
        return;
    }
    if (event == QLatin1String("broadcast")) {
        const QString name = jstr(payload, "event");
        if (name == QLatin1String("force_logout")) {
            // Only the account's own channel may sign this device out.
            const auto user = m_backend->currentUser();
            if (!user || ch->name() != kForceLogoutPrefix + user->id) {
                debugLog(QStringLiteral("[ForceLogout] ignored force_logout on ") + ch->name());
                return;
            }
        }
        const Json inner = payload.value("payload", Json::object());
        const auto bindings = ch->m_broadcasts;
        for (const auto& b : bindings) {
            if (!guard) return;
            if (b.event == name || b.event == QLatin1String("*")) b.callback(inner);
        }
        return;
    }
    if (event == QLatin1String("phx_close")) {
        const bool active = ch->m_joined || ch->m_wanted;
        ch->m_joined = false;
        ch->m_wanted = false;
        if (active) ch->report(RealtimeStatus::closed);
        return;
    }
    if (event == QLatin1String("phx_error")) {
        ch->m_joined = false;
        ch->report(RealtimeStatus::channelError, QStringLiteral("channel error"));
        if (guard && ch->m_wanted) sendJoin(ch);
        return;
    }
}

}  // namespace qw
