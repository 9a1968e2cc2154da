#include "app/splash_screen.h"

#include "app/auth/welcome_screen.h"
#include "app/splash_decision.h"
#include "backend/backend_client.h"
#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"
#include "platform/update_service.h"
#include "settings/settings_service.h"
#include "ui/app_logo.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QTimer>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

SplashScreen::SplashScreen(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), alive_(std::make_shared<bool>(true)) {
    if (!deps_.hasSeenWelcome) deps_.hasSeenWelcome = [] { return WelcomeIntroStore::instance().hasSeen(); };
    if (!deps_.sessionUser)
        deps_.sessionUser = []() -> std::optional<AuthUser> {
            BackendClient* client = BackendClient::instance();
            if (!client || !client->currentSession()) return std::nullopt;
            return client->currentSession()->user;
        };
    if (!deps_.checkForUpdate) deps_.checkForUpdate = [] { return UpdateService::instance().checkForUpdate(); };
    if (!deps_.emailVerified) deps_.emailVerified = [](QString id) { return askEmailVerified(id); };
    if (!deps_.sleep)
        deps_.sleep = [](std::chrono::milliseconds d) -> QCoro::Task<void> { co_await QCoro::sleepFor(d); };
    if (!deps_.soundPlayer) deps_.soundPlayer = &makeSystemSoundPlayer;
    if (!deps_.timers) deps_.timers = &TimerSource::real();
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    if (!deps_.animated) spinTimer_ = startTimer(16);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SplashScreen::onApplicationStateChanged);
    prepareSound();
}

namespace {
QCoro::Task<void> stopSound(std::shared_ptr<SoundPlayer> player, std::shared_ptr<SoundEffectLease> lease) {
    std::exception_ptr failure;
    try {
        player->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (lease) lease->release();
    if (failure) std::rethrow_exception(failure);
    co_return;
}

// The sound may finish for a moment after the screen has gone; then player and lease go.
QCoro::Task<void> drainSound(std::shared_ptr<SoundPlayer> player, std::shared_ptr<SoundEffectLease> lease,
                             TimerSource* timers) {
    auto ending = waitForSoundEnd(*player, *timers, SplashScreen::kSoundDrain);
    co_await std::move(ending);
    player.reset();
    if (lease) lease->release();
}
}  // namespace

void SplashScreen::prepareSound() {
    try {
        std::unique_ptr<SoundPlayer> player = deps_.soundPlayer();
        player->setAudioContext(AudioContext::splash);
        player->setSource(soundAsset());
        player->setVolume(1.0);
        soundPlayer_ = std::move(player);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[Splash] Splash sfx prepare failed (non-fatal): ") + errorText(e));
    }
}

void SplashScreen::startSound() {
    if (soundStarted_ || !soundPlayer_ || !*alive_) return;
    soundStarted_ = true;
    runSoundSafely([this, player = soundPlayer_]() -> QCoro::Task<void> {
        soundLease_ = std::make_shared<SoundEffectLease>(deps_.timers);
        player->setVolume(1.0);
        player->play();
        co_return;
    });
}

void SplashScreen::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive || !soundPlayer_) return;
    // The lease is taken out: a second departure has none left to release.
    runSoundSafely(stopSound(soundPlayer_, std::move(soundLease_)));
}

void SplashScreen::reveal() {
    if (revealed_) return;
    revealed_ = true;
    if (!deps_.animated) return;
    startSound();
    if (Motion::reduced()) {
        progress_ = 1.0;
        update();
        return;
    }
    // Played once from the start; it holds its last frame.
    auto* play = new QVariantAnimation(this);
    play->setStartValue(0.0);
    play->setEndValue(1.0);
    play->setDuration(kAnimationMs);
    connect(play, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    play->start(QAbstractAnimation::DeleteWhenStopped);
}

SplashScreen::~SplashScreen() {
    *alive_ = false;
    disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    std::shared_ptr<SoundPlayer> player = std::move(soundPlayer_);
    std::shared_ptr<SoundEffectLease> lease = std::move(soundLease_);
    if (player)
        runSoundSafely(drainSound(std::move(player), std::move(lease), deps_.timers));
    else if (lease)
        lease->release();
}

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
    loadLogos();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { detach(decideStartRoute(), this, QStringLiteral("SplashScreen")); });
}

