/*
 * Shows the brand animation, or a still logo with a spinner when no animation could be loaded, and
 * then leaves for the first route. The first show event schedules one run of a coroutine that
 * reveals the picture, waits, collects facts, asks the network only if the local facts did not
 * settle the route, and navigates. The sound runs beside it with its own player and lease, and its
 * failures do not stop the start-up. A shared alive flag tells the suspended coroutine that the
 * widget has been destroyed.
 */
#include "app/splash_screen.h"

#include "app/auth/welcome_screen.h"
#include "app/splash_decision.h"
#include "app/vector_animation.h"
#include "backend/backend_client.h"
#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "platform/update_service.h"
#include "settings/settings_service.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QSettings>
#include <QTimer>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

SplashScreen::SplashScreen(Deps deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      alive_(std::make_shared<bool>(true)),
      vector_(VectorAnimation::fromAsset(animationAsset())),
      animation_(new QVariantAnimation(this)) {
    // Only dependencies left empty get a default, so a test can replace single ones. The go
    // callback and the navigator have none; navigation checks them before use.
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
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    // The loaded animation decides the mode for the screen's whole life: either the value
    // animation drives progress_, or a 16 ms timer drives the spinner, never both.
    if (vector_) {
        animation_->setDuration(vector_->durationMs());
    } else {
        loadLogos();
        spinTimer_ = startTimer(16);
    }
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SplashScreen::onApplicationStateChanged);
    prepareSound();
}

namespace {
QCoro::Task<void> stopSound(std::shared_ptr<SoundPlayer> player, std::shared_ptr<SoundEffectLease> lease) {
    // A failure of stop() is kept until the lease has been released and is then rethrown, so a
    // broken player cannot keep the lease held.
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
    // The coroutine's own parameters keep the player and lease alive here, as the screen that made
    // them is already being destroyed. The player goes before its lease is released.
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
        // Stored only after each setup step has succeeded. When one throws, soundPlayer_ stays
        // null and the later sound steps are skipped.
        soundPlayer_ = std::move(player);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[Splash] Splash sfx prepare failed (non-fatal): ") + errorText(e));
    }
}

void SplashScreen::startSound() {
    if (soundStarted_ || !soundPlayer_ || !*alive_) return;
    // Set before playing, so a start that fails is not tried again, and a sound stopped by leaving
    // the foreground does not start again on return.
    soundStarted_ = true;
    runSoundSafely([this, player = soundPlayer_]() -> QCoro::Task<void> {
        // The lease is taken before play() and kept in the member, where a departure from the
        // foreground or the destructor picks it up.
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
    // The still logo has neither sound nor progress; for it, revealing just sets the flag.
    if (!vector_) return;
    startSound();
    // With reduced motion the sound still plays, but the picture jumps straight to the last frame.
    if (Motion::reduced()) {
        progress_ = 1.0;
        update();
        return;
    }
    // Played once from the start; it holds its last frame.
    animation_->start();
}

int SplashScreen::animationDurationMs() const { return animation_->duration(); }

SplashScreen::~SplashScreen() {
    animation_->stop();
    *alive_ = false;
    disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    // Moving both out of the members hands ownership to the drain coroutine, which can then
    // outlast this object. A lease without a player has nothing to wait for and is released at
    // once.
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
        // Anything but a JSON true counts as unverified, a null answer included. None is returned
        // only without a client or after the timeout; other errors pass to the caller, which
        // treats them as a failed check.
        co_return answer.is_boolean() && answer.get<bool>();
    } catch (const TimeoutException&) {
        co_return std::nullopt;
    }
}

void SplashScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A widget can be shown more than once; the decision must be scheduled only the first time.
    if (scheduled_) return;
    scheduled_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { detach(decideStartRoute(), this, QStringLiteral("SplashScreen")); });
}

