/*
 * Builds the sign-in page and the password-reset page and runs their requests through the shared
 * AuthController. On the sign-in page signIn() starts the attempt, while onStateChanged() reports
 * its outcome from the controller's state, so the two meet in lastWasError_ and the attempt lock.
 * The reset page instead reads the state itself after its await and keeps one form and one
 * confirmation view, between which refresh() chooses from emailSent_. Both pages check that they
 * still exist after an await, since the user may have left in the meantime.
 */
#include "app/auth/login_screen.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_layout.h"
#include "backend/backend_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/form_text_field.h"
#include "ui/style/auth_metrics.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {

namespace AM = AuthMetrics;

namespace {

FieldValidator requiredValidator() {
    return [](const QString& text) -> std::optional<QString> {
        // Trims before testing, so a field of spaces counts as empty, unlike in the password check
        // below.
        if (text.trimmed().isEmpty()) return translate(QStringLiteral("common.required"));
        return std::nullopt;
    };
}

// A password is sent as typed, so only an empty one is missing (spaces are characters of it).
std::optional<QString> requiredPassword(const QString& text) {
    if (text.isEmpty()) return translate(QStringLiteral("common.required"));
    return std::nullopt;
}

// Makes a value fit for a route's query: everything but letters, digits and - . _ ~ is
// percent-encoded as UTF-8, so "a+b" becomes "a%2Bb" and an "&" cannot start a new parameter. The
// result is pure ASCII, which is why fromLatin1 loses nothing.
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

}  // namespace

// ---- LoginScreen ----

LoginScreen::LoginScreen(AuthScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(deps.resolved()), lock_(deps_.now) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AM::formGap);
    col->addWidget(authTitle(translate(QStringLiteral("auth.welcome_back")), content));
    col->addWidget(authSubtitle(translate(QStringLiteral("auth.sign_in_to_continue")), content));
    col->addSpacing(AM::titleToForm);

    form_ = new AppForm(this);
    FormTextFieldOptions e;
    e.label = translate(QStringLiteral("auth.email"));
    e.autofocus = true;
    e.prefixIcon = QStringLiteral("email");
    e.keyboard = FieldKeyboard::email;
    e.validator = requiredValidator();
    email_ = new FormTextField(e, content);
    FormTextFieldOptions p;
    p.label = translate(QStringLiteral("common.password"));
    p.prefixIcon = QStringLiteral("lock");
    p.obscure = true;
    p.validator = requiredPassword;
    p.onSubmitted = [this](const QString&) { signIn(); };
    password_ = new FormTextField(p, content);
    // Enter in the e-mail field moves on to the password; Enter there submits through onSubmitted,
    // the same signIn() as the button.
    QObject::connect(email_->input(), &QLineEdit::returnPressed, password_->input(),
                     [this] { password_->input()->setFocus(); });
    email_->input()->setObjectName(QStringLiteral("loginEmail"));
    password_->input()->setObjectName(QStringLiteral("loginPassword"));
    form_->add(email_);
    form_->add(password_);
    col->addWidget(email_);
    col->addWidget(password_);

    auto* forgotRow = new QHBoxLayout;
    forgotRow->addStretch(1);
    QPushButton* forgot = authTextButton(
        translate(QStringLiteral("auth.forgot_password")),
        [this] { deps_.nav.pushTo(QStringLiteral("/forgot-password")); }, content);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgotRow->addWidget(forgot);
    col->addLayout(forgotRow);
    col->addSpacing(AM::formToButton);

    button_ = new AppButton(
        translate(QStringLiteral("auth.sign_in")), [this] { signIn(); }, ButtonVariant::primary, ButtonSize::medium,
        content);
    button_->setObjectName(QStringLiteral("signInButton"));
    button_->setFullWidth(true);
    addFormButton(col, button_);
    col->addSpacing(AM::buttonToFooter);

    auto* signUpRow = new QHBoxLayout;
    signUpRow->setSpacing(AM::linkRowGap);
    signUpRow->addStretch(1);
    auto* noAccount = new QLabel(translate(QStringLiteral("auth.dont_have_account")), content);
    noAccount->setProperty("authRole", QStringLiteral("subtitle"));
    signUpRow->addWidget(noAccount);
    QPushButton* signUp = authTextButton(
        translate(QStringLiteral("auth.sign_up")), [this] { deps_.nav.goTo(QStringLiteral("/signup")); }, content);
    signUp->setObjectName(QStringLiteral("goSignUp"));
    signUpRow->addWidget(signUp);
    signUpRow->addStretch(1);
    col->addLayout(signUpRow);

    AuthLayoutOptions o;
    o.fillHeight = true;
    o.animatedLogo = true;
    layout_ = new AuthLayout(content, o, deps_.nav, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);

    connect(deps_.controller, &AuthController::stateChanged, this, &LoginScreen::onStateChanged);
    // stateChanged tells only of later changes, so a request already running when the page opens
    // has to be read here.
    button_->setLoading(deps_.controller->state().isLoading());
}

