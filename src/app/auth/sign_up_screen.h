#pragma once
// "/signup": creates an account with full name, e-mail, an optional phone and a password.
#include "app/auth/auth_screen_deps.h"

#include <QWidget>

namespace qw {

class AppButton;
class AppForm;
class FormTextField;
class PhoneNumberField;

// Valid e-mail shape for the sign-up form.
bool looksLikeEmail(const QString& text);
// The sign-up form's check of an optional phone; none when it passes.
std::optional<QString> signUpPhoneError(const QString& text);

class SignUpScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignUpScreen(AuthScreenDeps deps = {}, QWidget* parent = nullptr);
    ~SignUpScreen() override;

    FormTextField* fullNameField() const { return fullName_; }
    FormTextField* emailField() const { return email_; }
    PhoneNumberField* phoneField() const { return phone_; }
    FormTextField* passwordField() const { return password_; }
    FormTextField* confirmField() const { return confirm_; }
    AppButton* signUpButton() const { return button_; }

    QCoro::Task<void> signUp();

private:
    void onStateChanged();
    AuthScreenDeps deps_;
    AppForm* form_;
    FormTextField* fullName_;
    FormTextField* email_;
    PhoneNumberField* phone_;
    FormTextField* password_;
    FormTextField* confirm_;
    AppButton* button_;
    QString fullPhone_;
    bool awaitingResult_ = false;
};

}  // namespace qw
