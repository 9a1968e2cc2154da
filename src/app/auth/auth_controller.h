#pragma once
// The one app-wide holder of the sign-in state. Screens call its operations,
// read its state and react to stateChanged; what the program does when a
// user signs in or out is the session lifecycle's part.
#include "backend/auth_session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

class BackendClient;

struct AuthState {
    enum class Kind { loading, data, error };
    Kind kind = Kind::data;
    std::optional<AuthUser> user;  // data: the user or none
    QString errorKey;              // error: a translation key
    QString stackTrace;

    bool isLoading() const { return kind == Kind::loading; }
    bool isError() const { return kind == Kind::error; }
    bool hasUser() const { return kind == Kind::data && user.has_value(); }
};

// What the operating system says about this machine.
struct DeviceDescription {
    QString deviceId;  // "Unknown" when there is none
    QString name;
};
DeviceDescription readDeviceDescription();

class AuthController : public QObject {
    Q_OBJECT
public:
    // Steps of the sign-out that belong to other services; each may be empty.
    struct SignOutSteps {
        std::function<void()> clearRecordCountCache;
        std::function<QCoro::Task<void>()> unregisterPushToken;  // nothing on Linux
        std::function<void()> releasePaymentListeners;
        std::function<void()> resetRepositories;  // the per-user services, for the next user
    };

    explicit AuthController(BackendClient* client = nullptr, QObject* parent = nullptr);
    ~AuthController() override;

    static AuthController& instance();
    // Tests: replace the process-wide controller (nullptr: a fresh one on next use).
    static void setInstance(AuthController* controller);

    const AuthState& state() const { return state_; }
    bool pendingSignInBusy() const { return pendingBusy_; }
    bool hasPendingCredentials() const { return pendingEmail_.has_value() && pendingPassword_.has_value(); }

    // Where confirmation and reset e-mails send the user back to.
    QString redirectUrl() const { return redirectUrl_; }
    void setRedirectUrl(const QString& url) { redirectUrl_ = url; }
    void setSignOutSteps(SignOutSteps steps) { signOutSteps_ = std::move(steps); }
    void setDeviceDescriber(std::function<DeviceDescription()> describe) { describe_ = std::move(describe); }

    QCoro::Task<void> signIn(QString email, QString password);
    QCoro::Task<void> signUp(QString email, std::optional<QString> fullName, QString password,
                             std::optional<QString> phone);
    // `discardUnsent`: the user confirmed losing changes not yet sent.
    QCoro::Task<void> signOut(bool discardUnsent = false);
    QCoro::Task<void> resetPassword(QString email);
    QCoro::Task<void> updateUserPhone(QString phone, bool markChangedOnce = false);
    QCoro::Task<void> verifyPhoneChangeOtp(QString phone, QString code);
    QCoro::Task<bool> signInWithPendingCredentials();
    QCoro::Task<void> registerDevice();
    // Resend of the sign-up confirmation e-mail (throws the backend's errors).
    QCoro::Task<void> resendSignupConfirmation(QString email);

    // Whether the last sign-out was confirmed to drop unsent changes; read once.
    bool takeDiscardUnsent();

signals:
    void stateChanged();

private:
    BackendClient* client() const;
    void setState(AuthState state);
    void setLoading();
    void setData(std::optional<AuthUser> user);
    void setError(const QString& key);
    void clearPending();

    QPointer<BackendClient> client_;
    AuthState state_;
    std::optional<QString> pendingEmail_;
    std::optional<QString> pendingPassword_;
    bool pendingBusy_ = false;
    bool discardUnsent_ = false;
    QString redirectUrl_;
    SignOutSteps signOutSteps_;
    std::function<DeviceDescription()> describe_;
};

}  // namespace qw
