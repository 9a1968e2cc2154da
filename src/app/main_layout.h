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

namespace qw {

class AppSidebar;
class LinkNavigator;

// The point of sale's full-screen mode hides the sidebar.
bool posFullScreen();
void setPosFullScreen(bool on);

// Opens the command overlay from the sidebar and the keyboard (none until that overlay exists).
void setSparkOverlayOpener(std::function<void()> open);
std::function<void()> sparkOverlayOpener();

class MainLayout : public QWidget {
    Q_OBJECT
public:
    MainLayout(QWidget* screen, const QString& location, LinkNavigator* navigator, QWidget* parent = nullptr);

    AppSidebar* sidebar() const { return sidebar_; }
    QWidget* screen() const { return screen_; }
    QWidget* offlineBanner() const { return offline_; }
    QString location() const { return location_; }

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
    QPointer<AppSidebar> sidebar_;
    QWidget* content_;
    QWidget* screen_;
    QLabel* offline_;
    QList<MenuItem> visible_;
    QString userName_;
};

}  // namespace qw
