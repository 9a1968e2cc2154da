/*
 * Confirms an account's phone number with a six-digit code, and lets the user replace the number
 * once. PhoneVerificationScreen keeps its state in plain members; sendCode(), resendCode(),
 * verify() and changePhone() alter them after the controller's answer, and refresh() draws the
 * page from them. ChangePhoneDialog asks for the new number in a sheet and hands it back through
 * open(). After too many wrong codes a short timer signs the user out.
 * followPhoneCountryAfterChange() separately decides whether the default phone country moves along
 * with a new number.
 */
#include "app/auth/phone_verification_screen.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_errors.h"
#include "app/auth/auth_layout.h"
#include "backend/backend_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "settings/phone_countries.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/style/auth_metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qw {

namespace AM = AuthMetrics;

// Needs at least ten digits and a text that differs from the current number: nine digits are
// refused, ten new ones accepted. It only opens the confirm button; changePhone() compares again.
bool changePhoneConfirmEnabled(const QString& newNumber, const QString& currentNumber) {
    return phoneDigitCount(newNumber) >= 10 && newNumber != currentNumber;
}

bool isSixDigitCode(const QString& code) {
    // Spaces around a pasted code are dropped, but inner ones count: " 123456 " passes, while "123
    // 456" has seven characters and fails.
    const QString c = code.trimmed();
    if (c.size() != 6) return false;
    for (QChar ch : c)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
    return true;
}

std::optional<QString> phoneCountryIsoOf(const QString& phone) {
    QString text = phone.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // A number given without its plus sign is read as international: "90..." becomes "+90..."
    // before it is split.
    if (!text.startsWith(QLatin1Char('+'))) text.prepend(QLatin1Char('+'));
    const auto parsed = splitPhoneNumber(text);
    if (!parsed || !parsed->country) return std::nullopt;
    return parsed->country->isoCode;
}

// Moves the default phone country to the new number's country, but only if the default still
// matched the old number. With default TR, old TR and new DE it becomes DE; with default US it
// stays US; if it is already DE nothing is stored. Both parameters are taken by value, so the
// coroutine keeps its own copies while it waits for the store. An exception ends in the log and
// does not reach the caller.
QCoro::Task<void> followPhoneCountryAfterChange(QString previousPhone, PhoneCountryFollowDeps deps) {
    if (!deps.newCountry) deps.newCountry = [] { return phoneCountryFromAuthUser(); };
    if (!deps.currentDefault)
        deps.currentDefault = [] { return SettingsService::instance().defaultPhoneCountryCode(); };
    if (!deps.storeDefault)
        deps.storeDefault = [](QString iso) { return SettingsService::instance().setDefaultPhoneCountryCode(iso); };
    try {
        const std::optional<QString> next = deps.newCountry();
        if (!next) co_return;
        const QString current = deps.currentDefault();
        if (current == *next) co_return;
        const std::optional<QString> old = phoneCountryIsoOf(previousPhone);
        if (old && *old == current) {
            // The default was the old number's country, not a choice of the user's: it follows.
            // The store logs its own failure.
            auto store = deps.storeDefault(*next);
            co_await std::move(store);
            debugLog(QString::fromUtf8("[Settings] varsayılan telefon ülkesi ") + current + QString::fromUtf8(" → ") +
                     *next);
            co_return;
        }
        debugLog(QString::fromUtf8("[Settings] varsayılan telefon ülkesi korundu (current=") + current +
                 QStringLiteral(", old=") + old.value_or(QString()) + QString::fromUtf8(") — kullanıcı seçimi"));
    } catch (...) {
        debugLog(QString::fromUtf8("[Settings] Varsayılan telefon ülkesi senkronu başarısız: ") +
                 exceptionText(std::current_exception()));
    }
}

namespace {

// Paints its frame and icon itself, without child widgets for them, so the layout put on it has to
// leave room at the side for the icon.
class WarningBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(AppColors::warning(), 0.4), 1));
        p.setBrush(withAlpha(AppColors::warning(), 0.12));
        // The one-pixel pen is centred on the path; moving the rectangle in by half a pixel keeps
        // the stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AM::framedRadius, AM::framedRadius);
        AppIcons::paint(p, QRectF(AM::warningIconInset, AM::warningIconInset, IconSize::lg, IconSize::lg),
                        QStringLiteral("warning"), AppColors::warning());
    }
};

