#pragma once
// One running program per user: a later launch hands its link to the running
// one over a local socket and exits.
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace qw {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket name for this user's session.
    static QString defaultServerName();

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Sends the text to a running instance; true when one took it.
    bool forwardToRunning(const QString& text, int timeoutMs = 1000);
    // Becomes the running instance. A stale socket left by a crashed run is removed.
    bool listen();
    // True when another instance answers on the socket.
    bool anotherRunning(int timeoutMs = 300) const;
    bool isListening() const { return server_.isListening(); }
    QString serverName() const { return name_; }

signals:
    void messageReceived(const QString& text);

private:
    void onNewConnection();
    QString name_;
    QLocalServer server_;
};

}  // namespace qw
