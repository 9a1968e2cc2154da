#include "backend/realtime_client.h"

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "core/async.h"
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
    : client_(client), name_(std::move(name)), broadcastSelf_(broadcastSelf), broadcastAck_(broadcastAck) {}

RealtimeChannel& RealtimeChannel::onPostgresChanges(const QString& event, const QString& table, const QString& filter,
                                                    RowCallback callback, const QString& schema) {
    rows_.push_back({event, schema, table, filter, std::move(callback)});
    return *this;
}

RealtimeChannel& RealtimeChannel::onBroadcast(const QString& event, BroadcastCallback callback) {
    broadcasts_.push_back({event, std::move(callback)});
    return *this;
}

Json RealtimeChannel::joinPayload(const QString& token) const {
    Json changes = Json::array();
    for (const RowBinding& b : rows_) {
        Json c{{"event", b.event.toStdString()}, {"schema", b.schema.toStdString()}, {"table", b.table.toStdString()}};
        if (!b.filter.isEmpty()) c["filter"] = b.filter.toStdString();
        changes.push_back(c);
    }
    Json config{{"broadcast", {{"self", broadcastSelf_}, {"ack", broadcastAck_}}},
                {"presence", {{"key", ""}}},
                {"postgres_changes", changes},
                {"private", false}};
    return Json{{"config", config}, {"access_token", token.toStdString()}};
}

void RealtimeChannel::subscribe(StatusCallback onStatus) {
    if (onStatus) onStatus_ = std::move(onStatus);
    wanted_ = true;
    client_->ensureConnected();
    if (client_->isConnected()) client_->sendJoin(this);
}

void RealtimeChannel::sendBroadcast(const QString& event, const Json& payload) {
    if (!joined_) {
        debugLog(QStringLiteral("[Realtime] broadcast on ") + name_ + QStringLiteral(" dropped: not joined"));
        return;
    }
    client_->send(Json{{"topic", topic().toStdString()},
                       {"event", "broadcast"},
                       {"payload", {{"type", "broadcast"}, {"event", event.toStdString()}, {"payload", payload}}},
                       {"ref", client_->nextRef().toStdString()},
                       {"join_ref", joinRef_.toStdString()}});
}

void RealtimeChannel::unsubscribe() {
    const bool wasActive = wanted_ || joined_;
    if (joined_ && client_->isConnected())
        client_->send(Json{{"topic", topic().toStdString()},
                           {"event", "phx_leave"},
                           {"payload", Json::object()},
                           {"ref", client_->nextRef().toStdString()},
                           {"join_ref", joinRef_.toStdString()}});
    wanted_ = false;
    joined_ = false;
    if (joinTimer_) joinTimer_->stop();
    if (wasActive) report(RealtimeStatus::closed);
}

void RealtimeChannel::report(RealtimeStatus s, const QString& error) {
    QPointer<RealtimeChannel> self(this);
    if (onStatus_) {
        auto cb = onStatus_;
        cb(s, error);
    }
    if (self) emit statusChanged(s);
}

// ---------------------------------------------------------------------------