LoginScreen::~LoginScreen() = default;

// Acts only on the step into an error. Going from error to error again is silent, while error,
// loading, error reports twice; signIn() also clears lastWasError_ so that a second failure counts
// as new.
void LoginScreen::onStateChanged() {
    const AuthState& s = deps_.controller->state();
    button_->setLoading(s.isLoading());
    const bool isError = s.isError();
    const bool becameError = isError && !lastWasError_;
    lastWasError_ = isError;
    if (!becameError) return;
    // An unconfirmed address is not shown as a refusal: it leads to the verification page and
    // skips both the toast and refusalReported().
    if (s.errorKey != QLatin1String("auth.email_not_confirmed")) {
        showErrorToast(this, translate(s.errorKey));
        lock_.refusalReported();
        return;
    }
    QString route = QStringLiteral("/email-verification?email=") + encoded(email_->text().trimmed());
    // The id is added only when a session with a non-empty one exists; otherwise the route carries
    // the e-mail alone.
    if (deps_.client && deps_.client->currentSession() && !deps_.client->currentSession()->user.id.isEmpty())
        route += QStringLiteral("&userId=") + encoded(deps_.client->currentSession()->user.id);
    deps_.nav.goTo(route);
}

QCoro::Task<void> LoginScreen::signIn() {
    // An invalid form, a missing connection or an active lock ends the call before countAttempt(),
    // so none of them uses up an attempt.
    if (!form_->validate()) co_return;
    if (!deps_.isOnline()) {
        showErrorToast(this, translate(QStringLiteral("auth.offline")));
        co_return;
    }
    if (lock_.isLocked()) {
        showErrorToast(this, translate(QStringLiteral("auth.too_many_requests")));
        debugLog(QStringLiteral("[LoginScreen] Client-side rate limit: ") + QString::number(lock_.secondsLeft()) +
                 QStringLiteral(" seconds remaining"));
        co_return;
    }
    const LifeGuard alive(this);
    // Counted before the await, so the attempt stands whether the request succeeds, fails or
    // throws. On a normal return attemptFinished() then learns whether the controller has a user.
    lock_.countAttempt();
    try {
        lastWasError_ = false;
        {
            auto task_ = deps_.controller->signIn(email_->text().trimmed(), password_->text());
            co_await std::move(task_);
        }
        if (!alive) co_return;
        lock_.attemptFinished(deps_.controller->state().hasUser());
    } catch (...) {
        debugLog(QStringLiteral("[LoginScreen] Login caught synchronous error: ") +
                 exceptionText(std::current_exception()));
        debugLog(QStringLiteral("[LoginScreen] Stack trace: LoginScreen::signIn"));
        if (alive) showErrorToast(this, translate(QStringLiteral("errors.unknown_error")));
    }
}

// ---- ForgotPasswordScreen ----

