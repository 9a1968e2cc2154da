/*
 * Serves the Phoenix channel protocol over WebSockets and pushes table changes to the clients that
 * may read them. addSocket turns an accepted socket into a Conn, whose text frames all go to
 * onMessage; that handles heartbeats, token refreshes, joins, leaves and broadcasts.
 * publishRowChange works the other way, from a change in the store out to each joined topic with a
 * matching binding. Both share conns_, where one caller and one token stand for a whole connection
 * with all its topics. Socket slots keep raw Conn pointers, so a connection may end only through
 * removeConn or the destructor, which cut the signals first.
 */
#include "dev_realtime.h"

#include "dev_backend.h"

#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>

namespace qw::dev {

namespace {
// A missing key, a value of another type and a non-object all give an empty string, so callers
// need just an isEmpty() check on client input.
QString jstr(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}
// The user id follows this prefix directly, so "realtime:force-logout:u1" belongs to user u1.
const QString kForceLogoutTopic = QStringLiteral("realtime:force-logout:");
}  // namespace

DevRealtimeHub::DevRealtimeHub(DevBackend& backend) : backend_(backend) {}

DevRealtimeHub::~DevRealtimeHub() {
    // The signals are cut before abort(), which can emit disconnected; removeConn would then erase
    // from conns_ while this loop walks it.
    for (auto& c : conns_) {
        c->ws->disconnect(this);
        c->ws->abort();
    }
}

void DevRealtimeHub::addSocket(std::unique_ptr<QWebSocket> socket) {
    const QUrl url = socket->requestUrl();
    const QUrlQuery q(url);
    if (url.path() != QLatin1String("/realtime/v1/websocket") ||
        !backend_.isApiKey(q.queryItemValue("apikey", QUrl::FullyDecoded))) {
        // The client sees a policy violation close. The pointer is released to deleteLater so the
        // socket is destroyed from the event loop and not inside this call.
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "invalid api key or path");
        socket.release()->deleteLater();
        return;
    }
    auto conn = std::make_unique<Conn>();
    conn->ws = std::move(socket);
    // A connection starts without a user id; a join or an access_token event with a valid user
    // token fills it in later.
    conn->caller = Caller{"anon", {}};
    // The slots capture this address. It stays good when conns_ grows, because the vector moves
    // the unique_ptr and not the Conn.
    Conn* c = conn.get();
    connect(c->ws.get(), &QWebSocket::textMessageReceived, this,
            [this, c](const QString& text) { onMessage(c, text); });
    connect(c->ws.get(), &QWebSocket::disconnected, this, [this, c] { removeConn(c); });
    conns_.push_back(std::move(conn));
}

// Runs from the disconnected signal as well as directly, so the socket goes to deleteLater: it may
// be the very object whose signal is being handled.
void DevRealtimeHub::removeConn(Conn* c) {
    auto it = std::find_if(conns_.begin(), conns_.end(), [c](const auto& p) { return p.get() == c; });
    // A second removal of the same connection ends here. The pointer is compared and not followed,
    // so it may already be dangling.
    if (it == conns_.end()) return;
    (*it)->ws->disconnect(this);
    (*it)->ws.release()->deleteLater();
    conns_.erase(it);
}

void DevRealtimeHub::dropAllConnections() {
    // The pointers are copied first because removal shrinks conns_. abort() may already remove the
    // connection through its signal, and the removeConn after it then finds nothing.
    std::vector<Conn*> all;
    for (auto& c : conns_) all.push_back(c.get());
    for (Conn* c : all) {
        c->ws->abort();
        removeConn(c);
    }
}

void DevRealtimeHub::send(Conn* c, const Json& msg) { c->ws->sendTextMessage(QString::fromStdString(msg.dump())); }

// Echoes the request's topic and ref, by which the client pairs the answer with its question;
// join_ref goes back just when the request had one.
void DevRealtimeHub::replyTo(Conn* c, const Json& msg, const QString& status, const Json& response) {
    Json r{{"topic", msg.value("topic", Json(""))},
           {"event", "phx_reply"},
           {"payload", {{"status", status.toStdString()}, {"response", response}}},
           {"ref", msg.value("ref", Json())}};
    if (msg.contains("join_ref")) r["join_ref"] = msg["join_ref"];
    send(c, r);
}

// A connection that gave no user token passes. Otherwise the token is checked afresh at the moment
// of use, so an expired one stops deliveries without any timer.
bool DevRealtimeHub::tokenStillValid(Conn* c) {
    if (c->accessToken.isEmpty()) return true;
    return backend_.checkAccessToken(c->accessToken, nullptr) == DevBackend::TokenState::valid;
}

