#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the
// session bus) behind an interface: show with a click action and payload,
// close, and clicks coming back.
#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

class NotificationClient {
public:
    virtual ~NotificationClient() = default;
    // `onTap` receives the payload of a clicked notification.
    virtual QCoro::Task<void> initialize(QString defaultActionName,
                                         std::function<void(std::optional<QString>)> onTap) = 0;
    // Shows (or replaces) the notification with our stable id. The body is
    // plain text; the client escapes it for services that read markup.
    virtual QCoro::Task<void> show(int id, QString title, QString body, QString payload) = 0;
    virtual QCoro::Task<void> cancel(int id) = 0;
};

class FreedesktopNotificationClient : public QObject, public NotificationClient {
    Q_OBJECT
public:
    explicit FreedesktopNotificationClient(QDBusConnection bus = QDBusConnection::sessionBus(),
                                           QObject* parent = nullptr);

    QCoro::Task<void> initialize(QString defaultActionName, std::function<void(std::optional<QString>)> onTap) override;
    QCoro::Task<void> show(int id, QString title, QString body, QString payload) override;
    QCoro::Task<void> cancel(int id) override;

private slots:
    void onActionInvoked(uint serverId, const QString& actionKey);
    void onClosed(uint serverId, uint reason);

private:
    QDBusConnection bus_;
    QString actionName_;
    std::function<void(std::optional<QString>)> onTap_;
    bool initialized_ = false;
    QHash<int, uint> serverIds_;     // our id -> service id
    QHash<uint, QString> payloads_;  // service id -> click payload
};

}  // namespace qw
