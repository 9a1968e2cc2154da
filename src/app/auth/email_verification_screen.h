#pragma once
// "/email-verification": waits until the new account's address is confirmed,
// asking the backend at growing intervals, and moves the user on.
#include "app/auth/auth_screen_deps.h"
#include "app/auth/auth_timers.h"

#include <QWidget>
#include <optional>

namespace qw {

class AppButton;

struct EmailVerificationParams {
    QString email;
    std::optional<QString> userId;
    std::optional<QString> phone;
};

class EmailVerificationScreen : public QWidget {
    Q_OBJECT
public:
    EmailVerificationScreen(EmailVerificationParams params, AuthScreenDeps deps = {}, QWidget* parent = nullptr);
    ~EmailVerificationScreen() override;

    const EmailVerificationParams& params() const { return params_; }
    const VerificationPoller& poller() const { return *poller_; }
    const ResendCooldown& cooldown() const { return *cooldown_; }
    AppButton* resendButton() const { return resend_; }
    bool isChecking() const { return checking_; }
    int checksStarted() const { return checksStarted_; }

    QCoro::Task<void> checkVerification();
    QCoro::Task<void> resend();
    QCoro::Task<void> switchAccount();
    // The resend button stays disabled for the next 60 seconds.
    void startResendCooldown();

private:
    void refresh();
    EmailVerificationParams params_;
    AuthScreenDeps deps_;
    VerificationPoller* poller_;
    ResendCooldown* cooldown_;
    AppButton* resend_;
    bool resending_ = false;
    bool checking_ = false;
    bool hadSession_ = false;
    int checksStarted_ = 0;
};

}  // namespace qw
