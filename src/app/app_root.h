#pragma once
// The main window: the page stack with its routes and guard, the keyboard layer,
// the progress overlay, the themes, deep links and the lifecycle of the root.
#include "app/app_navigator.h"
#include "app/app_root_state.h"
#include "app/deep_link_handler.h"
#include "app/keyboard_layer.h"

#include <QMainWindow>
#include <QPointer>

class QStackedWidget;

namespace qw {

class ProgressOverlay;
class ConflictQuestionHost;
class SessionLifecycle;

// The guard's inputs from the process-wide state.
RedirectInputs currentRedirectInputs(const QString& link, const QString& path);
// The process-wide set-up-pending flag (the device preference "setup_pending").
bool setupPendingFlag();
// Whether a settling of interrupted card payments (at start or on a return) is under way: a test
// waits for it before tearing the services down.
bool settlingPaymentsForTest();

class AppRoot : public QMainWindow {
    Q_OBJECT
public:
    explicit AppRoot(QWidget* parent = nullptr);
    ~AppRoot() override;

    AppRouter* router() const { return router_; }
    AppNavigator* navigator() const { return navigator_; }
    AppRootState* state() const { return state_; }
    DeepLinkHandler* deepLinks() const { return deepLinks_; }
    KeyboardLayer* keyboard() const { return keyboard_; }
    ProgressOverlay* progressOverlay() const { return overlay_; }
    SessionLifecycle* sessionLifecycle() const { return lifecycle_; }

    // Starts at "/" and handles the link the program was started with.
    void start(const QString& initialLink);
    // The window options of start-up: size, minimum size, centred; then onWindowReady.
    void prepareAndShow();
    // Once the window can be shown: an empty title, maximised, shown as the active window, focused.
    void onWindowReady();

    // The light or dark palette of the app's theme.

protected:
    void changeEvent(QEvent* event) override;

private:
    void registerRoutes();
    void applyTheme();
    void syncOverlay();
    void onAuthEvent(AuthEvent event);
    QCoro::Task<void> startAfterFirstFrame();

    QStackedWidget* stack_;
    AppRouter* router_;
    AppNavigator* navigator_;
    AppRootState* state_;
    DeepLinkHandler* deepLinks_;
    KeyboardLayer* keyboard_;
    ProgressOverlay* overlay_;
    ConflictQuestionHost* questions_ = nullptr;
    SessionLifecycle* lifecycle_ = nullptr;
    bool started_ = false;
    bool themeApplied_ = false;
    bool themeAppliedDark_ = false;
};

}  // namespace qw