QCoro::Task<void> SplashScreen::decideStartRoute() {
    const std::shared_ptr<bool> alive = alive_;
    const DeepLinkState& links = deepLinkState();
    if (links.deepLinksReady && links.deepLinkNavigating) co_return;
    // The decision starts now (the first frame). The drawn animation shows at once;
    // the still logo counts as shown only after the fallback delay.
    std::chrono::milliseconds revealAt{0};
    if (deps_.animated) {
        reveal();
    } else {
        revealAt = kFallbackReveal;
        auto wait = deps_.sleep(kFallbackReveal);
        co_await std::move(wait);
        if (!*alive) co_return;
        reveal();
    }
    {
        auto wait = deps_.sleep(testsBeginAt(revealAt) - revealAt);
        co_await std::move(wait);
    }
    if (!*alive) co_return;
    if (links.deepLinksReady && links.deepLinkNavigating) co_return;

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
            debugLog(QStringLiteral("[SplashScreen] Splash auth check error (non-fatal): ") +
                     exceptionText(std::current_exception()));
            if (!*alive) co_return;
            facts.checkFailed = true;
        }
        decision = qw::decideStartRoute(facts);
    }
    if (decision.outcome == SplashOutcome::none) co_return;
    decided_ = true;
    setStartRouteDecided(true);
    DeepLinkState& state = deepLinkState();
    setSessionReady(true);
    if (decision.outcome == SplashOutcome::finishStartup) {
        if (deps_.navigator) finishStartupNavigation(*deps_.navigator);
        co_return;
    }
    if (decision.outcome == SplashOutcome::emailVerification) setEmailVerificationPending(true);
    if (decision.clearsPendingLink) state.pendingDeepLinkRoute.reset();
    state.deepLinksReady = true;
    if (deps_.go)
        deps_.go(decision.route, extra);
    else if (deps_.navigator)
        deps_.navigator->go(decision.route);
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
    p.fillRect(rect(), Palette::background.forMode(dark));
    if (deps_.animated)
        paintAnimation(p, dark);
    else
        paintFallback(p, dark);
}

namespace {
// 0..1 of the stretch [from, to] of the whole animation.
double phase(double t, double from, double to) { return std::clamp((t - from) / (to - from), 0.0, 1.0); }
double easeOut(double x) { return 1.0 - std::pow(1.0 - x, 3.0); }
double easeOutBack(double x) {
    const double c1 = 1.70158, c3 = c1 + 1.0;
    return 1.0 + c3 * std::pow(x - 1.0, 3.0) + c1 * std::pow(x - 1.0, 2.0);
}
}  // namespace

void SplashScreen::paintAnimation(QPainter& p, bool dark) {
    if (!revealed_) return;
    // A square box, 80 % of the width, limited by the height; drawn in units of 1/100 of it.
    const double side = std::min(width() * 0.8, double(height()));
    if (side <= 0) return;
    p.save();
    p.translate((width() - side) / 2.0, (height() - side) / 2.0);
    p.scale(side / 100.0, side / 100.0);
    const double t = progress_;

    // The mark's tile grows in; its padlock draws itself, then the shackle lifts: unlocked.
    const double tile = phase(t, 0.0, 0.35);
    if (tile > 0) {
        p.save();
        p.translate(50, 42);
        const double scale = 0.3 + 0.7 * easeOutBack(tile);
        p.scale(scale, scale);
        p.setOpacity(std::min(1.0, tile * 2.0));
        paintLogoMark(p, QRectF(-14, -14, 28, 28), phase(t, 0.25, 0.6), easeOut(phase(t, 0.6, 0.8)));
        p.restore();
    }

    // The name rises in below.
    const double name = easeOut(phase(t, 0.65, 1.0));
    if (name > 0) {
        p.save();
        p.setOpacity(name);
        QFont f = AppTextStyles::displaySmall().font();
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(Palette::onSurface.forMode(dark));
        p.drawText(QRectF(0, 62 + 4 * (1 - name), 100, 14), Qt::AlignHCenter | Qt::AlignVCenter,
                   translate(QStringLiteral("app_name")));
        p.restore();
    }
    p.restore();
}

void SplashScreen::loadLogos() {
    if (logosLoaded_) return;
    logosLoaded_ = true;
    darkLogo_ = QPixmap(uiAssetPath(QStringLiteral("auth_logo.png")));
    lightLogo_ = QPixmap(uiAssetPath(QStringLiteral("auth_logo_2.png")));
}

void SplashScreen::paintFallback(QPainter& p, bool dark) {
    loadLogos();  // drawn without being shown (a grab)
    // The still logo (200 wide) above a spinner in the brand blue; empty space without the image.
    const QPixmap& logo = dark ? darkLogo_ : lightLogo_;
    const int logoH = logo.isNull() ? 80 : int(200.0 * logo.height() / std::max(1, logo.width()));
    const int total = logoH + 24 + 36;
    int y = (height() - total) / 2;
    if (!logo.isNull())
        p.drawPixmap(QRect((width() - 200) / 2, y, 200, logoH), logo);
    else
        paintLogoMark(p, QRectF((width() - logoH) / 2.0, y, logoH, logoH));
    y += logoH + 24;
    const QRectF ring((width() - 36) / 2.0, y, 36, 36);
    p.setPen(QPen(Palette::primary(), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring.adjusted(2, 2, -2, -2), -spinAngle_ * 16, 270 * 16);
}

}  // namespace qw
