#include "platform/desktop_notifications.h"

#include <QCoroDBus>
#include <QDBusInterface>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <stdexcept>

namespace qw {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
}  // namespace

FreedesktopNotificationClient::FreedesktopNotificationClient(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

QCoro::Task<void> FreedesktopNotificationClient::initialize(QString defaultActionName,
                                                            std::function<void(std::optional<QString>)> onTap) {
    if (!m_bus.isConnected()) throw std::runtime_error("no session bus");
    m_actionName = defaultActionName;
    m_onTap = std::move(onTap);
    if (!m_initialized) {
        // Signals are accepted only from the owner of the service name.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint)));
    }
    m_initialized = true;
    co_return;
}

QCoro::Task<void> FreedesktopNotificationClient::show(int id, QString title, QString body, QString payload) {
    if (!m_initialized) co_return;
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const uint replaces = m_serverIds.value(id, 0);
    // Bodies may be read as markup by the desktop: record text must stay text.
    msg << QStringLiteral("Quillworth") << replaces << QString() << title << body.toHtmlEscaped()
        << QStringList{kDefaultAction, m_actionName} << QVariantMap{} << int(-1);
    QDBusPendingReply<uint> reply = co_await m_bus.asyncCall(msg);
    if (reply.isError()) throw std::runtime_error(reply.error().message().toStdString());
    const uint serverId = reply.value();
    if (replaces != 0 && replaces != serverId) m_payloads.remove(replaces);
    m_serverIds.insert(id, serverId);
    m_payloads.insert(serverId, payload);
}

QCoro::Task<void> FreedesktopNotificationClient::cancel(int id) {
    const auto it = m_serverIds.find(id);
    if (it == m_serverIds.end()) co_return;
    const uint serverId = it.value();
    m_serverIds.erase(it);
    m_payloads.remove(serverId);
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    msg << serverId;
    QDBusPendingReply<> reply = co_await m_bus.asyncCall(msg);
    Q_UNUSED(reply);  // already gone on the desktop is fine
}

std::optional<uint> FreedesktopNotificationClient::serverIdFor(int id) const {
    const auto it = m_serverIds.find(id);
    if (it == m_serverIds.end()) return std::nullopt;
    return it.value();
}

void FreedesktopNotificationClient::onActionInvoked(uint serverId, const QString& actionKey) {
    if (actionKey != kDefaultAction) return;
    const auto it = m_payloads.find(serverId);
    if (it == m_payloads.end()) return;  // not one of ours
    if (m_onTap) m_onTap(it.value());
}

void FreedesktopNotificationClient::onClosed(uint serverId, uint) {
    m_payloads.remove(serverId);
    for (auto it = m_serverIds.begin(); it != m_serverIds.end();) {
        if (it.value() == serverId)
            it = m_serverIds.erase(it);
        else
            ++it;
    }
}

}  // namespace qw
