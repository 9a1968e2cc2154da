/*
 * Shows the waiting page for an unconfirmed account and moves the user on once the backend says
 * the address is confirmed. A poller and a newly started session both lead to checkVerification(),
 * which asks by user id or else by e-mail, and checking_ keeps two runs from overlapping. A
 * confirmed answer ends in the dashboard, or in the login page when no session can be opened.
 * Resending runs beside this: resend() and the cooldown change their state and refresh() draws the
 * button from it. The coroutines test a LifeGuard after an await before they touch the screen
 * again.
 */
#include "app/auth/email_verification_screen.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_errors.h"
#include "app/auth/auth_layout.h"
#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/style/auth_metrics.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace AM = AuthMetrics;

namespace {

// A three-quarter arc that turns for as long as the widget lives: the animation loops without end,
// stores its angle and asks for a repaint. It is a child of the widget, so it ends with it.
class SmallSpinner : public QWidget {
public:
    explicit SmallSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(AM::inlineSpinnerSide, AM::inlineSpinnerSide);
        auto* turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        turn->setEndValue(360.0);
        turn->setDuration(Durations::quickSpinnerTurn);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::primary(), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock, so the
        // angle is negated to turn clockwise: 90 degrees gives a start of -1440, at six o'clock,
        // and the span of 4320 covers 270 degrees.
        p.drawArc(QRectF(2, 2, 12, 12), int(-angle_ * 16), 270 * 16);
    }

private:
    double angle_ = 0;
};

bool sessionPresent(BackendClient* c) { return c && c->currentSession().has_value(); }

}  // namespace