QLabel* wrapped(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Plain text, so that characters such as "<" in a translation or an inserted e-mail show as
    // they are and are not read as markup.
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, style);
    return l;
}

}  // namespace

// ---- ChangePhoneDialog ----

ChangePhoneDialog::ChangePhoneDialog(QString currentPhone, QString supportEmail,
                                     std::function<void(std::optional<QString>)> onClose, QWidget* parent)
    : QWidget(parent), current_(std::move(currentPhone)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("changePhoneDialog"));
    setMaximumWidth(Layout::messageColumnWidth);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, Spacing::sm, Layout::sheetSidePadding, Spacing::lg);
    col->setSpacing(Spacing::mdPlus);
    QLabel* title = wrapped(translate(QStringLiteral("auth.change_phone_title")),
                            AppTextStyles::titleLarge().withColor(AppColors::textPrimary()), this);
    col->addWidget(title);
    auto* warn = new WarningBox(this);
    auto* wl = new QHBoxLayout(warn);
    wl->setContentsMargins(AM::warningTextLead, AM::framedPadV, AM::warningIconInset, AM::framedPadV);
    QLabel* warning = wrapped(translate(QStringLiteral("auth.change_phone_warning")),
                              AppTextStyles::bodySmall().withColor(AppColors::textPrimary()), warn);
    wl->addWidget(warning);
    col->addWidget(warn);
    PhoneNumberFieldOptions o;
    o.label = translate(QStringLiteral("auth.phone"));
    o.isRequired = true;
    o.showErrorText = true;
    o.onChanged = [this](const QString& t) {
        number_ = t;  // returned as the field gives it
        refresh();
    };
    field_ = new PhoneNumberField(o, this);
    col->addWidget(field_);
    auto* note = new QHBoxLayout;
    note->setSpacing(Spacing::sm);
    auto* info = new QLabel(this);
    info->setPixmap(
        AppIcons::pixmap(QStringLiteral("info"), IconSize::sm, AppColors::textSecondary(), devicePixelRatioF()));
    note->addWidget(info, 0, Qt::AlignTop);
    QLabel* fallback =
        wrapped(translate(QStringLiteral("auth.change_phone_fallback_note"), {{QStringLiteral("email"), supportEmail}}),
                AppTextStyles::bodySmall().withColor(AppColors::textSecondary()), this);
    fallback->setMaximumHeight(int(AppTextStyles::bodySmall().lineHeightPx() * 2 + Layout::clampedTextSlack));
    note->addWidget(fallback, 1);
    col->addLayout(note);
    DialogActionOptions actions;
    actions.secondaryLabel = translate(QStringLiteral("common.cancel"));
    actions.onSecondary = [this] {
        if (onClose_) onClose_(std::nullopt);
    };
    const QString confirmLabel = translate(QStringLiteral("auth.change_phone_confirm"));
    QWidget* row = dialogActionButtons(confirmLabel, {}, actions, this);
    confirm_ = nullptr;
    // dialogActionButtons() returns the row, not the button, so the confirm button is found by its
    // label. This needs confirm and cancel to have different texts; without a match confirm_ stays
    // null and refresh() does nothing.
    for (AppButton* b : row->findChildren<AppButton*>())
        if (b->label() == confirmLabel) confirm_ = b;
    col->addWidget(row);
    // The sheet follows a theme switch while it is open.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [=, this] {
        // Colours are fixed into a label's style or pixmap when it is set, so each has to be set
        // again for the new theme. WarningBox needs no entry, as it looks its colours up while
        // painting.
        applyTextStyle(title, AppTextStyles::titleLarge().withColor(AppColors::textPrimary()));
        applyTextStyle(warning, AppTextStyles::bodySmall().withColor(AppColors::textPrimary()));
        applyTextStyle(fallback, AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
        info->setPixmap(AppIcons::pixmap(QStringLiteral("info"), 16, AppColors::textSecondary(), devicePixelRatioF()));
    });
    refresh();
}

