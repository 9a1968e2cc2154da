#pragma once
// At each sign-in: settles the push-registration signal that other code waits
// on, and records the device's time zone in the user's profile.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace qw {

class BackendClient;

class DeviceTokenRepo : public QObject {
    Q_OBJECT
public:
    // The process-wide client when none is given; the platform's IANA zone name
    // when no source is given.
    explicit DeviceTokenRepo(BackendClient* client = nullptr, std::function<QString()> timeZoneName = {});

    // The process-wide repository the sign-in registers with and waiters ask.
    static DeviceTokenRepo& instance();
    void setTimeZoneName(std::function<QString()> timeZoneName) { timeZoneName_ = std::move(timeZoneName); }

    bool registrationSettled() const { return settled_; }
    // Waits for the push registration to settle, at most kRegistrationWait (a time-out or an
    // error is ignored), and answers whether a push token is registered then.
    QCoro::Task<bool> waitForRegistration();
    static constexpr std::chrono::milliseconds kRegistrationWait{5000};
    bool registered() const { return registered_; }

    // Never fails.
    QCoro::Task<void> registerForUser(QString userId);

signals:
    void registrationSettledChanged();

private:
    friend void fireSignal(DeviceTokenRepo& repo);
    // Completes at once when settled, else when the signal fires.
    QCoro::Task<void> untilSettled();
    BackendClient* client_;
    std::function<QString()> timeZoneName_;
    bool settled_ = false;
    bool registered_ = false;
};

// Completes the repository's push-registration signal when it is still pending.
void fireSignal(DeviceTokenRepo& repo);

}  // namespace qw
