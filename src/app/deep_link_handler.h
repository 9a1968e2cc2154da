#pragma once
// Links of the app's own scheme "quillworth": mapped to in-app routes, a repeat
// within 750 ms dropped, and held back until start-up has chosen the first screen.
#include "core/timestamps.h"
#include "features/payments/payment_return_channel.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace qw {

// Process-wide flags the router's guard and the splash screen read.
struct DeepLinkState {
    bool deepLinkNavigating = false;
    std::optional<QString> pendingDeepLinkRoute;
    bool deepLinksReady = false;
};
DeepLinkState& deepLinkState();
// Back to the start values (sign-out).
void resetDeepLinkState();

// The in-app route of a link, or none. Publishes payment results as it maps them.
std::optional<QString> mapLinkToRoute(const QUrl& link);

// What the handler and the start-up decision navigate with.
class LinkNavigator {
public:
    virtual ~LinkNavigator() = default;
    // Replace the page stack by the location.
    virtual void go(const QString& location) = 0;
    // A module detail ("/jobs/J7") opens above its list; anything else as go.
    virtual void openDeepLink(const QString& location) = 0;
};

class DeepLinkHandler : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDuplicateWindowMicros = 750'000;

    explicit DeepLinkHandler(LinkNavigator* navigator, QObject* parent = nullptr);

    // Handles the link the program was started with (may be empty), then listens.
    void start(const QString& initialLink);
    void stop() { stopped_ = true; }
    void handleUri(const QUrl& link);
    // A text received from another launch of the program.
    void handleText(const QString& text) { handleUri(QUrl(text)); }
    // An in-app location from elsewhere (a tapped notification): opened at once once
    // start-up has chosen the first screen, kept until then like a cold link.
    void openRoute(const QString& route);

private:
    LinkNavigator* navigator_;
    std::optional<QString> lastLink_;
    std::optional<Instant> lastLinkAt_;
    bool stopped_ = false;
};

// Start-up has finished for a signed-in user: open the kept link or the dashboard.
void finishStartupNavigation(LinkNavigator& navigator);

}  // namespace qw