void ChangePhoneDialog::refresh() {
    if (!confirm_) return;
    // The handler is replaced on every edit, and an empty one takes confirming away while the
    // number doesn't qualify. number_ is read at the press, so the newest text is returned.
    if (changePhoneConfirmEnabled(number_, current_))
        confirm_->setOnPressed([this] {
            if (onClose_) onClose_(number_);
        });
    else
        confirm_->setOnPressed({});
}

QCoro::Task<std::optional<QString>> ChangePhoneDialog::open(QWidget* context, QString currentPhone,
                                                            QString supportEmail) {
    SheetOptions o;
    // The sheet is set not to be dismissed or dragged away, which leaves its two buttons as the
    // ways to answer.
    o.isDismissible = false;
    o.enableDrag = false;
    auto sheet = showAppBottomSheet(
        [currentPhone, supportEmail](BottomSheet& sheet) -> QWidget* {
            QPointer<BottomSheet> s(&sheet);
            return new ChangePhoneDialog(currentPhone, supportEmail, [s](std::optional<QString> result) {
                if (!s) return;
                if (result)
                    s->close(*result);
                else
                    s->closeWithoutValue();
            });
        },
        context, o);
    const std::optional<QVariant> v = co_await std::move(sheet);
    // Cancel closes without a value, and that or a value that is no string comes back as nullopt.
    if (!v || !v->canConvert<QString>()) co_return std::nullopt;
    co_return v->toString();
}

// ---- PhoneVerificationScreen ----

