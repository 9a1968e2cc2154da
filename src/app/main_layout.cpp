/*
 * Builds the frame around a signed-in screen and keeps it in step with the app's state. Factories
 * and openers sit in function-local statics shared by all layouts; the constructor and
 * rebuildSidebar read them, so a registration affects only what is built after it. The constructor
 * stacks the offline banner, the top banners and the screen in one column, with the sidebar to its
 * left. After that, signals from the shared services either rebuild the sidebar or update one part
 * in place. The sidebar's actions come back through selectItem and openSettings, which hand a
 * route to the navigator.
 */
#include "app/main_layout.h"

#include "app/app_sidebar.h"
#include "app/auth/auth_controller.h"
#include "app/deep_link_handler.h"
#include "app/keyboard_layer.h"
#include "app/spark_overlay.h"
#include "backend/connectivity_monitor.h"
#include "core/translations.h"
#include "features/pos/pos_screen_state.h"
#include "platform/auto_update_service.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/column_layouts.h"
#include "ui/style/palette.h"
#include "ui/style/shell_metrics.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace {
// A function-local static is built on the first call, so code that registers during static
// initialisation still finds a live list.
QList<LayoutWidgetFactory>& bannerFactories() {
    static QList<LayoutWidgetFactory> list;
    return list;
}
LayoutWidgetFactory& offlineFactory() {
    static LayoutWidgetFactory f;
    return f;
}
LayoutWidgetFactory& statusFactory() {
    static LayoutWidgetFactory f;
    return f;
}
}  // namespace

bool posFullScreen() { return PosScreenState::instance().touchMode(); }
std::function<void()> sparkOverlayOpener() {
    if (!sparkOverlayAvailable()) return {};
    return [] { showSparkOverlay(); };
}

namespace {
QuickAddOpener& quickAddOpenerSlot() {
    static QuickAddOpener open;
    return open;
}
}  // namespace

void setQuickAddOpener(QuickAddOpener open) { quickAddOpenerSlot() = std::move(open); }

void addTopBannerFactory(LayoutWidgetFactory make) {
    // The constructor calls each stored factory without testing it, and calling an empty
    // std::function throws, so empty ones are dropped here.
    if (make) bannerFactories().append(std::move(make));
}
// Unlike the banner list this is a single slot: a later call replaces the earlier factory, and an
// empty one clears it. The offline banner's slot works the same way.
void setSidebarStatusFactory(LayoutWidgetFactory make) { statusFactory() = std::move(make); }
void setOfflineBannerFactory(LayoutWidgetFactory make) { offlineFactory() = std::move(make); }
void clearLayoutWidgetFactories() {
    bannerFactories().clear();
    offlineFactory() = {};
    statusFactory() = {};
}

MainLayout::MainLayout(QWidget* screen, const QString& location, LinkNavigator* navigator, QWidget* parent)
    : QWidget(parent), location_(location), navigator_(navigator), screen_(screen) {
    auto* withSidebar = new QWidget;
    row_ = new QHBoxLayout(withSidebar);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);

    content_ = new QWidget(withSidebar);
    auto* col = new QVBoxLayout(content_);
    column_ = col;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The factory may return null; the plain strip below then stands in, so offline_ is set either
    // way.
    if (const LayoutWidgetFactory& make = offlineFactory()) offline_ = make(content_);
    if (!offline_) {
        ownOffline_ = new QLabel(translate(QStringLiteral("common.offline_mode")), content_);
        ownOffline_->setAlignment(Qt::AlignCenter);
        ownOffline_->setContentsMargins(ShellMetrics::offlineStripPadH, ShellMetrics::offlineStripPadV,
                                        ShellMetrics::offlineStripPadH, ShellMetrics::offlineStripPadV);
        // Without this the label would not paint the Window colour set on its palette below.
        ownOffline_->setAutoFillBackground(true);
        QPalette pal = ownOffline_->palette();
        pal.setColor(QPalette::Window, AppColors::warning());
        // Dark text: white on amber cannot be read.
        pal.setColor(QPalette::WindowText, Palette::onSurface.light);
        ownOffline_->setPalette(pal);
        applyTextStyle(ownOffline_, AppTextStyles::bodyMediumStrong().withColor(Palette::onSurface.light));
        offline_ = ownOffline_;
    }
    col->addWidget(offline_);
    // The screen becomes a child of the layout and is deleted with it. It must be in the column
    // before the banner factories run, because addTopBanner looks up its position.
    screen_->setParent(content_);
    col->addWidget(screen_, 1);
    registerKeyboardZone(content_, KeyboardZoneKind::ekran);
    for (const LayoutWidgetFactory& make : bannerFactories())
        if (QWidget* banner = make(content_)) addTopBanner(banner);

    // rebuildSidebar reads both members, so they are filled before its first call.
    visible_ = visibleMenuItems();
    userName_ = SettingsService::instance().displayName();
    rebuildSidebar();
    row_->addWidget(content_, 1);
    // The compact shell (no sidebar) is never shown at any width, so its page is never built.
    auto* compact = new QWidget;
    compact->setObjectName(QStringLiteral("shell_compact"));
    shell_ = new ShellLayoutSwitch(compact, withSidebar, this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(shell_);
    // The connection signal below reports later changes only, so the first state is read here.
    updateOfflineBanner();

    // Passing this as the context object drops the connection when the layout is deleted, so the
    // shared service cannot call into a dead page.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        rebuildSidebar();
        update();
    });
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] { rebuildSidebar(); });
    // The counter's touch mode gives the whole window to the sale screen.
    connect(&PosScreenState::instance(), &PosScreenState::touchModeChanged, this, [this] { rebuildSidebar(); });
    connect(&SettingsService::instance(), &SettingsService::changed, this, [this] {
        const QList<MenuItem> now = visibleMenuItems();
        // A settings change that leaves the menu entries equal skips the rebuild; the name is
        // still looked at again below.
        if (now != visible_) {
            visible_ = now;
            rebuildSidebar();
        }
        refreshUserName();
    });
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this,
            [this] { updateOfflineBanner(); });
    // The name can also come from the account's own data (a user update).
    connect(&AuthController::instance(), &AuthController::stateChanged, this, [this] { refreshUserName(); });
    // Updates are looked for once someone works in the shell, not while the sign-in pages
    // show; the first check comes 45 s after the first shell, and only in an AppImage.
    AutoUpdateService::instance().startSchedule();
}

