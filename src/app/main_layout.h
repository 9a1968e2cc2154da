#pragma once
// Every signed-in screen's frame: the sidebar on the left and, on the right, the
// status banners above the screen.
#include "app/app_modules.h"
#include "app/app_sidebar.h"

#include <QPointer>
#include <QWidget>
#include <functional>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qw {

class SidebarPanel;
class LinkNavigator;
class ShellLayoutSwitch;

// The point of sale's touch mode: the sidebar is hidden while it is on.
bool posFullScreen();

// What the sidebar's search button runs: opens the command overlay; none (no
// button) while the search feature has not registered its overlay.
std::function<void()> sparkOverlayOpener();

// What the sidebar's quick-add button runs, given the button; none (no button) until the quick
// add has registered its menu.
using QuickAddOpener = std::function<void(QWidget* tapped)>;
void setQuickAddOpener(QuickAddOpener open);

// Widgets that other parts mount in every main layout. A layout is built for each
// page, so they are given as factories; each runs once per layout (banners) or once
// per sidebar build (the status widget, as the sidebar is rebuilt on theme and language).
using LayoutWidgetFactory = std::function<QWidget*(QWidget* parent)>;
void addTopBannerFactory(LayoutWidgetFactory make);
// The offline banner at the very top; without a factory a plain strip of our own
// (shown while not online) stands in.
void setOfflineBannerFactory(LayoutWidgetFactory make);
void setSidebarStatusFactory(LayoutWidgetFactory make);
// Drops all of them (tests).
void clearLayoutWidgetFactories();

class MainLayout : public QWidget {
    Q_OBJECT
public:
    MainLayout(QWidget* screen, const QString& location, LinkNavigator* navigator, QWidget* parent = nullptr);

    SidebarPanel* sidebar() const { return sidebar_; }
    QWidget* screen() const { return screen_; }
    QWidget* offlineBanner() const { return offline_; }
    QString location() const { return location_; }
    LinkNavigator* navigator() const { return navigator_; }
    // The compact and the sidebar shell; the sidebar one is always shown.
    ShellLayoutSwitch* shell() const { return shell_; }

    // A banner above the screen, below the offline banner and the banners added before it.
    // The layout takes ownership; a banner hides itself when it has nothing to say.
    void addTopBanner(QWidget* banner);

    // `AppSidebarState`: the visible entries, the shown name and the selection.
    void selectItem(int index);
    void openSettings();
    void refreshUserName();
    void rebuildSidebar();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updateOfflineBanner();
    QString location_;
    LinkNavigator* navigator_;
    QHBoxLayout* row_;
    ShellLayoutSwitch* shell_ = nullptr;
    QPointer<SidebarPanel> sidebar_;
    QWidget* content_;
    QWidget* screen_;
    QWidget* offline_ = nullptr;
    QLabel* ownOffline_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QList<MenuItem> visible_;
    QString userName_;
};

}  // namespace qw
