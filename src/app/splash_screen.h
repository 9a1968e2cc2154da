#pragma once
// The first screen: the brand animation held for a short while, then the start-up
// route decision.
#include "app/deep_link_handler.h"
#include "backend/auth_session.h"
#include "core/errors.h"
#include "platform/sound_effects.h"

#include <QCoroTask>
#include <QMetaType>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(qw::UpdateInfo)

class QPainter;
class QVariantAnimation;

namespace qw {

class VectorAnimation;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::function<bool()> hasSeenWelcome;                                    // default: the device preference
        std::function<std::optional<AuthUser>()> sessionUser;                    // default: the backend client's
        std::function<QCoro::Task<std::optional<UpdateInfo>>()> checkForUpdate;  // default: UpdateService
        // None when no answer came in time.
        std::function<QCoro::Task<std::optional<bool>>(QString userId)> emailVerified;
        // Go to a location, with the update information for "/update-required".
        std::function<void(const QString& location, const QVariant& extra)> go;
        LinkNavigator* navigator = nullptr;
        // Waits for a while (tests drive time instead). Default: a real timer.
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
        // The brand sound's player (default: the system's) and the timers of its
        // lease and of its last moments after the screen closed.
        SoundPlayerFactory soundPlayer;
        TimerSource* timers = nullptr;
    };

    // Timeline from the first frame: the animation shows at once (the still logo, shown
    // when the animation file cannot be read, counts as shown after kFallbackReveal); the
    // route tests begin kAfterReveal after that, but never later than kLatestTests.
    static constexpr std::chrono::milliseconds kFallbackReveal{2000};
    static constexpr std::chrono::milliseconds kAfterReveal{3000};
    static constexpr std::chrono::milliseconds kLatestTests{4000};
    static QString animationAsset() { return QStringLiteral("splash_screen.json"); }
    // The still logo's width when the animation cannot be played.
    static constexpr int kFallbackLogoWidth = 200;
    // How long the brand sound may go on once the screen has closed.
    static constexpr std::chrono::milliseconds kSoundDrain{400};
    static QString soundAsset() { return QStringLiteral("sounds/splash/brand_2_reverse_into_unlock.wav"); }
    static std::chrono::milliseconds testsBeginAt(std::chrono::milliseconds revealAt) {
        return std::min(revealAt + kAfterReveal, kLatestTests);
    }

    explicit SplashScreen(Deps deps, QWidget* parent = nullptr);
    ~SplashScreen() override;

    // The answer of the verification procedure, bounded to 3 s.
    static QCoro::Task<std::optional<bool>> askEmailVerified(QString userId);

    // Runs once after the first frame; public so tests can run it.
    QCoro::Task<void> decideStartRoute();
    bool decided() const { return decided_; }
    bool revealed() const { return revealed_; }
    // Whether the animation file was read; otherwise the still logo and a spinner show.
    bool playsAnimation() const { return vector_ != nullptr; }
    // The animation controller's length: the file's own once it was read.
    int animationDurationMs() const;
    // Progress of the brand animation, 0 to 1.
    double animationProgress() const { return progress_; }
    // Where the fallback's logo and spinner are drawn, in the screen's coordinates.
    QRect fallbackLogoRect() const;
    QRect spinnerRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    Deps deps_;
    bool scheduled_ = false;
    // Both themes' still logos, read once when first shown (a theme switch draws at once).
    void loadLogos();
    bool logosLoaded_ = false;
    QPixmap darkLogo_;
    QPixmap lightLogo_;
    bool decided_ = false;
    std::shared_ptr<bool> alive_;
    bool revealed_ = false;
    std::unique_ptr<VectorAnimation> vector_;
    QVariantAnimation* animation_;
    double progress_ = 0.0;
    int spinAngle_ = 0;
    int spinTimer_ = 0;
    void reveal();
    // The brand sound: loaded when the screen is made, started with the animation,
    // stopped when the program leaves the foreground.
    std::shared_ptr<SoundPlayer> soundPlayer_;
    std::shared_ptr<SoundEffectLease> soundLease_;
    bool soundStarted_ = false;
    void prepareSound();
    void startSound();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void timerEvent(QTimerEvent*) override;
    void paintAnimation(QPainter& p);
    void paintFallback(QPainter& p, bool dark);
};

}  // namespace qw
