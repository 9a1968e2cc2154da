/*
 * Builds the sign-up form, checks it and hands the account request to the auth controller, whose
 * state changes then decide where the user goes. Submitting raises a flag that marks the next
 * outcome as belonging to this screen; the state handler takes an error or a user only while that
 * flag is up, then lowers it. A user without a session is sent on to e-mail verification, one with
 * a session to the dashboard. The phone field stands outside the form object, so it is validated
 * separately and its value arrives through a change callback.
 */
#include "app/auth/sign_up_screen.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_errors.h"
#include "app/auth/auth_layout.h"
#include "backend/backend_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/form_text_field.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/style/auth_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {

namespace AM = AuthMetrics;

bool looksLikeEmail(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return re.match(text).hasMatch();
}

std::optional<QString> signUpPhoneError(const QString& text) {
    // A blank phone passes because the field is optional; once something is typed it has to be a
    // full number.
    if (text.trimmed().isEmpty()) return std::nullopt;
    // Both tests must pass: a count of 9 digits is refused before the general phone check is even
    // asked.
    if (phoneDigitCount(text) < 10 || !isValidPhoneNumber(text.trimmed()))
        return translate(QStringLiteral("auth.phone_invalid"));
    return std::nullopt;
}

namespace {

// The eye button that shows or hides a password.
class RevealButton : public QWidget {
public:
    // Takes the address of the screen's field pointer, not the field itself: the button is needed
    // as the field's suffix before that field exists. The pointer is followed only in toggle, so
    // the screen's member has to outlive the button and be assigned before the first press.
    RevealButton(FormTextField** field, QWidget* parent) : QWidget(parent), field_(field) {
        setFixedSize(AM::revealButtonSide, AM::revealButtonSide);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("revealPassword"));
        // Reached by Tab, not taken by a click (a click leaves the focus in the field).
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(translate(QStringLiteral("common.password")));
    }
    bool hidden() const { return hidden_; }
    void toggle() {
        hidden_ = !hidden_;
        // Only the echo mode changes; the text in the input stays as typed.
        if (*field_) (*field_)->input()->setEchoMode(hidden_ ? QLineEdit::Password : QLineEdit::Normal);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The icon is centred in the square button and shows what a press will do: the open eye
        // while the password is hidden, the crossed one while it is visible.
        AppIcons::paint(p,
                        QRectF((AM::revealButtonSide - IconSize::lg) / 2, (AM::revealButtonSide - IconSize::lg) / 2,
                               IconSize::lg, IconSize::lg),
                        hidden_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                        AppColors::textSecondary());
        if (hasFocus()) {
            p.setPen(QPen(Palette::primary(), Layout::focusRingWidth));
            p.setBrush(Qt::NoBrush);
            // Inset by one pixel on each side so that the ring's stroke is less likely to be cut
            // off at the widget's edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::sm, Radius::sm);
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override { toggle(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            toggle();
        else
            QWidget::keyPressEvent(e);
    }
    // Repaints because the focus ring is drawn in paintEvent and depends on hasFocus;
    // focusOutEvent does the same to remove it.
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    FormTextField** field_;
    bool hidden_ = true;
};

QString percentEncoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

}  // namespace

SignUpScreen::SignUpScreen(AuthScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(deps.resolved()) {
    setObjectName(QStringLiteral("signUpScreen"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AM::formGap);
    col->addWidget(authTitle(translate(QStringLiteral("auth.create_account")), content));
    col->addWidget(authSubtitle(translate(QStringLiteral("auth.join_quillworth")), content));
    col->addSpacing(Spacing::lg);
    form_ = new AppForm(this);
    // Text made of spaces alone counts as missing.
    const auto required = [](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty()) return translate(QStringLiteral("common.required"));
        return std::nullopt;
    };

    FormTextFieldOptions n;
    n.label = translate(QStringLiteral("auth.full_name"));
    n.autofocus = true;
    n.prefixIcon = QStringLiteral("person");
    n.capitalisation = FieldCapitalisation::words;
    n.validator = required;
    fullName_ = new FormTextField(n, content);

    FormTextFieldOptions e;
    e.label = translate(QStringLiteral("auth.email"));
    e.prefixIcon = QStringLiteral("email");
    e.keyboard = FieldKeyboard::email;
    e.validator = [](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty()) return translate(QStringLiteral("common.required"));
        // Tested on the trimmed text, which is also what signUp sends, so a stray space at the end
        // is no error.
        if (!looksLikeEmail(t.trimmed())) return translate(QStringLiteral("auth.invalid_email"));
        return std::nullopt;
    };
    email_ = new FormTextField(e, content);

    PhoneNumberFieldOptions ph;
    ph.label = translate(QStringLiteral("auth.phone")) + QStringLiteral(" (") +
               translate(QStringLiteral("common.optional")) + QLatin1Char(')');
    ph.isRequired = false;
    ph.showErrorText = true;
    ph.validator = [](const QString& t) { return signUpPhoneError(t); };
    // signUp and the verification route read the number from fullPhone_, not from the input, so
    // this callback has to stay connected. Until the first change the string is empty, which means
    // no phone.
    ph.onChanged = [this](const QString& t) { fullPhone_ = t; };
    phone_ = new PhoneNumberField(ph, content);

    FormTextFieldOptions pw;
    pw.label = translate(QStringLiteral("common.password"));
    pw.prefixIcon = QStringLiteral("lock");
    pw.obscure = true;
    // Passes the address of password_, which is assigned only a few lines below.
    pw.suffix = new RevealButton(&password_, content);
    pw.validator = [](const QString& t) -> std::optional<QString> {
        if (t.isEmpty()) return translate(QStringLiteral("common.required"));
        // The password is not trimmed, so spaces count as characters: 5 characters are refused and
        // 6 pass.
        if (t.size() < 6) return translate(QStringLiteral("auth.password_too_short"));
        return std::nullopt;
    };
    password_ = new FormTextField(pw, content);

    FormTextFieldOptions c;
    c.label = translate(QStringLiteral("auth.confirm_password"));
    c.prefixIcon = QStringLiteral("lock");
    c.obscure = true;
    c.suffix = new RevealButton(&confirm_, content);
    c.validator = [this](const QString& t) -> std::optional<QString> {
        if (t.isEmpty()) return translate(QStringLiteral("common.required"));
        // Reads the password when the validator runs, so a later change to the first field is
        // still compared with the current text.
        if (t != password_->text()) return translate(QStringLiteral("auth.passwords_not_match"));
        return std::nullopt;
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited. The sign-up button relies on the same.
    c.onSubmitted = [this](const QString&) { signUp(); };
    confirm_ = new FormTextField(c, content);

    fullName_->input()->setObjectName(QStringLiteral("signUpFullName"));
    email_->input()->setObjectName(QStringLiteral("signUpEmail"));
    phone_->input()->setObjectName(QStringLiteral("signUpPhone"));
    password_->input()->setObjectName(QStringLiteral("signUpPassword"));
    confirm_->input()->setObjectName(QStringLiteral("signUpConfirm"));
    // The phone sits between the e-mail and the password; Enter moves on through all of them.
    const QList<QLineEdit*> inputs{fullName_->input(), email_->input(), phone_->input(), password_->input(),
                                   confirm_->input()};
    for (FormTextField* f : {fullName_, email_}) {
        // Only fields added here are covered by form_->validate(). The phone is a different type
        // and is placed between the two loops to keep the visual order.
        form_->add(f);
        col->addWidget(f);
    }
    col->addWidget(phone_);
    for (FormTextField* f : {password_, confirm_}) {
        form_->add(f);
        col->addWidget(f);
    }
    // Five inputs give four links, each to the next one. The last input is left out because its
    // Enter submits the form.
    for (int i = 0; i + 1 < inputs.size(); ++i) {
        QLineEdit* next = inputs[i + 1];
        QObject::connect(inputs[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }

    auto* consent = new QLabel(content);
    consent->setObjectName(QStringLiteral("consentText"));
    consent->setWordWrap(true);
    consent->setTextFormat(Qt::RichText);
    consent->setProperty("authRole", QStringLiteral("small"));
    // Tab reaches each link; Enter opens the focused one.
    consent->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    consent->setFocusPolicy(Qt::TabFocus);
    // The placeholders are route, colour and title. The three-argument arg() fills them in a
    // single pass, so a percent sign inside a translated title is not taken for a placeholder.
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:underline;\">%3</a>");
    const QString primary = AppColors::primary().name();
    // Every translated piece is escaped because the label renders rich text; an ampersand or angle
    // bracket in a translation would otherwise be parsed as markup.
    consent->setText(translate(QStringLiteral("auth.by_signing_up_prefix")).toHtmlEscaped() +
                     link.arg(QStringLiteral("/terms-of-service"), primary,
                              translate(QStringLiteral("settings.terms_of_service")).toHtmlEscaped()) +
                     translate(QStringLiteral("auth.by_signing_up_connector")).toHtmlEscaped() +
                     link.arg(QStringLiteral("/privacy-policy"), primary,
                              translate(QStringLiteral("common.privacy_policy")).toHtmlEscaped()) +
                     translate(QStringLiteral("auth.by_signing_up_suffix")).toHtmlEscaped());
    applyTextStyle(consent, AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
    // The hrefs are in-app routes. QLabel does not open links by itself unless told to, so the
    // click arrives here and goes to the navigator.
    connect(consent, &QLabel::linkActivated, this, [this](const QString& href) { deps_.nav.pushTo(href); });
    col->addSpacing(Spacing::xs);
    col->addWidget(consent);
    col->addSpacing(AM::formToButton);

    button_ = new AppButton(
        translate(QStringLiteral("auth.sign_up")), [this] { signUp(); }, ButtonVariant::primary, ButtonSize::medium,
        content);
    button_->setObjectName(QStringLiteral("signUpButton"));
    button_->setFullWidth(true);
    addFormButton(col, button_);
    col->addSpacing(Spacing::sm);
    auto* row = new QHBoxLayout;
    row->setSpacing(AM::linkRowGap);
    row->addStretch(1);
    auto* have = new QLabel(translate(QStringLiteral("auth.have_account")), content);
    have->setProperty("authRole", QStringLiteral("subtitle"));
    row->addWidget(have);
    QPushButton* signIn = authTextButton(
        translate(QStringLiteral("auth.sign_in")), [this] { deps_.nav.goTo(QStringLiteral("/login")); }, content);
    signIn->setObjectName(QStringLiteral("goSignIn"));
    row->addWidget(signIn);
    row->addStretch(1);
    col->addLayout(row);

    AuthLayoutOptions o;
    o.showBackButton = true;
    auto* layout = new AuthLayout(content, o, deps_.nav, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);
    connect(deps_.controller, &AuthController::stateChanged, this, &SignUpScreen::onStateChanged);
    // The signal reports only later changes, so a request already in progress when the screen
    // opens has to be picked up here.
    button_->setLoading(deps_.controller->state().isLoading());
}

SignUpScreen::~SignUpScreen() = default;

QCoro::Task<void> SignUpScreen::signUp() {
    // Both checks run before either result is tested; joining the calls with && would leave the
    // phone unchecked, and its error unshown, whenever another field fails.
    const bool fieldsPass = form_->validate();
    const bool phonePasses = phone_->validateField();
    if (!fieldsPass || !phonePasses) co_return;
    if (!deps_.isOnline()) {
        showErrorToast(this, translate(QStringLiteral("auth.offline")));
        co_return;
    }
    if (password_->text() != confirm_->text()) {
        showErrorToast(this, translate(QStringLiteral("auth.passwords_not_match")));
        co_return;
    }
    const QString name = fullName_->text().trimmed();
    const QString phone = fullPhone_.trimmed();
    // The screen may be destroyed while the request is awaited, so every use of a member after the
    // wait asks this guard first.
    const LifeGuard alive(this);
    try {
        // Raised before the call because the controller may report a state while signUp is still
        // running, and onStateChanged ignores outcomes when the flag is down.
        awaitingResult_ = true;
        // Blank name and phone are sent as absent values, not as empty strings. The password goes
        // exactly as typed.
        auto task = deps_.controller->signUp(
            email_->text().trimmed(), name.isEmpty() ? std::nullopt : std::optional<QString>(name), password_->text(),
            phone.isEmpty() ? std::nullopt : std::optional<QString>(phone));
        co_await std::move(task);
    } catch (...) {
        debugLog(QStringLiteral("[SignUpScreen] SignUp caught synchronous error: ") +
                 exceptionText(std::current_exception()));
        debugLog(QStringLiteral("[SignUpScreen] Stack trace: SignUpScreen::signUp"));
        if (alive) showErrorToast(this, translate(QStringLiteral("errors.unknown_error")));
    }
    // Ends the claim on later state changes if no outcome has lowered the flag yet, for example
    // after an exception.
    if (alive) awaitingResult_ = false;
}

void SignUpScreen::onStateChanged() {
    const AuthState& s = deps_.controller->state();
    // Follows the controller even when the request is not this screen's, so the button also shows
    // loading for work started elsewhere.
    button_->setLoading(s.isLoading());
    // Only the outcome of this screen's own request moves it on.
    if (!awaitingResult_) return;
    if (s.isError()) {
        awaitingResult_ = false;
        showErrorToast(this, translate(s.errorKey));
        return;
    }
    // Neither an error nor a user, as during loading: the flag stays up and the wait goes on.
    if (!s.hasUser()) return;
    // Lowered before the toast and the navigation, so a further state change cannot send the user
    // on twice.
    awaitingResult_ = false;
    const bool hasSession = deps_.client && deps_.client->currentSession().has_value();
    const QString email = email_->text().trimmed();
    // Runs for both outcomes below, before either leaves the screen.
    if (deps_.markSetupOwed) deps_.markSetupOwed();
    if (!hasSession) {
        showSuccessToast(this, translate(QStringLiteral("auth.verify_email_body")));
        QString route = QStringLiteral("/email-verification?email=") + percentEncoded(email) +
                        QStringLiteral("&userId=") + percentEncoded(s.user->id);
        if (!fullPhone_.isEmpty()) route += QStringLiteral("&phone=") + percentEncoded(fullPhone_);
        deps_.nav.goTo(route);
        return;
    }
    showSuccessToast(this, translate(QStringLiteral("auth.email_verified_success")));
    deps_.nav.goTo(QStringLiteral("/dashboard"));
}

}  // namespace qw