RealtimeClient::RealtimeClient(BackendClient* backend, TimerSource* timers, QObject* parent)
    : QObject(parent), backend_(backend), timers_(timers ? timers : &TimerSource::real()) {
    heartbeat_ = timers_->create();
    reconnect_ = timers_->create();
    connect(&ws_, &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(&ws_, &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    connect(&ws_, &QWebSocket::textMessageReceived, this, &RealtimeClient::onText);
    connect(backend, &BackendClient::authStateChanged, this, [this](AuthEvent e) {
        if (e == AuthEvent::tokenRefreshed || e == AuthEvent::signedIn) pushAccessToken();
    });
}

RealtimeClient::~RealtimeClient() {
    ws_.disconnect(this);
    ws_.abort();
}

RealtimeChannel* RealtimeClient::channel(const QString& name, ChannelOptions options) {
    for (auto& c : channels_)
        if (c->name() == name) return c.get();
    channels_.emplace_back(new RealtimeChannel(this, name, options.broadcastSelf, options.broadcastAck));
    return channels_.back().get();
}

void RealtimeClient::removeChannel(RealtimeChannel* channel) {
    for (auto it = channels_.begin(); it != channels_.end(); ++it) {
        if (it->get() != channel) continue;
        channel->unsubscribe();
        it->release()->deleteLater();
        channels_.erase(it);
        break;
    }
    if (channels_.empty()) disconnectSocket();
}

QString RealtimeClient::nextRef() { return QString::number(++ref_); }

QString RealtimeClient::accessToken() const {
    if (backend_->currentSession()) return backend_->currentSession()->accessToken;
    return backend_->config().anonKey;
}

void RealtimeClient::ensureConnected() {
    if (ws_.state() != QAbstractSocket::UnconnectedState) return;
    closing_ = false;
    QString base = backend_->config().url;
    if (base.startsWith(QLatin1String("https://")))
        base = QStringLiteral("wss://") + base.mid(8);
    else if (base.startsWith(QLatin1String("http://")))
        base = QStringLiteral("ws://") + base.mid(7);
    const QUrl url(base + QStringLiteral("/realtime/v1/websocket?apikey=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(backend_->config().anonKey)) +
                   QStringLiteral("&vsn=1.0.0"));
    ws_.open(url);
}

void RealtimeClient::disconnectSocket() {
    closing_ = true;
    reconnect_->stop();
    heartbeat_->stop();
    for (auto& c : channels_) {
        const bool active = c->joined_ || c->wanted_;
        c->joined_ = false;
        c->wanted_ = false;
        if (c->joinTimer_) c->joinTimer_->stop();
        if (active) c->report(RealtimeStatus::closed);
    }
    ws_.close();
}

void RealtimeClient::send(const Json& msg) {
    if (!isConnected()) return;
    ws_.sendTextMessage(QString::fromStdString(msg.dump()));
}

void RealtimeClient::sendJoin(RealtimeChannel* ch) {
    ch->joinRef_ = nextRef();
    send(Json{{"topic", ch->topic().toStdString()},
              {"event", "phx_join"},
              {"payload", ch->joinPayload(accessToken())},
              {"ref", ch->joinRef_.toStdString()},
              {"join_ref", ch->joinRef_.toStdString()}});
    if (!ch->joinTimer_) ch->joinTimer_ = timers_->create();
    QPointer<RealtimeChannel> guard(ch);
    ch->joinTimer_->start(joinTimeout, [guard] {
        if (!guard || guard->joined_) return;
        guard->wanted_ = false;
        guard->report(RealtimeStatus::timedOut);
    });
}

void RealtimeClient::pushAccessToken() {
    const QString token = accessToken();
    for (auto& c : channels_)
        if (c->joined_)
            send(Json{{"topic", c->topic().toStdString()},
                      {"event", "access_token"},
                      {"payload", {{"access_token", token.toStdString()}}},
                      {"ref", nextRef().toStdString()},
                      {"join_ref", c->joinRef_.toStdString()}});
}

void RealtimeClient::onConnected() {
    // The server took the socket: it is there, also for the program's other calls.
    ConnectivityMonitor::instance().reportServerAnswered();
    reconnectAttempt_ = 0;
    pendingHeartbeat_.clear();
    heartbeat_->start(heartbeatInterval, [this] { heartbeatTick(); });
    for (auto& c : channels_)
        if (c->wanted_ && !c->joined_) sendJoin(c.get());
    emit connectionChanged(true);
}

void RealtimeClient::onDisconnected() {
    heartbeat_->stop();
    bool anyWanted = false;
    // Copy: a status callback may remove channels.
    std::vector<QPointer<RealtimeChannel>> chans;
    for (auto& c : channels_) chans.emplace_back(c.get());
    for (auto& c : chans) {
        if (!c || !c->wanted_) continue;
        anyWanted = true;
        c->joined_ = false;
        if (c->joinTimer_) c->joinTimer_->stop();
        c->report(RealtimeStatus::channelError, QStringLiteral("socket closed"));
    }
    emit connectionChanged(false);
    if (closing_) return;
    // Dropped or refused without being asked: whether the server is gone is known at once
    // from its health endpoint, not from the next periodic check.
    detach(ConnectivityMonitor::instance().checkServer(), &ConnectivityMonitor::instance(),
           QStringLiteral("RealtimeClient"));
    if (anyWanted) scheduleReconnect();
}

void RealtimeClient::scheduleReconnect() {
    if (reconnectDelays.empty()) return;
    const size_t i = std::min<size_t>(size_t(reconnectAttempt_), reconnectDelays.size() - 1);
    ++reconnectAttempt_;
    reconnect_->start(reconnectDelays[i], [this] {
        bool anyWanted = false;
        for (auto& c : channels_) anyWanted = anyWanted || c->wanted_;
        if (anyWanted) ensureConnected();
    });
}

void RealtimeClient::heartbeatTick() {
    if (!pendingHeartbeat_.isEmpty()) {
        // The last heartbeat went unanswered: the connection is dead.
        debugLog(QStringLiteral("[Realtime] heartbeat timeout, reconnecting"));
        pendingHeartbeat_.clear();
        ws_.abort();
        return;
    }
    pendingHeartbeat_ = nextRef();
    send(Json{{"topic", "phoenix"},
              {"event", "heartbeat"},
              {"payload", Json::object()},
              {"ref", pendingHeartbeat_.toStdString()}});
    heartbeat_->start(heartbeatInterval, [this] { heartbeatTick(); });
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
        if (event == QLatin1String("phx_reply") && ref == pendingHeartbeat_) pendingHeartbeat_.clear();
        return;
    }
    RealtimeChannel* ch = nullptr;
    for (auto& c : channels_)
        if (c->topic() == topic) ch = c.get();
    if (!ch) return;
    QPointer<RealtimeChannel> guard(ch);

    if (event == QLatin1String("phx_reply")) {
        if (ref != ch->joinRef_) return;
        if (ch->joinTimer_) ch->joinTimer_->stop();
        if (jstr(payload, "status") == QLatin1String("ok")) {
            if (!ch->wanted_) return;  // left meanwhile
            ch->joined_ = true;
            ch->report(RealtimeStatus::subscribed);
        } else {
            ch->joined_ = false;
            ch->wanted_ = false;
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
        const auto bindings = ch->rows_;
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
            const auto user = backend_->currentUser();
            if (!user || ch->name() != kForceLogoutPrefix + user->id) {
                debugLog(QStringLiteral("[ForceLogout] ignored force_logout on ") + ch->name());
                return;
            }
        }
        const Json inner = payload.value("payload", Json::object());
        const auto bindings = ch->broadcasts_;
        for (const auto& b : bindings) {
            if (!guard) return;
            if (b.event == name || b.event == QLatin1String("*")) b.callback(inner);
        }
        return;
    }
    if (event == QLatin1String("phx_close")) {
        const bool active = ch->joined_ || ch->wanted_;
        ch->joined_ = false;
        ch->wanted_ = false;
        if (active) ch->report(RealtimeStatus::closed);
        return;
    }
    if (event == QLatin1String("phx_error")) {
        ch->joined_ = false;
        ch->report(RealtimeStatus::channelError, QStringLiteral("channel error"));
        if (guard && ch->wanted_) sendJoin(ch);
        return;
    }
}

}  // namespace qw
