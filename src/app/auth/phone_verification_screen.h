#pragma once
// "/phone-verification": confirms the account's phone with a six-digit code;
// three wrong codes sign the user out. ChangePhoneDialog replaces the number once.
#include "app/auth/auth_screen_deps.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace qw {

class AppButton;
class AuthPages;
class FormTextField;
class PhoneNumberField;
class Timer;

// Whether the confirm button of the change dialog may be pressed.
bool changePhoneConfirmEnabled(const QString& newNumber, const QString& currentNumber);
// A trimmed code of exactly six ASCII digits.
bool isSixDigitCode(const QString& code);

// The ISO country of a number written with or without its "+"; none when no country fits.
std::optional<QString> phoneCountryIsoOf(const QString& phone);

// What the default-country follow-up reads and writes; every entry defaults to the
// signed-in user's phone and the settings service.
struct PhoneCountryFollowDeps {
    std::function<std::optional<QString>()> newCountry;
    std::function<QString()> currentDefault;
    std::function<QCoro::Task<bool>(QString isoCode)> storeDefault;
};
// After a replaced number: a default phone country that was the old number's moves to the
// new number's country; one the user chose otherwise stays.
QCoro::Task<void> followPhoneCountryAfterChange(QString previousPhone, PhoneCountryFollowDeps deps = {});

class ChangePhoneDialog : public QWidget {
    Q_OBJECT
public:
    ChangePhoneDialog(QString currentPhone, QString supportEmail, std::function<void(std::optional<QString>)> onClose,
                      QWidget* parent = nullptr);
    PhoneNumberField* phoneField() const { return field_; }
    AppButton* confirmButton() const { return confirm_; }
    // Opens the dialog as a sheet that only its buttons close.
    static QCoro::Task<std::optional<QString>> open(QWidget* context, QString currentPhone, QString supportEmail);

private:
    void refresh();
    QString current_;
    QString number_;
    PhoneNumberField* field_;
    AppButton* confirm_;
    std::function<void(std::optional<QString>)> onClose_;
};

class PhoneVerificationScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWrongCodes = 3;
    PhoneVerificationScreen(std::optional<QString> phoneParam, AuthScreenDeps deps = {}, QWidget* parent = nullptr);
    ~PhoneVerificationScreen() override;

    QString phone() const { return phone_; }
    bool codeSent() const { return codeSent_; }
    bool phoneChangedOnce() const { return phoneChangedOnce_; }
    int failedCodeAttempts() const { return failedCodeAttempts_; }
    int resendCountdown() const { return resendCountdown_; }
    bool signOutScheduled() const;
    FormTextField* codeField() const { return code_; }
    AppButton* verifyButton() const { return verify_; }
    AppButton* sendButton() const { return send_; }

    QCoro::Task<void> sendCode();
    QCoro::Task<void> resendCode();
    QCoro::Task<void> verify();
    QCoro::Task<void> changePhone();
    // Test hook: the dialog's answer instead of opening it.
    void setChangePhonePicker(std::function<QCoro::Task<std::optional<QString>>(QString current)> picker) {
        picker_ = std::move(picker);
    }

private:
    void refresh();
    void startCooldown();
    void tick();
    // Signs out, then goes to "/login" while the screen is still shown.
    void signOutToLogin();
    AuthScreenDeps deps_;
    QString phone_;
    bool codeSent_ = false;
    bool phoneChangedOnce_ = false;
    std::optional<QString> previousPhone_;
    int failedCodeAttempts_ = 0;
    int resendCountdown_ = 0;
    std::unique_ptr<Timer> cooldown_;
    std::unique_ptr<Timer> signOutTimer_;
    std::function<QCoro::Task<std::optional<QString>>(QString)> picker_;
    QLabel* subtitle_;
    QLabel* number_;
    AuthPages* steps_;
    AppButton* send_;
    FormTextField* code_;
    QLabel* countdownText_;
    QPushButton* resend_;
    AppButton* verify_;
    QPushButton* change_;
    QPushButton* other_;
};

}  // namespace qw
