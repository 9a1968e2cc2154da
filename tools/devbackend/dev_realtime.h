/*
 * Keeps the state of each live socket (its caller, token and joined topics) and exposes the two
 * entry points addSocket and publishRowChange, plus hooks by which tests disturb or count the
 * traffic.
 */
#pragma once
// The stand-in's realtime endpoint: the channel protocol (vsn 1.0.0, one JSON
// object per text frame) over the WebSockets that the HTTP front hands over.
#include "dev_rest.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class QWebSocket;

namespace qw::dev {

class DevBackend;

class DevRealtimeHub : public QObject {
    Q_OBJECT
public:
    explicit DevRealtimeHub(DevBackend& backend);
    ~DevRealtimeHub() override;

    void addSocket(std::unique_ptr<QWebSocket> socket);
    void publishRowChange(const RowChange& change);

    // Test hooks.
    void dropAllConnections();
    // Sets the counter and does not add to it; 0 cancels refusals still due.
    void refuseNextJoins(int count) { refuseJoins_ = count; }
    void setHeartbeatsStalled(bool stalled) { stallHeartbeats_ = stalled; }
    int connectionCount() const { return int(conns_.size()); }
    int eventsSent() const { return eventsSent_; }

private:
    struct Binding {
        qint64 id = 0;
        QString event;  // "*", INSERT, UPDATE, DELETE
        QString table;
        // Without a filter the binding takes every row of its table.
        std::optional<Condition> filter;
    };
    struct Membership {
        QString joinRef;
        std::vector<Binding> bindings;
        bool broadcastSelf = false;
        bool broadcastAck = false;
    };
    // Held by unique_ptr because socket slots keep its address.
    struct Conn {
        std::unique_ptr<QWebSocket> ws;
        Caller caller;
        // Empty until a user token has been accepted.
        QString accessToken;
        std::map<QString, Membership> channels;  // by topic
    };

    void onMessage(Conn* c, const QString& text);
    void send(Conn* c, const Json& msg);
    void replyTo(Conn* c, const Json& msg, const QString& status, const Json& response);
    bool tokenStillValid(Conn* c);
    void removeConn(Conn* c);

    DevBackend& backend_;
    std::vector<std::unique_ptr<Conn>> conns_;
    qint64 nextBindingId_ = 1;
    int refuseJoins_ = 0;
    bool stallHeartbeats_ = false;
    int eventsSent_ = 0;
};

}  // namespace qw::dev
