/*
 * Keeps a stack of pages inside a QStackedWidget and builds pages by matching a location against
 * registered patterns. Pages come in through addEntry and leave through removeTop, which fires the
 * entry's notifier and so resumes the coroutine that the pusher may be awaiting. Routers also
 * enter themselves in a process-wide list, through which a widget finds the innermost router
 * around it. Routes have to be registered before their locations are opened, since an unmatched
 * location gets the not-found page.
 */
#include "ui/app_router.h"

#include "core/async.h"
#include "core/log.h"
#include "ui/hero_flights.h"

#include <QCoroSignal>
#include <QLabel>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

namespace qw {

PageRoute appPageRoute(std::function<QWidget*(AppRouter& router)> builder, bool fullscreenDialog) {
    return PageRoute{std::move(builder), fullscreenDialog, {}};
}

namespace {
// Every live router, for finding the one a widget sits in.
QList<AppRouter*>& liveRouters() {
    // Holds plain pointers: the constructor adds a router and the destructor takes it out, so none
    // stays listed after its end.
    static QList<AppRouter*> routers;
    return routers;
}
}  // namespace

AppRouter* routerOfWidget(const QWidget* widget) {
    AppRouter* best = nullptr;
    for (AppRouter* r : liveRouters()) {
        QStackedWidget* stack = r->stack();
        // The stack widget itself counts as inside its router; a null widget is in none, so the
        // result is null.
        if (!stack || !widget || (stack != widget && !stack->isAncestorOf(widget))) continue;
        // A router nested in another's page is the nearer one.
        if (!best || best->stack()->isAncestorOf(stack)) best = r;
    }
    return best;
}

bool canPopRoute(const QWidget* widget) {
    const AppRouter* router = routerOfWidget(widget);
    return router && router->canPop();
}

// Without a parent of its own the router belongs to the stack widget and is destroyed with it.
AppRouter::AppRouter(QStackedWidget* stack, QObject* parent) : QObject(parent ? parent : stack), stack_(stack) {
    liveRouters().append(this);
    notFound_ = [](const RouteMatch& m) -> QWidget* {
        auto* l = new QLabel(m.location);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    new HeroFlights(this);
}

AppRouter::~AppRouter() {
    // Leaves the list first, so code resumed by the notifiers below can no longer find this
    // router.
    liveRouters().removeAll(this);
    // Callers still waiting on a page get nothing.
    for (const Entry& e : entries_)
        if (e.notifier) e.notifier->fire(QVariant(), false);
}

void AppRouter::addRoute(const QString& pattern, PageFactory factory) { routes_.append({pattern, std::move(factory)}); }

std::optional<RouteMatch> AppRouter::match(const QString& location) const {
    const QUrl url(location);
    const QString path = url.path();
    // mid(1) drops the empty part before the leading slash. "/jobs/7" gives "jobs" and "7";
    // "/jobs/" gives "jobs" and an empty part, which fits neither "/jobs" (other count) nor
    // "/jobs/:id" (empty parameter).
    const QStringList segs = path.split('/', Qt::KeepEmptyParts).mid(1);
    for (const auto& [pattern, factory] : routes_) {
        Q_UNUSED(factory);
        const QStringList pat = pattern.split('/', Qt::KeepEmptyParts).mid(1);
        if (pat.size() != segs.size()) continue;
        RouteMatch m;
        bool ok = true;
        for (int i = 0; i < pat.size() && ok; ++i) {
            if (pat[i].startsWith(':')) {
                if (segs[i].isEmpty())
                    ok = false;
                else
                    m.params.insert(pat[i].mid(1), segs[i]);
            } else if (pat[i] != segs[i]) {
                ok = false;
            }
        }
        if (!ok) continue;
        m.location = location;
        m.path = pattern;
        // A query key given twice keeps its last value, as insert overwrites: "?a=1&a=2" leaves 2.
        for (const auto& [k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) m.query.insert(k, v);
        return m;
    }
    return std::nullopt;
}

QWidget* AppRouter::build(const QString& location) {
    const auto m = match(location);
    if (m) {
        // match returns the pattern but not its factory, so it is looked up again by text; the
        // first hit is the route that matched, even if a pattern was registered twice.
        for (const auto& [pattern, factory] : routes_)
            if (pattern == m->path) return factory(*m);
    }
    debugLog(QStringLiteral("[AppRouter] no route for ") + location);
    RouteMatch unknown;
    unknown.location = location;
    return notFound_(unknown);
}

void AppRouter::addEntry(Entry entry) {
    // Sent while the outgoing page is still the current one; the pointer is null when the stack
    // widget is empty, as for a first page.
    emit pageSwitching(stack_->currentWidget(), false);
    stack_->addWidget(entry.page);
    stack_->setCurrentWidget(entry.page);
    entries_.append(entry);
    emit stackChanged();
}

void AppRouter::removeTop(const QVariant& value, bool hasValue) {
    // The entry goes before any signal is sent, so listeners already see the new depth() and
    // currentPage().
    Entry e = entries_.takeLast();
    emit pageSwitching(e.page, true);
    // The page below is shown before the old one is removed, so the stacked widget does not choose
    // a successor itself.
    if (!entries_.isEmpty() && entries_.last().page) stack_->setCurrentWidget(entries_.last().page);
    if (e.page) {
        stack_->removeWidget(e.page);
        // Deferred, because the pop may come from a handler of this very page; the pointer also
        // stays valid for the pagePopped listeners.
        e.page->deleteLater();
    }
    emit pagePopped(e.page, value, hasValue);
    // Fired last, so a pusher resumed by it finds the page already off the stack.
    if (e.notifier) e.notifier->fire(value, hasValue);
}

// Takes every page off, the root included, and their waiting pushers complete with nothing. The
// new page is built only after that, so its factory sees an empty router, and stackChanged is sent
// once, by addEntry.
void AppRouter::go(const QString& location) {
    while (!entries_.isEmpty()) removeTop(QVariant(), false);
    addEntry({build(location), location, false, {}});
}

QCoro::Task<std::optional<QVariant>> AppRouter::awaitPop(PagePopNotifier* notifier) {
    // The coroutine owns the notifier: it fires exactly once.
    std::unique_ptr<PagePopNotifier> owned(notifier);
    // A QCoro task starts running at once, so the wait on the signal is in place when push
    // returns, and a pop from then on is caught.
    const auto [value, hasValue] = co_await qCoro(notifier, &PagePopNotifier::popped);
    if (!hasValue) co_return std::nullopt;
    co_return value;
}

// Not a coroutine itself: the page is on the stack when this returns, whether or not the task is
// awaited.
QCoro::Task<std::optional<QVariant>> AppRouter::push(const QString& location) {
    QWidget* page = build(location);
    auto* notifier = new PagePopNotifier();
    addEntry({page, location, false, notifier});
    return awaitPop(notifier);
}

QCoro::Task<std::optional<QVariant>> AppRouter::pushRoute(PageRoute route) {
    QWidget* page = route.builder ? route.builder(*this) : new QWidget();
    auto* notifier = new PagePopNotifier();
    addEntry({page, route.location, route.fullscreenDialog, notifier});
    return awaitPop(notifier);
}

bool AppRouter::pop(const QVariant& value) {
    if (!canPop()) return false;
    // An invalid QVariant still counts as a value here, so the pusher can tell it from
    // popWithoutValue, which completes with nullopt.
    removeTop(value, true);
    emit stackChanged();
    return true;
}

bool AppRouter::popWithoutValue() {
    if (!canPop()) return false;
    removeTop(QVariant(), false);
    emit stackChanged();
    return true;
}

QStringList AppRouter::locations() const {
    QStringList out;
    for (const auto& e : entries_) out << e.location;
    return out;
}

// Also null when the top page was destroyed from elsewhere, as the entry holds a QPointer.
QWidget* AppRouter::currentPage() const { return entries_.isEmpty() ? nullptr : entries_.last().page.data(); }

bool AppRouter::isFullscreenDialog(QWidget* page) const {
    for (const auto& e : entries_)
        if (e.page == page) return e.fullscreenDialog;
    return false;
}

QWidget* NavigatorKey::currentContext() const { return router ? router->stack()->window() : nullptr; }

NavigatorKey& rootNavigatorKey() {
    static NavigatorKey key{QStringLiteral("root"), {}};
    return key;
}

const QSet<QString>& deepLinkModules() {
    static const QSet<QString> modules = {"todo", "inbound", "invoices", "jobs", "inventory", "clients", "vehicles"};
    return modules;
}

void openDeepLink(AppRouter& router, const QString& location) {
    const QUrl url(location);
    QString path = url.path();
    QStringList segments;
    if (path.startsWith('/'))
        segments = path.mid(1).split('/', Qt::KeepEmptyParts);
    else
        segments = path.split('/', Qt::KeepEmptyParts);
    // "/jobs/7?tab=2" goes to "/jobs" and pushes the full location with its query, so back leads
    // to the list. "/jobs/7/edit" has three segments and "/jobs/" an empty second one, so both go
    // straight to the router.
    if (segments.size() == 2 && !segments[1].isEmpty() && deepLinkModules().contains(segments[0])) {
        router.go(QStringLiteral("/") + segments[0]);
        // Nothing waits for the detail page's result.
        detach(router.push(location), &router, QStringLiteral("AppRouter"));
        return;
    }
    router.go(location);
}

}  // namespace qw
