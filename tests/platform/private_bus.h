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
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!m_daemon.waitForStarted(5000)) return;
        while (m_address.isEmpty() && m_daemon.waitForReadyRead(5000)) {
            m_buffer += m_daemon.readAllStandardOutput();
            const int nl = m_buffer.indexOf('\n');
            if (nl >= 0) m_address = QString::fromUtf8(m_buffer.left(nl)).trimmed();
        }
    }
    ~PrivateBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(m_address, name); }

private:
    QProcess m_daemon;
    QByteArray m_buffer;
    QString m_address;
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

    void click(uint id, const QString& action = QStringLiteral("default")) { emit ActionInvoked(id, action); }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        Q_UNUSED(appName);
        Q_UNUSED(appIcon);
        Q_UNUSED(hints);
        Q_UNUSED(expireTimeout);
        Shown s;
        s.id = replacesId != 0 ? replacesId : ++m_next;
        s.replaces = replacesId;
        s.summary = summary;
        s.body = body;
        s.actions = actions;
        notifies << s;
        return s.id;
    }
    void CloseNotification(uint id) {
        closed << id;
        emit NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() {
        return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    uint m_next = 0;
};

}  // namespace qw::testing
