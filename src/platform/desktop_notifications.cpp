/*
 * Shows, replaces and closes notifications over D-Bus and passes clicks back to the handler given
 * to initialize. Two tables carry the state: our id leads to the service's id, and the service's
 * id leads to the click payload. show fills both once the service has replied; cancel and the
 * closed signal take entries out again. initialize has to succeed first, as show does nothing
 * before that.
 */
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
// In the notification protocol this action key stands for a click on the notification itself.
const QString kDefaultAction = QStringLiteral("default");
}  // namespace

FreedesktopNotificationClient::FreedesktopNotificationClient(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

QCoro::Task<void> FreedesktopNotificationClient::initialize(QString defaultActionName,
                                                            std::function<void(std::optional<QString>)> onTap) {
    // Thrown before any member is changed, so a later call can still set everything up.
    if (!bus_.isConnected()) throw std::runtime_error("no session bus");
    // A repeated call replaces the label and the handler but leaves the signal connections as they
    // are.
    actionName_ = defaultActionName;
    onTap_ = std::move(onTap);
    if (!initialized_) {
        // Signals are accepted only from the owner of the service name.
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(onClosed(uint, uint)));
    }
    initialized_ = true;
    co_return;
}

QCoro::Task<void> FreedesktopNotificationClient::show(int id, QString title, QString body, QString payload) {
    if (!initialized_) co_return;
    // The arguments must keep the order and types of Notify. The action list alternates key and
    // label, and the final -1 leaves the expiry time to the service.
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Zero asks for a new notification; a known service id asks for that one to be replaced.
    const uint replaces = serverIds_.value(id, 0);
    // Bodies may be read as markup by the desktop: record text must stay text.
    msg << QStringLiteral("Quillworth") << replaces << QString() << title << body.toHtmlEscaped()
        << QStringList{kDefaultAction, actionName_} << QVariantMap{} << int(-1);
    QDBusPendingReply<uint> reply = co_await bus_.asyncCall(msg);
    if (reply.isError()) throw std::runtime_error(reply.error().message().toStdString());
    const uint serverId = reply.value();
    // The service may answer with another id than the one to be replaced. If our id 7 was 12 and
    // comes back as 15, the payload of 12 is dropped and 7 then leads to 15.
    if (replaces != 0 && replaces != serverId) payloads_.remove(replaces);
    serverIds_.insert(id, serverId);
    payloads_.insert(serverId, payload);
}

QCoro::Task<void> FreedesktopNotificationClient::cancel(int id) {
    const auto it = serverIds_.find(id);
    if (it == serverIds_.end()) co_return;
    const uint serverId = it.value();
    // Both entries go before the await, so a click that arrives during the call finds no payload,
    // and the iterator is not used after a suspension.
    serverIds_.erase(it);
    payloads_.remove(serverId);
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    msg << serverId;
    QDBusPendingReply<> reply = co_await bus_.asyncCall(msg);
    Q_UNUSED(reply);  // already gone on the desktop is fine
}

void FreedesktopNotificationClient::onActionInvoked(uint serverId, const QString& actionKey) {
    if (actionKey != kDefaultAction) return;
    const auto it = payloads_.find(serverId);
    if (it == payloads_.end()) return;  // not one of ours
    if (onTap_) onTap_(it.value());
}

void FreedesktopNotificationClient::onClosed(uint serverId, uint) {
    payloads_.remove(serverId);
    // The table is keyed by our id, so the service's id has to be searched for among the values.
    for (auto it = serverIds_.begin(); it != serverIds_.end();) {
        if (it.value() == serverId)
            it = serverIds_.erase(it);
        else
            ++it;
    }
}

}  // namespace qw
