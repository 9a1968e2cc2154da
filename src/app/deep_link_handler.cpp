/*
 * Turns links of the app's scheme into in-app routes and opens them now or after start-up.
 * handleUri filters a link, mapLinkToRoute translates it, and openRoute either hands the route to
 * the navigator or parks it in the shared DeepLinkState. finishStartupNavigation then marks the
 * state ready and opens the parked route, or the dashboard when there is none. Until that call,
 * routes are only stored, so it has to run once per start-up and again after resetDeepLinkState.
 */
#include "app/deep_link_handler.h"

#include "core/log.h"

#include <QTimer>
#include <QUrlQuery>

namespace qw {

// Built on the first call and returned by reference, so callers read and change the same object.
DeepLinkState& deepLinkState() {
    static DeepLinkState state;
    return state;
}

// This also clears deepLinksReady and drops a parked route, so later links wait again for
// finishStartupNavigation.
void resetDeepLinkState() { deepLinkState() = DeepLinkState{}; }

namespace {

// Keys are compared with the link's host, which QUrl lower-cases, so a key with capitals would not
// match.
const QMap<QString, QString>& fixedActions() {
    static const QMap<QString, QString> m = {
        {"show-dashboard", "/dashboard"},
        {"show-jobs", "/jobs"},
        {"show-clients", "/clients"},
        {"show-invoices", "/invoices"},
        {"show-expenses", "/expenses"},
        {"show-inventory", "/inventory"},
        {"show-todo", "/todo"},
        {"show-calendar", "/calendar"},
        {"show-reports", "/reports"},
        {"show-vehicles", "/vehicles"},
        {"show-properties", "/properties"},
        {"show-inbound", "/inbound"},
        {"show-settings", "/settings"},
        {"show-vault", "/vault"},
        {"show-tv-management", "/tv-management"},
        {"create-job", "/jobs?action=create"},
        {"create-client", "/clients?action=create"},
        {"create-expense", "/expenses?action=create"},
        {"create-todo", "/todo?action=create"},
        {"create-invoice", "/invoices?action=create"},
        {"create-vehicle", "/vehicles?action=create"},
        {"create-inventory", "/inventory?action=create"},
        {"create-inbound", "/inbound?action=create"},
        {"create-inventory-item", "/inventory?action=create"},
        {"create-property", "/properties?action=create"},
        {"create-vault-entry", "/vault?action=create"},
        {"show-client-jobs", "/jobs"},
        {"show-client-invoices", "/invoices"},
        {"show-vehicle-jobs", "/jobs"},
    };
    return m;
}

// Prefixes to which the encoded id is appended directly, hence the trailing slash: "/jobs/" and
// "J7" give "/jobs/J7".
const QMap<QString, QString>& idActions() {
    static const QMap<QString, QString> m = {{"show-job", "/jobs/"},
                                             {"show-client", "/clients/"},
                                             {"show-invoice", "/invoices/"},
                                             {"show-vehicle", "/vehicles/"}};
    return m;
}

// Escapes separators as well, so "a/b" becomes "a%2Fb" and stays one path segment. The result is
// plain ASCII, which makes the Latin-1 conversion lossless.
QString encodeComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// For a repeated key the last value wins, because insert replaces the earlier one.
QMap<QString, QString> queryMap(const QUrl& link) {
    QMap<QString, QString> out;
    for (const auto& [k, v] : QUrlQuery(link).queryItems(QUrl::FullyDecoded)) out.insert(k, v);
    return out;
}

// The link's query re-encoded pair by pair, so nothing in it can change the route's shape.
QString encodedQuery(const QUrl& link) {
    // Order and repeated keys survive here, unlike in queryMap; a link without a query gives an
    // empty string.
    QStringList parts;
    for (const auto& [k, v] : QUrlQuery(link).queryItems(QUrl::FullyDecoded))
        parts << encodeComponent(k) + QLatin1Char('=') + encodeComponent(v);
    return parts.join(QLatin1Char('&'));
}

}  // namespace

// Has side effects for the two payment actions, so call it once per accepted link. An unknown
// action ends at the dashboard, while an unusable payment return or search gives no route.
std::optional<QString> mapLinkToRoute(const QUrl& link) {
    const QString action = link.host();
    // Empty parts are skipped, so "/job//J7/" gives "job" and "J7".
    QStringList segments = link.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    debugLog(QStringLiteral("[DeepLink] received: ") + link.toString() + QStringLiteral(" (action=") + action +
             QStringLiteral(", segments=[") + segments.join(QStringLiteral(", ")) + QStringLiteral("])"));

    if (action == QLatin1String("sumup-result")) {
        // Published before the origin is examined, so the result is delivered even when no route
        // follows.
        handlePaymentReturn(queryMap(link));
        // value() yields an empty string past the end, so short paths need no length check.
        const QString origin = segments.value(0);
        const QString reference = segments.value(1);
        if (origin == QLatin1String("job") && !reference.isEmpty())
            return QStringLiteral("/jobs/") + encodeComponent(reference);
        if (origin == QLatin1String("quick")) return QStringLiteral("/dashboard");
        if (origin == QLatin1String("pos")) return QStringLiteral("/pos");
        return std::nullopt;
    }
    if (action == QLatin1String("sumup-connected")) {
        handlePaymentConnect(queryMap(link));
        return QStringLiteral("/settings");
    }
    if (fixedActions().contains(action)) {
        QString route = fixedActions().value(action);
        // For example, "create-job" with "client=C1" gives "/jobs?action=create&client=C1", and
        // "show-jobs" with "x=1" gives "/jobs?x=1".
        const QString query = encodedQuery(link);
        // A create route already has a query: the link's pairs join it, so "action" stays intact.
        if (!query.isEmpty()) route += (route.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
        return route;
    }
    if (idActions().contains(action)) {
        // With a missing or empty id the code falls through to the dashboard at the end.
        const QString id = QUrlQuery(link).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (!id.isEmpty()) return idActions().value(action) + encodeComponent(id);
    }
    if (action == QLatin1String("open")) {
        static const QStringList modules = {"dashboard",  "inventory", "inbound",  "clients",  "vehicles",
                                            "properties", "jobs",      "invoices", "expenses", "reports",
                                            "todo",       "calendar",  "settings", "vault",    "tv-management"};
        // Only the first segment counts: "open/jobs/J7" leads to "/jobs".
        if (segments.isEmpty()) return QStringLiteral("/dashboard");
        if (modules.contains(segments.first())) return QStringLiteral("/") + segments.first();
        debugLog(QStringLiteral("[DeepLink] unknown route: ") + segments.first() + QStringLiteral(" → dashboard"));
        return QStringLiteral("/dashboard");
    }
    if (action == QLatin1String("search")) {
        static const QStringList modules = {"clients", "jobs", "invoices", "inventory", "vehicles"};
        // A search without a known module is dropped instead of opening the dashboard; a missing
        // search text still opens the module, with an empty "q".
        if (segments.isEmpty() || !modules.contains(segments.first())) return std::nullopt;
        const QString q = QUrlQuery(link).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        return QStringLiteral("/") + segments.first() + QStringLiteral("?q=") + encodeComponent(q);
    }
    debugLog(QStringLiteral("[DeepLink] unknown action: ") + action + QStringLiteral(" → dashboard"));
    return QStringLiteral("/dashboard");
}

// The navigator is not owned and is used without a null check, so it must outlive the handler.
DeepLinkHandler::DeepLinkHandler(LinkNavigator* navigator, QObject* parent) : QObject(parent), navigator_(navigator) {}

// Also lifts an earlier stop(). The last link and its time are kept, so the repeat check carries
// over.
void DeepLinkHandler::start(const QString& initialLink) {
    stopped_ = false;
    if (!initialLink.isEmpty()) handleUri(QUrl(initialLink));
}

void DeepLinkHandler::handleUri(const QUrl& link) {
    if (stopped_ || link.scheme() != QLatin1String("quillworth")) return;
    const QString text = link.toString();
    const Instant now = Clock::now();
    // A dropped repeat does not renew the time. The same link at 0, 500 and 900 ms is handled,
    // dropped and handled again, since 900 is measured from 0.
    if (lastLink_ && *lastLink_ == text && lastLinkAt_ && (now - *lastLinkAt_).count() < kDuplicateWindowMicros) {
        debugLog(QStringLiteral("[DeepLinkHandler] Duplicate deep link suppressed: ") + text);
        return;
    }
    // Recorded before mapping, so a repeated payment link is not published twice within the
    // window, even if it has no route.
    lastLink_ = text;
    lastLinkAt_ = now;
    const std::optional<QString> route = mapLinkToRoute(link);
    if (!route) return;
    openRoute(*route);
}

void DeepLinkHandler::openRoute(const QString& route) {
    // Only in-app locations; anything else would not be a route of ours.
    if (stopped_ || !route.startsWith(QLatin1Char('/')) || route.startsWith(QLatin1String("//"))) return;
    DeepLinkState& state = deepLinkState();
    if (state.deepLinksReady) {
        debugLog(QStringLiteral("[DeepLinkHandler] Deep link (warm): navigating to ") + route);
        // Raised before the call so that code running inside openDeepLink already sees it; the
        // zero timer lowers it once control is back in the event loop.
        state.deepLinkNavigating = true;
        navigator_->openDeepLink(route);
        QTimer::singleShot(0, [] { deepLinkState().deepLinkNavigating = false; });
    } else {
        state.deepLinkNavigating = true;
        debugLog(QStringLiteral("[DeepLinkHandler] Deep link (cold): deferring route ") + route +
                 QStringLiteral(" until session ready"));
        // There is one slot: a later route replaces one still waiting.
        state.pendingDeepLinkRoute = route;
    }
}

void finishStartupNavigation(LinkNavigator& navigator) {
    DeepLinkState& state = deepLinkState();
    // Set before navigating, so a route arriving during the navigation opens directly instead of
    // being parked with nobody left to fetch it.
    state.deepLinksReady = true;
    if (!state.pendingDeepLinkRoute) {
        navigator.go(QStringLiteral("/dashboard"));
        return;
    }
    // Copied first, because reset() destroys the stored string.
    const QString route = *state.pendingDeepLinkRoute;
    state.pendingDeepLinkRoute.reset();
    state.deepLinkNavigating = true;
    navigator.openDeepLink(route);
}

}  // namespace qw
