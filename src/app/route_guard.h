#pragma once
// The router's redirect guard: a pure function of the navigation target and the
// session, set-up, update and deep-link state read at the moment it runs.
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct RedirectInputs {
    QString link;         // the target as given (may be a quillworth:// link)
    QString matchedPath;  // its path without query
    bool signedIn = false;
    // The signed-in user's address is known to be unverified (the start-up check said so).
    bool emailUnverified = false;
    bool setupPending = false;    // the process-wide flag
    bool setupDone = false;       // the onboarding state's setup.done
    bool updateRequired = false;  // a cached, still fresh update requirement
    bool deepLinkNavigating = false;
    bool deepLinksReady = false;
    bool pendingDeepLink = false;
};

// Where to go instead, or none to allow the navigation.
std::optional<QString> routeRedirect(const RedirectInputs& in);

// The pages a signed-out user may see.
bool isAuthPage(const QString& path);

// The top-level (full-window) paths and the paths inside the main layout.
const QStringList& topLevelRoutePatterns();
const QStringList& shellRoutePatterns();

// Redirects allowed for one navigation.
constexpr int kRedirectLimit = 5;

}  // namespace qw
