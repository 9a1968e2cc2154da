/*
 * Declares the sign-in page and the password-reset page. Each holds its dependencies by value and
 * plain pointers to its widgets, and exposes its request as a coroutine that its buttons and
 * outside callers share. Private state is changed by those coroutines and by the controller's or
 * the cooldown's signals, and const getters let parts of it be read from outside.
 */
#pragma once
// "/login": signs an existing account in with e-mail and password.
#include "app/auth/auth_screen_deps.h"
#include "app/auth/auth_timers.h"

#include <QWidget>

class QLabel;

namespace qw {

class AppButton;
class AppForm;
class FormTextField;
class AuthLayout;
class AuthPages;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AuthScreenDeps deps = {}, QWidget* parent = nullptr);
    ~LoginScreen() override;

    FormTextField* emailField() const { return email_; }
    FormTextField* passwordField() const { return password_; }
    AppButton* signInButton() const { return button_; }
    const SignInLock& lock() const { return lock_; }
    AuthLayout* layoutFrame() const { return layout_; }

    QCoro::Task<void> signIn();

private:
    void onStateChanged();
    AuthScreenDeps deps_;
    // Built from deps_.now, so it has to stay declared after deps_: members are initialised in
    // declaration order.
    SignInLock lock_;
    AppForm* form_;
    FormTextField* email_;
    FormTextField* password_;
    AppButton* button_;
    AuthLayout* layout_;
    // Remembers the last seen state so that only the step into an error is reported.
    bool lastWasError_ = false;
};

// "/forgot-password": sends a password-reset e-mail.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(AuthScreenDeps deps = {}, QWidget* parent = nullptr);
    ~ForgotPasswordScreen() override;

    bool emailSent() const { return emailSent_; }
    bool isLoading() const { return loading_; }
    const ResendCooldown& cooldown() const { return *cooldown_; }
    FormTextField* emailField() const { return email_; }
    AppButton* sendButton() const { return send_; }
    AppButton* resendButton() const { return resend_; }

    QCoro::Task<void> sendReset();

private:
    void refresh();
    AuthScreenDeps deps_;
    AppForm* form_;
    FormTextField* email_;
    AppButton* send_;
    AppButton* resend_;
    AuthPages* views_;
    QLabel* sentAddress_;
    ResendCooldown* cooldown_;
    bool emailSent_ = false;
    bool loading_ = false;
};

}  // namespace qw
