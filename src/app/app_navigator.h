#pragma once
// The app's navigation: the router's page stack with the redirect guard run on
// every navigation (at most five redirects), the extra object of the last
// navigation, faded pages and the screen trail.
#include "app/deep_link_handler.h"
#include "app/route_guard.h"
#include "ui/app_router.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

namespace qw {

class AppNavigator : public QObject, public LinkNavigator {
    Q_OBJECT
public:
    // Gives the guard's inputs for a target (its text and its path).
    using InputsProvider = std::function<RedirectInputs(const QString& link, const QString& path)>;

    AppNavigator(AppRouter* router, InputsProvider inputs, QObject* parent = nullptr);

    // Where a navigation to the location ends after the guard; none when the redirects loop.
    std::optional<QString> resolve(const QString& location) const;

    void go(const QString& location) override;
    void goWithExtra(const QString& location, const QVariant& extra);
    void openDeepLink(const QString& location) override;
    void push(const QString& location);
    // Runs the guard again for the current location (sign-in, sign-out).
    void refresh();

    QString currentLocation() const;
    // The extra object of the navigation that built the current page.
    QVariant extra() const { return extra_; }
    AppRouter* router() const { return router_; }

    // The location the router shows for a redirect loop (it matches no route).
    static QString redirectLoopLocation() { return QStringLiteral("/__redirect-loop"); }
    // Whether a location's page fades in and out ("/login", "/welcome").
    static bool isFadedPage(const QString& location);

signals:
    void locationChanged(const QString& location);

private:
    void afterNavigation();
    void onPageSwitching(QWidget* from);
    void fadeIn(QWidget* page);
    void fadeOut(const QPixmap& picture);
    QPointer<AppRouter> router_;
    InputsProvider inputs_;
    QVariant extra_;
    QString lastReported_;
    // The page on show and its location, for telling which page a switch takes away.
    QPointer<QWidget> shownPage_;
    QString shownLocation_;
    // A faded page on its way out: its picture, and one without the tagged pieces that fly
    // on to the next page (they must not stay behind in the fading picture).
    struct Leaving {
        QPointer<QWidget> page;
        QPixmap picture;
        QPixmap withoutFlyers;
        QStringList flyerTags;
    };
    std::optional<Leaving> leaving_;
    // The pages on the stack when a switch began: one of them coming to the top was only covered.
    QList<QPointer<QWidget>> pagesBefore_;
    bool switching_ = false;
};

}  // namespace qw