void MainLayout::addTopBanner(QWidget* banner) {
    if (!banner) return;
    banner->setParent(content_);
    // Offline banner first, then the banners in the order they came, then the screen.
    const int at = column_->indexOf(screen_);
    // Inserting at the screen's own index pushes the screen down by one. With offline banner, A
    // and screen at 0, 1 and 2, a new B goes in at 2 and the screen moves to 3. If the screen is
    // not in the column, the banner goes last.
    column_->insertWidget(at < 0 ? column_->count() : at, banner);
}

void MainLayout::updateOfflineBanner() {
    // A mounted banner follows the connection itself.
    if (ownOffline_) ownOffline_->setVisible(!ConnectivityMonitor::instance().isOnline());
}

void MainLayout::rebuildSidebar() {
    if (sidebar_) {
        row_->removeWidget(sidebar_);
        // deleteLater keeps the old panel alive until control is back in the event loop, so a
        // rebuild started from one of its own handlers does not destroy it in mid-call.
        sidebar_->deleteLater();
        sidebar_ = nullptr;
    }
    // In touch mode the old panel is already gone and sidebar_ stays null, so code that uses it
    // must test it first. Leaving touch mode comes through here again and builds a new one.
    if (posFullScreen()) return;
    SidebarPanel::Actions actions;
    actions.select = [this](int i) { selectItem(i); };
    actions.settings = [this] { openSettings(); };
    // Asked for again on each build, so an overlay that becomes available later gets its button at
    // the next rebuild.
    actions.spark = sparkOverlayOpener();
    if (const QuickAddOpener& open = quickAddOpenerSlot()) actions.quickAdd = open;
    sidebar_ =
        new SidebarPanel(visible_, menuIndexForRoute(location_, visible_), userName_, actions, row_->parentWidget());
    // The status widget is made as a child of this panel and goes with it, so each new panel needs
    // a fresh one.
    if (const LayoutWidgetFactory& make = statusFactory()) sidebar_->setStatusWidget(make(sidebar_));
    row_->insertWidget(0, sidebar_);
    // The callback holds a guarded pointer, not this: once this panel is deleted the pointer turns
    // null and the callback returns no target.
    QPointer<SidebarPanel> bar(sidebar_);
    registerKeyboardZone(sidebar_, KeyboardZoneKind::menu,
                         [bar]() -> QWidget* { return bar ? bar->focusTarget() : nullptr; });
}

void MainLayout::selectItem(int index) {
    // The index counts within visible_, the same list the panel was built from. With five entries
    // 0 to 4 are accepted; -1 and 5 do nothing.
    if (index < 0 || index >= visible_.size() || !navigator_) return;
    navigator_->go(visible_[index].route);
}

void MainLayout::openSettings() {
    if (navigator_) navigator_->go(QStringLiteral("/settings"));
}

void MainLayout::refreshUserName() {
    const QString name = SettingsService::instance().displayName();
    if (name == userName_) return;
    // Stored even when there is no sidebar, so the next rebuild shows the new name; an existing
    // footer is updated without a rebuild.
    userName_ = name;
    if (sidebar_) sidebar_->footer()->setUserName(name);
}

void MainLayout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::background());
}

}  // namespace qw