void DevRealtimeHub::onMessage(Conn* c, const QString& text) {
    Json msg;
    try {
        msg = Json::parse(text.toStdString());
    } catch (const std::exception&) {
        // A frame that is not JSON gets no answer, since it has no ref to reply to; one that is
        // not an object is dropped likewise.
        return;
    }
    if (!msg.is_object()) return;
    const QString topic = jstr(msg, "topic");
    const QString event = jstr(msg, "event");
    const Json payload = msg.value("payload", Json::object());

    if (topic == "phoenix" && event == "heartbeat") {
        // While stalled, the heartbeat is swallowed, which lets a test see how a client copes with
        // a silent server.
        if (!stallHeartbeats_) replyTo(c, msg, "ok", Json::object());
        return;
    }
    if (event == "access_token") {
        const QString token = jstr(payload, "access_token");
        Caller caller;
        // A refresh counts when the token is valid and names the same user, or when the connection
        // has no user yet. Otherwise the old token stays in force and no reply is sent.
        if (backend_.checkAccessToken(token, &caller) == DevBackend::TokenState::valid &&
            (c->caller.userId.isEmpty() || caller.userId == c->caller.userId)) {
            c->accessToken = token;
            c->caller = caller;
        }
        return;
    }
    if (event == "phx_join") {
        // Counts down one join at a time: after refuseNextJoins(2) two joins fail and the third is
        // handled normally.
        if (refuseJoins_ > 0) {
            --refuseJoins_;
            replyTo(c, msg, "error", Json{{"reason", "join refused"}});
            return;
        }
        const QString token = jstr(payload, "access_token");
        // An API key in place of a user token is no sign-in, so the join goes on with whatever
        // caller the connection already has.
        if (!token.isEmpty() && !backend_.isApiKey(token)) {
            Caller caller;
            const auto state = backend_.checkAccessToken(token, &caller);
            if (state != DevBackend::TokenState::valid) {
                replyTo(
                    c, msg, "error",
                    Json{{"reason", state == DevBackend::TokenState::expired ? "Token has expired" : "Invalid token"}});
                return;
            }
            // Read rights are judged once per connection, not per topic, so a second user on the
            // same socket would change what the earlier topics receive.
            if (!c->caller.userId.isEmpty() && caller.userId != c->caller.userId) {
                replyTo(c, msg, "error", Json{{"reason", "one user per connection"}});
                return;
            }
            // Taken over before the topic check, which compares with this user id. It stays set
            // even if the join is refused below.
            c->caller = caller;
            c->accessToken = token;
        }
        if (topic.startsWith(kForceLogoutTopic) && topic.mid(kForceLogoutTopic.size()) != c->caller.userId) {
            replyTo(c, msg, "error", Json{{"reason", "forbidden"}});
            return;
        }
        Membership m;
        m.joinRef = msg.contains("join_ref") && msg["join_ref"].is_string()
                        ? QString::fromStdString(msg["join_ref"].get<std::string>())
                        : jstr(msg, "ref");
        const Json config = payload.value("config", Json::object());
        const Json bc = config.value("broadcast", Json::object());
        m.broadcastSelf = bc.value("self", false) == true;
        m.broadcastAck = bc.value("ack", false) == true;
        Json accepted = Json::array();
        for (const Json& pc : config.value("postgres_changes", Json::array())) {
            Binding b;
            // Ids run on across all connections of the hub, so no two bindings share one.
            b.id = nextBindingId_++;
            b.event = jstr(pc, "event");
            b.table = jstr(pc, "table");
            const QString filter = jstr(pc, "filter");
            if (!filter.isEmpty()) {
                // The filter uses the REST grammar: "user_id=eq.abc" splits at the first "=" into
                // column "user_id" and condition "eq.abc".
                const int eq = filter.indexOf('=');
                try {
                    if (eq <= 0) throw RestFailure(400, "PGRST100", "bad filter");
                    QueryItems items{{filter.left(eq), filter.mid(eq + 1)}};
                    ParsedQuery pq = parseRestQuery(items);
                    b.filter = pq.conditions.front();
                } catch (const RestFailure&) {
                    // One bad filter refuses the whole join; the channel is stored after the loop,
                    // so nothing of it remains.
                    replyTo(c, msg, "error", Json{{"reason", ("invalid filter " + filter).toStdString()}});
                    return;
                }
            }
            Json echo = pc;
            // The client learns the id from this echo and finds it again in the "ids" of each
            // change event.
            echo["id"] = b.id;
            accepted.push_back(echo);
            m.bindings.push_back(b);
        }
        // Joining a topic again replaces its earlier membership with all its bindings.
        c->channels[topic] = m;
        replyTo(c, msg, "ok", Json{{"postgres_changes", accepted}});
        // Sent after the join reply. mid(9) cuts off "realtime:", so "realtime:clients" reports
        // channel "clients".
        send(c, Json{{"topic", topic.toStdString()},
                     {"event", "system"},
                     {"payload",
                      {{"status", "ok"},
                       {"message", "Subscribed to PostgreSQL"},
                       {"extension", "postgres_changes"},
                       {"channel", topic.mid(9).toStdString()}}},
                     {"ref", nullptr}});
        return;
    }
    if (event == "phx_leave") {
        // Leaving a topic that was not joined erases nothing and is answered in the same way.
        c->channels.erase(topic);
        replyTo(c, msg, "ok", Json::object());
        send(c, Json{{"topic", topic.toStdString()},
                     {"event", "phx_close"},
                     {"payload", Json::object()},
                     {"ref", msg.value("ref", Json())}});
        return;
    }
    if (event == "broadcast") {
        auto mine = c->channels.find(topic);
        if (mine == c->channels.end()) {
            replyTo(c, msg, "error", Json{{"reason", "not joined"}});
            return;
        }
        // Only the account itself may tell its devices to sign out.
        if (topic.startsWith(kForceLogoutTopic) &&
            (topic.mid(kForceLogoutTopic.size()) != c->caller.userId || !tokenStillValid(c))) {
            replyTo(c, msg, "error", Json{{"reason", "forbidden"}});
            return;
        }
        const Json out{{"topic", topic.toStdString()}, {"event", "broadcast"}, {"payload", payload}, {"ref", nullptr}};
        for (auto& other : conns_) {
            auto it = other->channels.find(topic);
            if (it == other->channels.end()) continue;
            // The sender hears its own broadcast just when it joined with "self": true.
            if (other.get() == c && !it->second.broadcastSelf) continue;
            send(other.get(), out);
        }
        if (mine->second.broadcastAck) replyTo(c, msg, "ok", Json::object());
        return;
    }
}

