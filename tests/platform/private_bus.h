/*
 * Runs a dbus-daemon as a child process and offers connections to it, so tests stay off the user's
 * real session bus. The daemon's address is read from its output, and connect needs that address.
 * FakeNotificationServer records the calls it gets and can emit a click; it is reachable over
 * D-Bus only after being registered on a connection.
 */
#pragma once
// A private D-Bus session daemon for the tests, with a small stand-in for the
// desktop's notification service registered on it.
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

namespace qw::testing {

class PrivateBus {
public:
    PrivateBus() {
        // --nofork keeps the daemon as our direct child, so that terminate in the destructor
        // reaches it.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!daemon_.waitForStarted(5000)) return;
        // The address may arrive in pieces, so output is collected until a newline. If a wait of 5
        // seconds brings nothing or the daemon exits, the address stays empty and isRunning
        // reports false.
        while (address_.isEmpty() && daemon_.waitForReadyRead(5000)) {
            buffer_ += daemon_.readAllStandardOutput();
            const int nl = buffer_.indexOf('\n');
            if (nl >= 0) address_ = QString::fromUtf8(buffer_.left(nl)).trimmed();
        }
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished(3000);
    }
    // Tells that an address was read at startup, not that the process is still alive; check it
    // before connect.
    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address_, name); }

private:
    QProcess daemon_;
    QByteArray buffer_;
    QString address_;
};

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> notifies;
    QList<uint> closed;

    // Emits the signal for whatever id is given, shown or not.
    void click(uint id, const QString& action = QStringLiteral("default")) { emit ActionInvoked(id, action); }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        Q_UNUSED(appName);
        Q_UNUSED(appIcon);
        Q_UNUSED(hints);
        Q_UNUSED(expireTimeout);
        Shown s;
        // A replacement keeps its id, others count up from 1, as 0 means "replaces nothing". Calls
        // with 0, 0 and 1 return 1, 2 and 1, and leave three entries in notifies.
        s.id = replacesId != 0 ? replacesId : ++next_;
        s.replaces = replacesId;
        s.summary = summary;
        s.body = body;
        s.actions = actions;
        notifies << s;
        return s.id;
    }
    void CloseNotification(uint id) {
        closed << id;
        // 3 is the notification specification's reason for a close requested by this call.
        emit NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() {
        return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    uint next_ = 0;
};

}  // namespace qw::testing