PhoneVerificationScreen::PhoneVerificationScreen(std::optional<QString> phoneParam, AuthScreenDeps deps,
                                                 QWidget* parent)
    : QWidget(parent), deps_(deps.resolved()) {
    setObjectName(QStringLiteral("phoneVerificationScreen"));
    // The number passed in wins over the one in the user's metadata, and both are trimmed. If
    // neither exists phone_ stays empty: refresh() then shows "-" and gives the send button no
    // handler.
    if (phoneParam && !phoneParam->trimmed().isEmpty()) phone_ = phoneParam->trimmed();
    Json meta = Json::object();
    if (deps_.client && deps_.client->currentSession()) meta = deps_.client->currentSession()->user.userMetadata;
    if (phone_.isEmpty() && meta.is_object() && meta.contains("phone") && meta["phone"].is_string())
        phone_ = QString::fromStdString(meta["phone"].get<std::string>()).trimmed();
    // Only a JSON true counts as already changed; a missing or differently typed entry leaves the
    // one change open.
    phoneChangedOnce_ = meta.is_object() && meta.contains("phone_changed_once") &&
                        meta["phone_changed_once"].is_boolean() && meta["phone_changed_once"].get<bool>();

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AM::messageGap);
    col->addWidget(authTitle(translate(QStringLiteral("auth.phone_verification_title")), content));
    subtitle_ = authSubtitle(QString(), content);
    col->addWidget(subtitle_);
    QWidget* numberBox = authFramedText(QString(), content, QStringLiteral("phone"));
    number_ = numberBox->findChild<QLabel*>(QStringLiteral("framedText"));
    QFont f = number_->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    number_->setFont(f);
    // The number is fixed here; only the change button replaces it.
    if (auto* row = qobject_cast<QHBoxLayout*>(numberBox->layout()))
        row->addWidget(new IconView(QStringLiteral("lock"), IconSize::md, Palette::textSecondary, numberBox));
    col->addWidget(numberBox);
    col->addSpacing(AM::messageToButton);

    // Page 0 sends the code and page 1 takes it; refresh() picks by codeSent_, so the order of the
    // addPage() calls must hold.
    steps_ = new AuthPages(content);
    send_ = new AppButton(translate(QStringLiteral("auth.send_otp")), {}, ButtonVariant::primary, ButtonSize::medium,
                          steps_);
    send_->setFullWidth(true);
    auto* sendPage = new QWidget(steps_);
    auto* sp = new QVBoxLayout(sendPage);
    sp->setContentsMargins(0, 0, 0, 0);
    addFormButton(sp, send_);
    sp->addStretch(1);
    steps_->addPage(sendPage);

    auto* codePage = new QWidget(steps_);
    auto* cp = new QVBoxLayout(codePage);
    cp->setContentsMargins(0, 0, 0, 0);
    cp->setSpacing(AM::formGap);
    FormTextFieldOptions co;
    co.label = translate(QStringLiteral("auth.otp"));
    co.hint = translate(QStringLiteral("auth.otp_placeholder"));
    co.prefixIcon = QStringLiteral("pin");
    co.keyboard = FieldKeyboard::number;
    // Digits, and the spaces a copied code often brings along: the check trims them. No length
    // cap either, so a code one digit too long is refused instead of cut to six.
    co.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9\\s]*")), codePage);
    co.validator = [](const QString& t) -> std::optional<QString> {
        if (!isSixDigitCode(t)) return translate(QStringLiteral("auth.otp_invalid"));
        return std::nullopt;
    };
    // Enter reaches verify() without the button, so verify() checks the code and the attempt limit
    // itself.
    co.onSubmitted = [this](const QString&) { verify(); };
    code_ = new FormTextField(co, codePage);
    cp->addWidget(code_);
    countdownText_ = new QLabel(codePage);
    countdownText_->setAlignment(Qt::AlignHCenter);
    countdownText_->setProperty("authRole", QStringLiteral("small"));
    applyTextStyle(countdownText_, AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
    cp->addWidget(countdownText_);
    resend_ = authTextButton(
        translate(QStringLiteral("auth.resend_otp")), [this] { resendCode(); }, codePage);
    resend_->setObjectName(QStringLiteral("resendOtp"));
    cp->addWidget(resend_, 0, Qt::AlignHCenter);
    verify_ = new AppButton(translate(QStringLiteral("auth.verify_and_continue")), {}, ButtonVariant::primary,
                            ButtonSize::medium, codePage);
    verify_->setFullWidth(true);
    addFormButton(cp, verify_);
    steps_->addPage(codePage);
    col->addWidget(steps_);

    change_ = authTextButton(
        translate(QStringLiteral("auth.change_phone")), [this] { changePhone(); }, content);
    change_->setObjectName(QStringLiteral("changePhone"));
    col->addWidget(change_, 0, Qt::AlignHCenter);
    other_ = authTextButton(
        translate(QStringLiteral("auth.use_different_account")), [this] { signOutToLogin(); }, content);
    other_->setObjectName(QStringLiteral("useDifferentAccount"));
    col->addWidget(other_, 0, Qt::AlignHCenter);

    AuthLayoutOptions o;
    o.showBackButton = true;
    AuthController* controller = deps_.controller;
    // Going back signs the user out. The lambda holds the controller and not the screen, so a
    // sign-out that is still running does not depend on the screen.
    o.onBack = [controller]() -> QCoro::Task<void> {
        auto task = controller->signOut();
        co_await std::move(task);
    };
    auto* layout = new AuthLayout(content, o, deps_.nav, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);

    cooldown_ = deps_.timers->create();
    signOutTimer_ = deps_.timers->create();
    connect(deps_.controller, &AuthController::stateChanged, this, &PhoneVerificationScreen::refresh);
    refresh();
}

PhoneVerificationScreen::~PhoneVerificationScreen() {
    // A pending tick holds a plain this, so it must not fire once the screen is going away.
    cooldown_->stop();
    signOutTimer_->stop();
}

bool PhoneVerificationScreen::signOutScheduled() const { return signOutTimer_->isActive(); }

// Draws the page from the members and the controller's loading state. It runs by itself only on
// controller changes, so whoever alters a member shown here has to call it afterwards.
void PhoneVerificationScreen::refresh() {
    const bool loading = deps_.controller->state().isLoading();
    subtitle_->setText(translate(codeSent_ ? QStringLiteral("auth.otp_sent_to_phone")
                                           : QStringLiteral("auth.phone_verification_subtitle")));
    number_->setText(phone_.isEmpty() ? QStringLiteral("-") : maskPhoneNumber(phone_));
    steps_->setCurrentIndex(codeSent_ ? 1 : 0);
    send_->setLoading(loading);
    send_->setOnPressed(phone_.isEmpty() ? std::function<void()>() : [this] { sendCode(); });
    countdownText_->setVisible(resendCountdown_ > 0);
    countdownText_->setText(
        translateArgs(QStringLiteral("auth.resend_in_seconds"), {QString::number(resendCountdown_)}));
    resend_->setVisible(resendCountdown_ <= 0);
    resend_->setEnabled(!loading);
    verify_->setLoading(loading);
    // With the limit reached the verify button loses its handler; resendCode() and changePhone()
    // give it back by resetting the counter.
    verify_->setOnPressed(failedCodeAttempts_ < kMaxWrongCodes ? std::function<void()>([this] { verify(); })
                                                               : std::function<void()>());
    change_->setVisible(!phoneChangedOnce_);
    change_->setEnabled(!loading);
    other_->setEnabled(!loading);
}