EmailVerificationScreen::EmailVerificationScreen(EmailVerificationParams params, AuthScreenDeps deps, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), deps_(deps.resolved()) {
    setObjectName(QStringLiteral("emailVerificationScreen"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AM::messageGap);
    col->addWidget(authBadge(QStringLiteral("mark_email_unread"), content), 0, Qt::AlignHCenter);
    col->addWidget(authTitle(translate(QStringLiteral("auth.verify_email_title")), content));
    col->addWidget(authSubtitle(translate(QStringLiteral("auth.verification_email_sent_to_start")), content));
    if (!params_.email.isEmpty()) col->addWidget(authFramedText(params_.email, content));
    QLabel* spam = authSubtitle(translate(QStringLiteral("auth.check_inbox_spam")), content);
    spam->setProperty("authRole", QStringLiteral("small"));
    col->addWidget(spam);

    auto* checking = authFramedText(translate(QStringLiteral("auth.checking_verification")), content);
    // The spinner goes in front of the text only if the framed box uses a QHBoxLayout, and the
    // restyling below needs a label named "framedText"; a missing one is skipped without an error.
    if (auto* row = qobject_cast<QHBoxLayout*>(checking->layout())) row->insertWidget(0, new SmallSpinner(checking));
    if (auto* label = checking->findChild<QLabel*>(QStringLiteral("framedText"))) {
        label->setProperty("authRole", QStringLiteral("subtitle"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    col->addWidget(checking);
    col->addSpacing(AM::messageToButton);
    resend_ = new AppButton(QString(), {}, ButtonVariant::primary, ButtonSize::medium, content);
    resend_->setObjectName(QStringLiteral("resendEmail"));
    resend_->setFullWidth(true);
    addFormButton(col, resend_);
    QPushButton* other = authTextButton(
        translate(QStringLiteral("auth.use_different_account")), [this] { switchAccount(); }, content);
    other->setObjectName(QStringLiteral("useDifferentAccount"));
    col->addWidget(other, 0, Qt::AlignHCenter);

    AuthLayoutOptions o;
    o.showBackButton = true;
    o.backRoute = QStringLiteral("/signup");
    auto* layout = new AuthLayout(content, o, deps_.nav, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);

    cooldown_ = new ResendCooldown(deps_.timers, this);
    connect(cooldown_, &ResendCooldown::changed, this, &EmailVerificationScreen::refresh);
    poller_ = new VerificationPoller([this] { checkVerification(); }, deps_.timers, this);
    connect(poller_, &VerificationPoller::gaveUp, this,
            [this] { showErrorToast(this, translate(QStringLiteral("auth.verification_timeout"))); });
    // Taken before the connection, so a session that already exists does not count as new. Only a
    // step from none to one starts a check: false to true does, true to true (a later event in the
    // same session) does not.
    hadSession_ = sessionPresent(deps_.client);
    if (deps_.client)
        connect(deps_.client, &BackendClient::authStateChanged, this, [this](AuthEvent) {
            const bool has = sessionPresent(deps_.client);
            const bool began = has && !hadSession_;
            hadSession_ = has;
            if (began) checkVerification();
        });
    poller_->start();
    startResendCooldown();
}

void EmailVerificationScreen::startResendCooldown() { cooldown_->start(); }

EmailVerificationScreen::~EmailVerificationScreen() {
    // Both objects are children and outlive this destructor body; stopping them here keeps the
    // poller's callback, which holds a plain this, from running on a half-destroyed screen.
    poller_->stop();
    cooldown_->stop();
}

void EmailVerificationScreen::refresh() {
    if (cooldown_->canResend()) {
        resend_->setLabel(translate(QStringLiteral("auth.resend_email")));
        resend_->setOnPressed([this] { resend(); });
    } else {
        resend_->setLabel(
            translateArgs(QStringLiteral("auth.resend_in_seconds"), {QString::number(cooldown_->secondsLeft())}));
        resend_->setOnPressed({});
    }
    resend_->setLoading(resending_);
}

QCoro::Task<void> EmailVerificationScreen::checkVerification() {
    // A call that arrives while another waits for the backend returns at once and is not counted
    // in checksStarted_. This also covers a session that begins during the sign-in below, since
    // checking_ is still set then.
    if (checking_) co_return;
    checking_ = true;
    ++checksStarted_;
    const LifeGuard alive(this);
    try {
        BackendClient* c = deps_.client;
        QString userId;
        if (c && c->currentSession()) userId = c->currentSession()->user.id;
        // The session's user id comes first, then the id passed in; the e-mail is used only when
        // both are empty. With none of the three, or without a client, the check ends and clears
        // checking_ so that a later one can run.
        if (userId.isEmpty() && params_.userId) userId = *params_.userId;
        Json answer;
        Json args = Json::object();
        QString fn;
        if (!userId.isEmpty() && c) {
            fn = QStringLiteral("get_email_verified");
            args["p_user_id"] = userId.toStdString();
            {
                auto task_ = c->rpc(fn, args);
                answer = co_await std::move(task_);
            }
        } else if (!params_.email.isEmpty() && c) {
            fn = QStringLiteral("get_email_verified_by_email");
            args["p_email"] = params_.email.toStdString();
            {
                auto task_ = c->rpc(fn, args);
                answer = co_await std::move(task_);
            }
        } else {
            checking_ = false;
            co_return;
        }
        if (!alive) co_return;
        // Only a JSON true confirms; null, a string or a number counts as not confirmed yet and
        // leaves the poller as it is.
        const bool confirmed = answer.is_boolean() && answer.get<bool>();
        if (confirmed) {
            poller_->stop();
            if (!sessionPresent(c)) {
                auto signedInTask = deps_.controller->signInWithPendingCredentials();
                const bool signedIn = co_await std::move(signedInTask);
                if (!alive) co_return;
                if (!signedIn) {
                    showSuccessToast(this, translate(QStringLiteral("auth.email_verified_login_required")));
                    deps_.nav.goTo(QStringLiteral("/login"));
                    checking_ = false;
                    co_return;
                }
            }
            showSuccessToast(this, translate(QStringLiteral("auth.email_verified_success")));
            deps_.nav.goTo(QStringLiteral("/dashboard"));
        }
    } catch (...) {
        debugLog(QStringLiteral("[EmailVerification] polling error: ") + exceptionText(std::current_exception()));
    }
    if (alive) checking_ = false;
}

QCoro::Task<void> EmailVerificationScreen::resend() {
    if (!cooldown_->canResend() || params_.email.isEmpty()) co_return;
    const LifeGuard alive(this);
    resending_ = true;
    // Blocks the button while the request runs; success replaces this with a full cooldown,
    // failure releases it so the user can try again at once.
    cooldown_->setBlocked(ResendCooldown::kSeconds);
    try {
        {
            auto task_ = deps_.controller->resendSignupConfirmation(params_.email);
            co_await std::move(task_);
        }
        if (!alive) co_return;
        showSuccessToast(this, translate(QStringLiteral("auth.verification_email_sent")));
        // Cleared before the cooldown starts, because its changed signal runs refresh(), which
        // reads resending_ for the loading state.
        resending_ = false;
        startResendCooldown();
    } catch (const AuthError& e) {
        if (!alive) co_return;
        showErrorToast(this, translate(authErrorKeyFor(e)));
        resending_ = false;
        cooldown_->release();
    } catch (...) {
        if (!alive) co_return;
        showErrorToast(this, translate(QStringLiteral("auth.auth_error_generic")));
        resending_ = false;
        cooldown_->release();
    }
    if (!alive) co_return;
    resending_ = false;
    refresh();
}

QCoro::Task<void> EmailVerificationScreen::switchAccount() {
    const LifeGuard alive(this);
    try {
        {
            auto task_ = deps_.controller->signOut();
            co_await std::move(task_);
        }
        // A sign-out that throws skips this and leaves the user here.
        if (alive) deps_.nav.goTo(QStringLiteral("/login"));
    } catch (...) {
        if (alive) showErrorToast(this, translate(QStringLiteral("auth.auth_error_generic")));
    }
}

}  // namespace qw
