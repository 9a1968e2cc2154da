#pragma once
// The signed-in user's "force-logout:<user id>" channel. A "force_logout"
// broadcast on it is reported; the app root then closes the channel and signs
// this device out.
#include <QObject>
#include <QPointer>
#include <QString>

namespace qw {

class BackendClient;
class RealtimeChannel;

class ForceLogoutWatch : public QObject {
    Q_OBJECT
public:
    explicit ForceLogoutWatch(BackendClient* client, QObject* parent = nullptr);
    ~ForceLogoutWatch() override;

    // (Re)opens the channel of the signed-in user; without one the old channel stays.
    void subscribe();
    void cancel();
    // The channel's name, empty when none is open.
    QString channelName() const { return name_; }
    bool isJoined() const;

signals:
    // Queued after the broadcast's callback, so the handler may close the channel.
    void forceLogoutReceived();

private:
    void onForceLogout();
    QPointer<BackendClient> client_;
    RealtimeChannel* channel_ = nullptr;
    QString name_;
};

}  // namespace qw
