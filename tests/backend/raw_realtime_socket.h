/*
 * Sends hand-built frames over a WebSocket and stores the parsed answers in order of arrival, so a
 * test can look at the protocol itself. A join carries a fresh number, and its reply is found by
 * searching the stored messages for that number. Nothing is removed from the store, so earlier
 * messages stay available to later searches.
 */
#pragma once
// A bare WebSocket speaking the realtime channel protocol to the stand-in, keeping every
// message it receives.
#include "core/json.h"
#include "support/wait_until.h"

#include <QWebSocket>
#include <string>
#include <vector>

namespace qw::testing {

class RawRealtimeSocket {
public:
    // The handler is connected before the socket opens, so no early message is missed. A failed
    // connection also ends the wait and does not throw; ws.state() tells the two outcomes apart.
    RawRealtimeSocket(const QString& url, const QString& key) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived,
                         [this](const QString& t) { messages.push_back(Json::parse(t.toStdString())); });
        ws.open(QUrl(QString(url).replace("http://", "ws://") + "/realtime/v1/websocket?apikey=" + key + "&vsn=1.0.0"));
        test::waitUntil([this] {
            return ws.state() == QAbstractSocket::ConnectedState || ws.state() == QAbstractSocket::UnconnectedState;
        });
    }
    void send(const Json& msg) { ws.sendTextMessage(QString::fromStdString(msg.dump())); }
    // Joins `topic` (row changes of `table`, when a filter is given; an empty filter asks for
    // every row) and returns the status of the reply.
    std::string join(const QString& topic, const QString& token, const QString& filter = {},
                     const QString& table = QStringLiteral("jobs")) {
        Json pc = Json::array();
        // Null and empty differ here: the default argument is null and leaves the array empty,
        // while "" adds a binding without a filter.
        if (!filter.isNull()) {
            Json binding{{"event", "*"}, {"schema", "public"}, {"table", table.toStdString()}};
            if (!filter.isEmpty()) binding["filter"] = filter.toStdString();
            pc.push_back(binding);
        }
        // Raised before use, so the first join has ref "1" and the next "2". A repeated number
        // would match an older reply.
        const std::string ref = std::to_string(++refNo);
        send(Json{{"topic", ("realtime:" + topic).toStdString()},
                  {"event", "phx_join"},
                  {"payload",
                   {{"config", {{"broadcast", {{"self", false}, {"ack", true}}}, {"postgres_changes", pc}}},
                    {"access_token", token.toStdString()}}},
                  {"ref", ref},
                  {"join_ref", ref}});
        return replyStatus(ref);
    }
    std::string replyStatus(const std::string& ref) {
        std::string status;
        // Each pass searches from the first message, so a reply that has already arrived is found
        // too. If none comes in time, the result is an empty string.
        test::waitUntil([&] {
            for (const Json& m : messages)
                if (m["event"] == "phx_reply" && m["ref"] == ref) status = m["payload"]["status"];
            return !status.empty();
        });
        return status;
    }
    std::vector<Json> of(const char* event) const {
        std::vector<Json> out;
        for (const Json& m : messages)
            if (m["event"] == event) out.push_back(m);
        return out;
    }
    QWebSocket ws;
    std::vector<Json> messages;
    int refNo = 0;
};

}  // namespace qw::testing