void PhoneVerificationScreen::signOutToLogin() {
    QPointer<PhoneVerificationScreen> self(this);
    AuthNav nav = deps_.nav;
    // The lambda captures nothing and gets all it needs as parameters. A coroutine keeps its
    // parameters in its frame, whereas captures would live in the closure, which is gone when
    // signOutToLogin() returns while the sign-out may still run.
    auto leave = [](AuthController* controller, QPointer<PhoneVerificationScreen> self,
                    AuthNav nav) -> QCoro::Task<void> {
        {
            auto task_ = controller->signOut();
            co_await std::move(task_);
        }
        // Skipped when the screen is already gone, so a late sign-out does not pull the user from
        // another page.
        if (self) nav.goTo(QStringLiteral("/login"));
    };
    // A failed sign-out is logged; the screen stays where it is.
    detach(leave(deps_.controller, self, nav), nullptr, QStringLiteral("PhoneVerificationScreen"));
}

void PhoneVerificationScreen::startCooldown() {
    // Stopping first means that no older tick stays pending beside the new one, for instance after
    // a resend.
    cooldown_->stop();
    cooldown_->start(std::chrono::seconds(1), [this] { tick(); });
}

// Counts one second and arms the next tick. From 1 the count falls to 0 and refresh() shows the
// resend link; one more tick finds 0 and returns without arming another.
void PhoneVerificationScreen::tick() {
    if (resendCountdown_ < 1) return;
    --resendCountdown_;
    refresh();
    startCooldown();
}

QCoro::Task<void> PhoneVerificationScreen::sendCode() {
    if (phone_.isEmpty()) {
        showErrorToast(this, translate(QStringLiteral("auth.phone_not_found")));
        co_return;
    }
    if (!deps_.isOnline()) {
        showErrorToast(this, translate(QStringLiteral("auth.offline")));
        co_return;
    }
    const LifeGuard alive(this);
    try {
        {
            auto task_ = deps_.controller->updateUserPhone(phone_);
            co_await std::move(task_);
        }
        if (!alive) co_return;
        // Refusals can arrive in the controller's state as well as by exception, so both are
        // handled. The page moves on to the code field only after this check.
        const AuthState& s = deps_.controller->state();
        if (s.isError()) {
            debugLog(QStringLiteral("[PhoneVerificationScreen] Send OTP state returned error: ") + s.errorKey);
            showErrorToast(this, translate(s.errorKey));
            co_return;
        }
        codeSent_ = true;
        resendCountdown_ = 60;
        refresh();
        showSuccessToast(this, translate(QStringLiteral("auth.otp_sent")));
        startCooldown();
    } catch (...) {
        debugLog(QStringLiteral("[PhoneVerificationScreen] Send OTP caught synchronous error: ") +
                 exceptionText(std::current_exception()));
        debugLog(QStringLiteral("[PhoneVerificationScreen] Stack trace: PhoneVerificationScreen::sendCode"));
        if (alive) showErrorToast(this, translate(QStringLiteral("errors.unknown_error")));
    }
}

QCoro::Task<void> PhoneVerificationScreen::resendCode() {
    if (phone_.isEmpty()) co_return;
    const LifeGuard alive(this);
    {
        auto task_ = deps_.controller->updateUserPhone(phone_);
        co_await std::move(task_);
    }
    if (!alive) co_return;
    const AuthState& s = deps_.controller->state();
    if (s.isError()) {
        showErrorToast(this, translate(s.errorKey));
        co_return;
    }
    resendCountdown_ = 60;
    // A new code brings a full set of attempts, and doing this before refresh() lets it restore
    // the verify handler.
    failedCodeAttempts_ = 0;
    refresh();
    showSuccessToast(this, translate(QStringLiteral("auth.otp_sent")));
    startCooldown();
}