void DevRealtimeHub::publishRowChange(const RowChange& change) {
    const TableSpec* spec = backend_.store().spec(change.table);
    if (!spec) return;
    // A DELETE carries no new record, so rights, filters and columns are judged on the row as it
    // was before.
    const Json& subject = change.type == "DELETE" ? change.oldRecord : change.record;
    Json oldRecord = Json::object();
    if (change.type == "DELETE" || change.type == "UPDATE") {
        // Without full replica identity only the key columns of the old row go out.
        for (const QString& k : spec->primaryKey)
            if (change.oldRecord.contains(k.toStdString()))
                oldRecord[k.toStdString()] = change.oldRecord[k.toStdString()];
    }
    for (auto& conn : conns_) {
        Conn* c = conn.get();
        if (c->channels.empty()) continue;
        // The table's read rules decide, administrators' included.
        const bool allowed = subject.is_object() && backend_.store().canRead(change.table, subject, c->caller);
        if (!allowed || !tokenStillValid(c)) continue;
        for (auto& [topic, m] : c->channels) {
            // Bindings of one topic share a single frame. If binding 4 (any table, any event) and
            // binding 7 (clients, UPDATE) both match, one event goes out with ids [4, 7].
            Json ids = Json::array();
            for (const Binding& b : m.bindings) {
                if (b.table != change.table && b.table != "*") continue;
                if (b.event != "*" && b.event != change.type) continue;
                if (b.filter && !matches(*b.filter, subject)) continue;
                ids.push_back(b.id);
            }
            if (ids.empty()) continue;
            Json columns = Json::array();
            if (subject.is_object())
                for (auto it = subject.begin(); it != subject.end(); ++it) columns.push_back(Json{{"name", it.key()}});
            Json data{{"schema", "public"},
                      {"table", change.table.toStdString()},
                      {"commit_timestamp", change.commitTimestamp.toStdString()},
                      {"type", change.type.toStdString()},
                      {"record", change.type == "DELETE" ? Json::object() : change.record},
                      {"old_record", oldRecord},
                      {"columns", columns},
                      {"errors", nullptr}};
            send(c, Json{{"topic", topic.toStdString()},
                         {"event", "postgres_changes"},
                         {"payload", {{"data", data}, {"ids", ids}}},
                         {"ref", nullptr}});
            // Counts frames sent, so one change delivered to three topics adds three.
            ++eventsSent_;
        }
    }
}

}  // namespace qw::dev
