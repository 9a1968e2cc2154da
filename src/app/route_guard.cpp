/*
 * Decides whether a navigation may go ahead, and holds the route lists of the app. routeRedirect
 * tests the inputs in a fixed order and the first test that applies gives the answer, so moving a
 * line changes which rule wins. The paths it sends to are themselves let through on the next pass,
 * which keeps redirects from circling. All functions here are free of state apart from constant
 * lists built on first use.
 */
#include "app/route_guard.h"

#include "app/deep_link_handler.h"

#include <QUrl>

namespace qw {

// Compares the whole string, case included, so a path that still carries a query, such as
// "/login?x=1", is not matched.
bool isAuthPage(const QString& path) {
    static const QStringList pages = {"/login",          "/signup",          "/forgot-password", "/email-verification",
                                      "/privacy-policy", "/terms-of-service"};
    return pages.contains(path);
}

std::optional<QString> routeRedirect(const RedirectInputs& in) {
    const QUrl url(in.link);
    // Links of the app's own scheme are answered before any session check: the mapped route is
    // returned, or "/" when the link maps to nothing. The rules below then apply when that route
    // is navigated to.
    if (url.scheme() == QLatin1String("quillworth")) return mapLinkToRoute(url).value_or(QStringLiteral("/"));

    // These paths pass before the set-up and update tests because those tests redirect to two of
    // them. With set-up pending, "/jobs" gives "/setup", and "/setup" then stops here instead of
    // redirecting to itself.
    static const QStringList open = {"/", "/update-required", "/welcome", "/setup"};
    if (open.contains(in.matchedPath)) return std::nullopt;
    if (in.setupPending && in.signedIn && !in.setupDone) return QStringLiteral("/setup");
    if (in.updateRequired) return QStringLiteral("/update-required");
    // A link opened too early waits on "/", which is in the open list above and so is not
    // redirected again.
    if (in.deepLinkNavigating && !in.deepLinksReady) return QStringLiteral("/");
    // Returns ahead of the sign-in tests, so neither the login nor the dashboard redirect applies
    // while a link is pending.
    if (in.pendingDeepLink) return std::nullopt;

    const bool authPage = isAuthPage(in.matchedPath);
    if (!in.signedIn && !authPage) return QStringLiteral("/login");
    if (in.signedIn) {
        // An unverified user must be able to reach the verification page the splash sends them to.
        if (in.matchedPath == QLatin1String("/email-verification") && in.emailUnverified) return std::nullopt;
        // Just these three send a signed-in user away. "/privacy-policy", "/terms-of-service" and
        // "/forgot-password" stay reachable with a session.
        if (in.matchedPath == QLatin1String("/login") || in.matchedPath == QLatin1String("/signup") ||
            in.matchedPath == QLatin1String("/email-verification"))
            return QStringLiteral("/dashboard");
    }
    return std::nullopt;
}

const QStringList& topLevelRoutePatterns() {
    static const QStringList p = {"/",
                                  "/welcome",
                                  "/setup",
                                  "/login",
                                  "/signup",
                                  "/forgot-password",
                                  "/privacy-policy",
                                  "/terms-of-service",
                                  "/phone-verification",
                                  "/update-required",
                                  "/email-verification"};
    return p;
}

// A segment starting with a colon stands for a value. "/clients/form-links" comes before
// "/clients/:id", whose shape it would fit as well.
const QStringList& shellRoutePatterns() {
    static const QStringList p = {"/dashboard",
                                  "/inventory",
                                  "/inventory/:id",
                                  "/inbound",
                                  "/inbound/:id",
                                  "/clients",
                                  "/clients/form-links",
                                  "/clients/:id",
                                  "/vehicles",
                                  "/vehicles/:id",
                                  "/properties",
                                  "/properties/:id",
                                  "/jobs",
                                  "/jobs/:id",
                                  "/invoices",
                                  "/invoices/:id",
                                  "/expenses",
                                  "/expenses/:id",
                                  "/reports",
                                  "/todo",
                                  "/todo/:id",
                                  "/calendar",
                                  "/pos",
                                  "/pos/history",
                                  "/vault",
                                  "/vault/:id",
                                  "/invoice-settings",
                                  "/settings",
                                  "/tv-management",
                                  "/tv-management/display/:displayId"};
    return p;
}

}  // namespace qw