QCoro::Task<void> PhoneVerificationScreen::verify() {
    const QString code = code_->text().trimmed();
    // A badly formed code is refused here and costs no attempt.
    if (!isSixDigitCode(code)) {
        showErrorToast(this, translate(QStringLiteral("auth.otp_invalid")));
        co_return;
    }
    if (failedCodeAttempts_ >= kMaxWrongCodes) co_return;
    // A QPointer and not a LifeGuard, because the delayed sign-out below captures it too.
    QPointer<PhoneVerificationScreen> self(this);
    try {
        {
            auto task_ = deps_.controller->verifyPhoneChangeOtp(phone_, code);
            co_await std::move(task_);
        }
        if (!self) co_return;
        const AuthState& s = deps_.controller->state();
        if (!s.isError()) {
            // previousPhone_ is set only by a change made on this screen. The follow-up is
            // detached, so the move to the dashboard does not wait for it to finish.
            if (previousPhone_ && deps_.followPhoneCountry)
                detach(deps_.followPhoneCountry(*previousPhone_), nullptr, QStringLiteral("[PhoneVerificationScreen]"));
            showSuccessToast(this, translate(QStringLiteral("auth.success_login")));
            deps_.nav.goTo(QStringLiteral("/dashboard"));
            co_return;
        }
        debugLog(QStringLiteral("[PhoneVerificationScreen] Verify OTP state returned error: ") + s.errorKey);
        // An exception skips this line, so only answers reported through the state count. Below
        // the limit the user may try again; the failure that reaches kMaxWrongCodes blocks the
        // button and schedules the sign-out.
        ++failedCodeAttempts_;
        if (failedCodeAttempts_ < kMaxWrongCodes) {
            showErrorToast(this, translate(s.errorKey));
            co_return;
        }
        refresh();
        showErrorToast(this, translate(QStringLiteral("auth.otp_max_attempts")));
        signOutTimer_->start(std::chrono::seconds(2), [self] {
            if (self) self->signOutToLogin();
        });
    } catch (...) {
        debugLog(QStringLiteral("[PhoneVerificationScreen] Verify OTP caught synchronous error: ") +
                 exceptionText(std::current_exception()));
        debugLog(QStringLiteral("[PhoneVerificationScreen] Stack trace: PhoneVerificationScreen::verify"));
        if (self) showErrorToast(this, translate(QStringLiteral("errors.unknown_error")));
    }
}

QCoro::Task<void> PhoneVerificationScreen::changePhone() {
    if (phoneChangedOnce_) co_return;
    if (!deps_.isOnline()) {
        showErrorToast(this, translate(QStringLiteral("auth.offline")));
        co_return;
    }
    const LifeGuard alive(this);
    // picker_, when set, takes the place of the dialog. The dialog bars the current number itself,
    // but another picker may not, hence the comparison below.
    auto pick = picker_ ? picker_(phone_) : ChangePhoneDialog::open(this, phone_, deps_.supportEmail);
    const std::optional<QString> chosen = co_await std::move(pick);
    if (!alive || !chosen) co_return;
    if (*chosen == phone_) {
        showErrorToast(this, translate(QStringLiteral("auth.change_phone_same")));
        co_return;
    }
    {
        auto task_ = deps_.controller->updateUserPhone(*chosen, true);
        co_await std::move(task_);
    }
    if (!alive) co_return;
    const AuthState& s = deps_.controller->state();
    if (s.isError()) {
        showErrorToast(this, translate(s.errorKey));
        co_return;
    }
    // Reached only after success, so a refused change leaves number and page untouched. The old
    // number is saved before phone_ is overwritten, as verify() passes it to followPhoneCountry.
    // Setting codeSent_ goes straight to the code page, also from the send page.
    previousPhone_ = phone_;
    phone_ = *chosen;
    phoneChangedOnce_ = true;
    codeSent_ = true;
    failedCodeAttempts_ = 0;
    resendCountdown_ = 60;
    refresh();
    showSuccessToast(this, translate(QStringLiteral("auth.otp_sent")));
    startCooldown();
}

}  // namespace qw