ForgotPasswordScreen::ForgotPasswordScreen(AuthScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(deps.resolved()) {
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    cooldown_ = new ResendCooldown(deps_.timers, this);
    // Created without a parent and handed to AuthLayout below. The order of the addPage() calls
    // matters: the form is page 0 and the confirmation page 1, the numbers refresh() uses.
    views_ = new AuthPages;

    // Form view.
    auto* formView = new QWidget(views_);
    auto* col = new QVBoxLayout(formView);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AM::formGap);
    col->addWidget(authTitle(translate(QStringLiteral("auth.forgot_password")), formView));
    col->addWidget(authSubtitle(translate(QStringLiteral("auth.reset_instructions")), formView));
    col->addSpacing(AM::titleToForm);
    form_ = new AppForm(this);
    FormTextFieldOptions e;
    e.label = translate(QStringLiteral("auth.email"));
    e.autofocus = true;
    e.prefixIcon = QStringLiteral("email");
    e.keyboard = FieldKeyboard::email;
    e.validator = [](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return translate(QStringLiteral("common.required"));
        // A light test only: "name" is refused, while any text with an "@" goes on to the
        // controller.
        if (!text.contains(QLatin1Char('@'))) return translate(QStringLiteral("auth.invalid_email"));
        return std::nullopt;
    };
    e.onSubmitted = [this](const QString&) { sendReset(); };
    email_ = new FormTextField(e, formView);
    form_->add(email_);
    col->addWidget(email_);
    col->addSpacing(AM::formToButton);
    send_ = new AppButton(
        translate(QStringLiteral("auth.send_reset_link")), [this] { sendReset(); }, ButtonVariant::primary,
        ButtonSize::medium, formView);
    send_->setIcon(QStringLiteral("send"));
    send_->setFullWidth(true);
    addFormButton(col, send_);
    views_->addPage(formView);

    // Sent view.
    auto* sentView = new QWidget(views_);
    auto* sc = new QVBoxLayout(sentView);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(AM::messageGap);
    sc->addWidget(authBadge(QStringLiteral("mark_email_read"), sentView), 0, Qt::AlignHCenter);
    sc->addWidget(authTitle(translate(QStringLiteral("auth.check_email")), sentView));
    sc->addWidget(authSubtitle(translate(QStringLiteral("auth.reset_email_message")), sentView));
    QWidget* framed = authFramedText(QString(), sentView);
    // Found by object name, so authFramedText() has to keep calling its label "framedText";
    // sendReset() writes the address into it.
    sentAddress_ = framed->findChild<QLabel*>(QStringLiteral("framedText"));
    sc->addWidget(framed);
    sc->addSpacing(AM::formToButton);
    // Starts without label or handler; the refresh() at the end of the constructor sets them.
    resend_ = new AppButton(QString(), {}, ButtonVariant::primary, ButtonSize::medium, sentView);
    resend_->setIcon(QStringLiteral("refresh"));
    resend_->setFullWidth(true);
    addFormButton(sc, resend_);
    QPushButton* back = authTextButton(
        translate(QStringLiteral("auth.back_to_login")), [this] { deps_.nav.goTo(QStringLiteral("/login")); },
        sentView);
    back->setObjectName(QStringLiteral("backToLogin"));
    sc->addWidget(back, 0, Qt::AlignHCenter);
    views_->addPage(sentView);

    AuthLayoutOptions o;
    o.showBackButton = true;
    o.fillHeight = true;
    auto* layout = new AuthLayout(views_, o, deps_.nav, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);
    connect(cooldown_, &ResendCooldown::changed, this, &ForgotPasswordScreen::refresh);
    refresh();
}

// The cooldown is a child and is deleted only after this body, so it is stopped here while the
// screen is still whole.
ForgotPasswordScreen::~ForgotPasswordScreen() { cooldown_->stop(); }

// Brings both pages in line with emailSent_, loading_ and the cooldown. While the cooldown runs
// the resend button has no handler, and it shows loading only once a mail has been sent, so a
// first request spins just the send button.
void ForgotPasswordScreen::refresh() {
    views_->setCurrentIndex(emailSent_ ? 1 : 0);
    send_->setLoading(loading_);
    if (cooldown_->canResend()) {
        resend_->setLabel(translate(QStringLiteral("auth.resend_email")));
        resend_->setOnPressed([this] { sendReset(); });
    } else {
        resend_->setLabel(
            translateArgs(QStringLiteral("auth.resend_in_seconds"), {QString::number(cooldown_->secondsLeft())}));
        resend_->setOnPressed({});
    }
    resend_->setLoading(loading_ && emailSent_);
}

QCoro::Task<void> ForgotPasswordScreen::sendReset() {
    // After the first success the form is hidden and is not validated again; a resend takes the
    // address still held in the hidden field.
    if (!emailSent_ && !form_->validate()) co_return;
    const QString email = email_->text().trimmed();
    if (email.isEmpty()) co_return;
    const LifeGuard alive(this);
    loading_ = true;
    refresh();
    debugLog(QStringLiteral("[ForgotPasswordScreen] Attempting to send reset email to: ") + email);
    try {
        {
            auto task_ = deps_.controller->resetPassword(email);
            co_await std::move(task_);
        }
        if (!alive) co_return;
        // A refused reset is read from the controller's state, not only from an exception. On an
        // error emailSent_ keeps its value: a failed first request stays on the form, a failed
        // resend on the confirmation page.
        const AuthState& s = deps_.controller->state();
        if (s.isError()) {
            showErrorToast(this, translate(s.errorKey));
        } else {
            emailSent_ = true;
            sentAddress_->setText(email);
            showSuccessToast(this, translate(QStringLiteral("auth.password_reset_sent")));
            cooldown_->start();
        }
    } catch (...) {
        debugLog(QStringLiteral("[ForgotPasswordScreen] Reset Password caught error: ") +
                 exceptionText(std::current_exception()));
        debugLog(QStringLiteral("[ForgotPasswordScreen] Stack trace: ForgotPasswordScreen::sendReset"));
        if (alive) showErrorToast(this, translate(QStringLiteral("errors.unknown_error")));
    }
    if (!alive) co_return;
    // Reached after success, a reported error and an exception alike, so the loading state is
    // cleared on each of these ways out.
    loading_ = false;
    refresh();
}

}  // namespace qw
