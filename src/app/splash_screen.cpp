#include "app/splash_screen.h"

#include "app/splash_decision.h"
#include "backend/backend_client.h"
#include "backend/with_timeout.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "platform/update_service.h"
#include "settings/settings_service.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QPainter>
#include <QSettings>
#include <QTimer>
#include <QTimerEvent>
#include <qcoro/qcorotimer.h>

namespace qw {

SplashScreen::SplashScreen(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), alive_(std::make_shared<bool>(true)) {
    if (!deps_.hasSeenWelcome)
        deps_.hasSeenWelcome = [] {
            return SettingsService::instance().deps().preferences
                       ? SettingsService::instance().deps().preferences()->value(welcomeSeenKey(), false).toBool()
                       : QSettings().value(welcomeSeenKey(), false).toBool();
        };
    if (!deps_.sessionUser)
        deps_.sessionUser = []() -> std::optional<AuthUser> {
            BackendClient* client = BackendClient::instance();
            if (!client || !client->currentSession()) return std::nullopt;
            return client->currentSession()->user;
        };
    if (!deps_.checkForUpdate) deps_.checkForUpdate = [] { return UpdateService::instance().checkForUpdate(); };
    if (!deps_.emailVerified) deps_.emailVerified = [](QString id) { return askEmailVerified(id); };
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    spinTimer_ = startTimer(16);
}

SplashScreen::~SplashScreen() { *alive_ = false; }

QCoro::Task<std::optional<bool>> SplashScreen::askEmailVerified(QString userId) {
    BackendClient* client = BackendClient::instance();
    if (!client) co_return std::nullopt;
    Json params = Json::object();
    params["p_user_id"] = userId.toStdString();
    try {
        QCoro::Task<Json> call = client->rpc(QStringLiteral("get_email_verified"), std::move(params));
        const Json answer = co_await withTimeout<Json>(std::move(call), std::chrono::milliseconds(3000));
        co_return answer.is_boolean() && answer.get<bool>();
    } catch (const TimeoutException&) {
        co_return std::nullopt;
    }
}

void SplashScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (scheduled_) return;
    scheduled_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        auto task = decideStartRoute();
        Q_UNUSED(task);
    });
}

QCoro::Task<void> SplashScreen::decideStartRoute() {
    const std::shared_ptr<bool> alive = alive_;
    const DeepLinkState& links = deepLinkState();
    if (links.deepLinksReady && links.deepLinkNavigating) co_return;
    if (deps_.hold.count() > 0) co_await QCoro::sleepFor(deps_.hold);
    if (!*alive) co_return;

    SplashFacts facts;
    facts.deepLinksReady = links.deepLinksReady;
    facts.deepLinkNavigating = links.deepLinkNavigating;
    facts.hasSeenWelcome = deps_.hasSeenWelcome();
    const std::optional<AuthUser> user = deps_.sessionUser();
    facts.hasSessionUser = user.has_value() && !user->id.isEmpty();
    if (user) {
        facts.userId = user->id;
        facts.userEmail = user->email;
    }
    SplashDecision decision = qw::decideStartRoute(facts);
    QVariant extra;
    if (decision.outcome == SplashOutcome::finishStartup) {
        try {
            const std::optional<UpdateInfo> update = co_await deps_.checkForUpdate();
            if (!*alive) co_return;
            facts.updateRequired = update.has_value();
            if (update) extra = QVariant::fromValue(*update);
            if (!facts.updateRequired) {
                facts.emailVerified = co_await deps_.emailVerified(*facts.userId);
                if (!*alive) co_return;
            }
        } catch (...) {
            debugLog(QStringLiteral("Splash auth check error (non-fatal): ") + exceptionText(std::current_exception()));
            if (!*alive) co_return;
            facts.checkFailed = true;
        }
        decision = qw::decideStartRoute(facts);
    }
    if (decision.outcome == SplashOutcome::none) co_return;
    decided_ = true;
    DeepLinkState& state = deepLinkState();
    setSessionReady(true);
    if (decision.outcome == SplashOutcome::finishStartup) {
        if (deps_.navigator) finishStartupNavigation(*deps_.navigator);
        co_return;
    }
    if (decision.outcome == SplashOutcome::emailVerification) setEmailVerificationPending(true);
    if (decision.clearsPendingLink) state.pendingDeepLinkRoute.reset();
    state.deepLinksReady = true;
    if (deps_.go) deps_.go(decision.route, extra);
    else if (deps_.navigator) deps_.navigator->go(decision.route);
}

void SplashScreen::timerEvent(QTimerEvent* e) {
    if (e->timerId() != spinTimer_) return QWidget::timerEvent(e);
    spinAngle_ = (spinAngle_ + 6) % 360;
    update();
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeService::instance().isDark();
    p.fillRect(rect(), dark ? QColor(0x0A, 0x0F, 0x1A) : QColor(0xF8, 0xFA, 0xFC));
    // The fallback logo (200 wide) above a spinner in the brand blue; empty space without the image.
    const QPixmap logo(uiAssetPath(dark ? QStringLiteral("auth_logo.png") : QStringLiteral("auth_logo_2.png")));
    const int logoH = logo.isNull() ? 80 : int(200.0 * logo.height() / std::max(1, logo.width()));
    const int total = logoH + 24 + 36;
    int y = (height() - total) / 2;
    if (!logo.isNull())
        p.drawPixmap(QRect((width() - 200) / 2, y, 200, logoH), logo);
    y += logoH + 24;
    const QRectF ring((width() - 36) / 2.0, y, 36, 36);
    p.setPen(QPen(QColor(0x25, 0x63, 0xEB), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring.adjusted(2, 2, -2, -2), -spinAngle_ * 16, 270 * 16);
}

}  // namespace qw