QCoro::Task<void> SplashScreen::decideStartRoute() {
    // A copy held by the coroutine, since the member dies with the widget. It is tested after each
    // await before members are touched again.
    const std::shared_ptr<bool> alive = alive_;
    const DeepLinkState& links = deepLinkState();
    if (links.deepLinksReady && links.deepLinkNavigating) co_return;
    // The decision starts now (the first frame). The drawn animation shows at once;
    // the still logo counts as shown only after the fallback delay.
    std::chrono::milliseconds revealAt{0};
    if (vector_) {
        reveal();
    } else {
        revealAt = kFallbackReveal;
        auto wait = deps_.sleep(kFallbackReveal);
        co_await std::move(wait);
        if (!*alive) co_return;
        reveal();
    }
    {
        // Waits for the rest of the timeline. With the animation that is min(0 + 3000, 4000) - 0 =
        // 3000 ms; with the still logo min(2000 + 3000, 4000) - 2000 = 2000 ms more, 4000 ms in
        // total.
        auto wait = deps_.sleep(testsBeginAt(revealAt) - revealAt);
        co_await std::move(wait);
    }
    if (!*alive) co_return;
    // Asked again because a deep link may have taken over during the waits.
    if (links.deepLinksReady && links.deepLinkNavigating) co_return;

    SplashFacts facts;
    facts.deepLinksReady = links.deepLinksReady;
    facts.deepLinkNavigating = links.deepLinkNavigating;
    facts.hasSeenWelcome = deps_.hasSeenWelcome();
    const std::optional<AuthUser> user = deps_.sessionUser();
    // A user with an empty id counts as signed out and leads to the login route.
    facts.hasSessionUser = user.has_value() && !user->id.isEmpty();
    if (user) {
        facts.userId = user->id;
        facts.userEmail = user->email;
    }
    // First pass, on local facts alone. The update and verification fields still have their
    // defaults, so finishStartup here means that nothing local has decided and the network checks
    // are needed.
    SplashDecision decision = qw::decideStartRoute(facts);
    QVariant extra;
    if (decision.outcome == SplashOutcome::finishStartup) {
        try {
            const std::optional<UpdateInfo> update = co_await deps_.checkForUpdate();
            if (!*alive) co_return;
            facts.updateRequired = update.has_value();
            if (update) extra = QVariant::fromValue(*update);
            // A required update settles the route, so the verification call is skipped. The userId
            // dereference holds because the first pass yields finishStartup only with a userId.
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
        // Second pass, with the answers filled in; it may now give the update or verification
        // route instead.
        decision = qw::decideStartRoute(facts);
    }
    if (decision.outcome == SplashOutcome::none) co_return;
    decided_ = true;
    setStartRouteDecided(true);
    DeepLinkState& state = deepLinkState();
    setSessionReady(true);
    // This outcome goes through the navigator alone: the go callback is not called, and the
    // pending link is left for finishStartupNavigation.
    if (decision.outcome == SplashOutcome::finishStartup) {
        if (deps_.navigator) finishStartupNavigation(*deps_.navigator);
        co_return;
    }
    if (decision.outcome == SplashOutcome::emailVerification) setEmailVerificationPending(true);
    if (decision.clearsPendingLink) state.pendingDeepLinkRoute.reset();
    state.deepLinksReady = true;
    // The callback wins over the navigator and is the only one to receive the update information.
    if (deps_.go)
        deps_.go(decision.route, extra);
    else if (deps_.navigator)
        deps_.navigator->go(decision.route);
}

void SplashScreen::timerEvent(QTimerEvent* e) {
    if (e->timerId() != spinTimer_) return QWidget::timerEvent(e);
    // Steps of 6 degrees make a full turn in 60 ticks, about one second at 16 ms each.
    spinAngle_ = (spinAngle_ + 6) % 360;
    update();
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeService::instance().isDark();
    p.fillRect(rect(), Palette::background.forMode(dark));
    if (vector_)
        paintAnimation(p);
    else
        paintFallback(p, dark);
}

void SplashScreen::paintAnimation(QPainter& p) {
    // Until the reveal only the background is painted.
    if (!revealed_) return;
    // A square box, 80 % of the width, limited by the height; the square frame fills it.
    const int side = int(std::min(width() * 0.8, double(height())));
    if (side <= 0) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame is requested for the logical side and the device pixel ratio. In a 1000 x 600
    // window the side is min(800, 600) = 600, drawn at x 200, y 0.
    const QImage frame = vector_->frame(vector_->frameAt(progress_), side, devicePixelRatioF());
    p.drawImage(QPointF((width() - side) / 2.0, (height() - side) / 2.0), frame);
}

void SplashScreen::loadLogos() {
    if (logosLoaded_) return;
    logosLoaded_ = true;
    darkLogo_ = QPixmap(uiAssetPath(QStringLiteral("auth_logo.png")));
    lightLogo_ = QPixmap(uiAssetPath(QStringLiteral("auth_logo_2.png")));
}

namespace {
constexpr int kEmptyLogoHeight = 80;
constexpr int kSpinnerGap = 24;
constexpr int kSpinnerSide = 36;
}  // namespace

QRect SplashScreen::fallbackLogoRect() const {
    const QPixmap& logo = ThemeService::instance().isDark() ? darkLogo_ : lightLogo_;
    // The height follows the image's proportions: a 400 x 100 logo becomes 200 x 50. Without an
    // image 80 is reserved, so the spinner keeps its place below an empty area.
    const int logoH = logo.isNull()
                          ? kEmptyLogoHeight
                          : int(std::lround(double(kFallbackLogoWidth) * logo.height() / std::max(1, logo.width())));
    // Logo, gap and spinner are centred as one block. For a logo height of 50 the block is 50 + 24
    // + 36 = 110, so in a window 510 high it starts at y 200.
    const int total = logoH + kSpinnerGap + kSpinnerSide;
    return {(width() - kFallbackLogoWidth) / 2, (height() - total) / 2, kFallbackLogoWidth, logoH};
}

QRect SplashScreen::spinnerRect() const {
    const QRect logo = fallbackLogoRect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a logo at y 200 with
    // height 50 ends at 249, and the spinner starts at 274.
    return {(width() - kSpinnerSide) / 2, logo.bottom() + 1 + kSpinnerGap, kSpinnerSide, kSpinnerSide};
}

void SplashScreen::paintFallback(QPainter& p, bool dark) {
    // The still logo above a spinner in the brand blue; empty space without the image.
    const QPixmap& logo = dark ? darkLogo_ : lightLogo_;
    if (!logo.isNull()) p.drawPixmap(fallbackLogoRect(), logo);
    p.setPen(QPen(Palette::primary(), 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns the three-quarter arc clockwise. The inset of 2 is half the pen width and keeps the
    // stroke inside the rectangle.
    p.drawArc(QRectF(spinnerRect()).adjusted(2, 2, -2, -2), -spinAngle_ * 16, 270 * 16);
}

}  // namespace qw
