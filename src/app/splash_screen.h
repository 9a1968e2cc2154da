#pragma once
// The first screen: the brand mark held for a short while, then the start-up
// route decision.
#include "app/deep_link_handler.h"
#include "backend/auth_session.h"
#include "core/errors.h"

#include <QMetaType>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(qw::UpdateInfo)

namespace qw {

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::function<bool()> hasSeenWelcome;                  // default: the device preference
        std::function<std::optional<AuthUser>()> sessionUser;  // default: the backend client's
        std::function<QCoro::Task<std::optional<UpdateInfo>>()> checkForUpdate;  // default: UpdateService
        // None when no answer came in time.
        std::function<QCoro::Task<std::optional<bool>>(QString userId)> emailVerified;
        // Go to a location, with the update information for "/update-required".
        std::function<void(const QString& location, const QVariant& extra)> go;
        LinkNavigator* navigator = nullptr;
        // Time from the first frame until the checks begin (the animation file is missing, so
        // the reveal comes 2 s after the first frame and the checks 4 s after it).
        std::chrono::milliseconds hold{4000};
    };

    explicit SplashScreen(Deps deps, QWidget* parent = nullptr);
    ~SplashScreen() override;

    static QString welcomeSeenKey() { return QStringLiteral("has_seen_welcome_intro_v1"); }
    // The answer of the verification procedure, bounded to 3 s.
    static QCoro::Task<std::optional<bool>> askEmailVerified(QString userId);

    // Runs once after the first frame; public so tests can run it.
    QCoro::Task<void> decideStartRoute();
    bool decided() const { return decided_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    Deps deps_;
    bool scheduled_ = false;
    bool decided_ = false;
    std::shared_ptr<bool> alive_;
    int spinAngle_ = 0;
    int spinTimer_ = 0;
    void timerEvent(QTimerEvent*) override;
};

}  // namespace qw
