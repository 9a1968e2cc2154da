#pragma once
// Tells the signed-in user by a desktop notification that their feedback was answered,
// and administrators that another user sent feedback or a key suggestion. Two realtime
// channels while signed in, and a catch-up at start and on return to the foreground for
// what arrived meanwhile; a last-seen time per user and kind, which only moves forward,
// keeps each answer or row to one notification on this device.
#include "backend/realtime_client.h"
#include "core/json.h"
#include "core/timestamps.h"
#include "platform/notification_types.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QSettings;

namespace qw {

class BackendClient;
class NotificationCenter;
class QueryBuilder;

struct FeedbackWatcherDeps {
    BackendClient* client = nullptr;              // default: the process-wide client
    NotificationCenter* notifications = nullptr;  // default: the process-wide centre
    std::function<QSettings*()> preferences;      // default: the settings service's store
    // Waits until this device's push registration settled, at most the given time; answers
    // whether it did (default: the device token repository).
    std::function<QCoro::Task<bool>(std::chrono::milliseconds)> waitForRegistration;
};

class FeedbackWatcher : public QObject {
    Q_OBJECT
public:
    using Deps = FeedbackWatcherDeps;

    static constexpr std::chrono::milliseconds kRegistrationWait{20000};
    static constexpr int kCatchUpRows = 20;
    // Push messages do not carry these notifications on this platform.
    static constexpr bool pushDeliveryActive = false;

    explicit FeedbackWatcher(Deps deps = {}, QObject* parent = nullptr);
    ~FeedbackWatcher() override;

    static FeedbackWatcher& instance();
    // Tests: a watcher of their own in place of the process-wide one (nullptr: the default).
    static void setInstance(FeedbackWatcher* watcher);

    // (Re)starts the channels for the user and a catch-up; the same user twice changes nothing.
    void startForUser(const QString& userId);
    // Forgets the user and closes both channels.
    void stop();
    QCoro::Task<void> catchUpOnResume();
    QCoro::Task<void> catchUp(QString userId);

    std::optional<QString> userId() const { return userId_; }
    RealtimeChannel* ownChannel() const { return own_; }
    RealtimeChannel* adminChannel() const { return admin_; }
    bool catchingUp() const { return catchingUp_; }

    // The stored last-seen keys.
    static QString replySeenKey(const QString& userId);
    static QString adminFeedbackSeenKey(const QString& userId);
    static QString adminSuggestionSeenKey(const QString& userId);

signals:
    // One of the user's feedback rows changed (an answer, say).
    void replyUpdates();
    // A notification was handed to the notification centre, with its payload ("code:row id").
    void notified(qw::NotificationType type, const QString& payload);

private:
    void subscribeOwn(const QString& userId);
    void subscribeAdmin(const QString& userId);
    void closeAdmin();
    void onAdminChanged(bool admin);
    void onOwnRowUpdate(const QString& userId, const Json& row);
    void notifyRow(const QString& key, const Json& row, NotificationType type, const QString& userId);
    QCoro::Task<void> catchUpReplies(QString userId);
    QCoro::Task<void> catchUpAdmin(QString userId);
    QCoro::Task<void> catchUpAdminTable(QString key, QString table, NotificationType type, QString userId);
    // Asks for the rows after the last-seen time of `key` and notifies the newest.
    QCoro::Task<void> catchUpTable(QString key, QString table, QString column, NotificationType type, QString userId);
    // The answered rows only (`replied_at` set).
    static QueryBuilder& onlyReplied(QueryBuilder& query);
    std::optional<Instant> readSeen(const QString& key);
    bool advanceSeen(const QString& key, const Instant& time);
    void notify(NotificationType type, const QString& payload);
    BackendClient* client() const;
    QSettings* preferences() const;

    Deps deps_;
    std::optional<QString> userId_;
    QPointer<RealtimeChannel> own_;
    QPointer<RealtimeChannel> admin_;
    QPointer<BackendClient> channelClient_;
    QMetaObject::Connection adminWatch_;
    bool catchingUp_ = false;
};

}  // namespace qw
