#pragma once
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include <QCoroTask>

namespace qw {

class AppRouter;

// Fires once when its page leaves the stack.
class PagePopNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire(const QVariant& value, bool hasValue) {
        if (fired_) return;
        fired_ = true;
        emit popped(value, hasValue);
    }

signals:
    void popped(QVariant value, bool hasValue);

private:
    bool fired_ = false;
};

// A matched location: its path parameters (":id") and query.
struct RouteMatch {
    QString location;
    QString path;
    QMap<QString, QString> params;
    QMap<QString, QString> query;
};

// A page to push: its builder gets the router it is shown in.
struct PageRoute {
    std::function<QWidget*(AppRouter& router)> builder;
    bool fullscreenDialog = false;
    QString location;  // what locations() reports for it; empty for plain pushed pages
};

// The standard page route. With fullscreenDialog the page is shown as a full-screen
// dialog (a close control in place of back).
PageRoute appPageRoute(std::function<QWidget*(AppRouter& router)> builder, bool fullscreenDialog = false);

// The page stack of the main window over a stacked widget, with a table of locations.
class AppRouter : public QObject {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*(const RouteMatch& match)>;

    explicit AppRouter(QStackedWidget* stack, QObject* parent = nullptr);
    ~AppRouter() override;

    // "/jobs", "/jobs/:id"; the first registered pattern that matches wins.
    void addRoute(const QString& pattern, PageFactory factory);
    // Page for locations without a route.
    void setNotFoundPage(PageFactory factory) { notFound_ = std::move(factory); }
    std::optional<RouteMatch> match(const QString& location) const;

    // Replaces the whole stack by the location's page.
    void go(const QString& location);
    // Pushes the location's page; completes with the value it is popped with, or nothing.
    QCoro::Task<std::optional<QVariant>> push(const QString& location);
    QCoro::Task<std::optional<QVariant>> pushRoute(PageRoute route);
    // Pops the top page with a value / without one. The root page is never popped.
    bool pop(const QVariant& value);
    bool popWithoutValue();
    bool canPop() const { return entries_.size() > 1; }

    int depth() const { return int(entries_.size()); }
    QStringList locations() const;
    QWidget* currentPage() const;
    bool isFullscreenDialog(QWidget* page) const;
    QStackedWidget* stack() const { return stack_; }

signals:
    // The shown page is about to change (back: the top page leaves); stackChanged follows.
    void pageSwitching(QWidget* from, bool back);
    void stackChanged();
    void pagePopped(QWidget* page, QVariant value, bool hasValue);

private:
    struct Entry {
        QPointer<QWidget> page;
        QString location;
        bool fullscreenDialog = false;
        QPointer<PagePopNotifier> notifier;
    };
    QWidget* build(const QString& location);
    void addEntry(Entry entry);
    void removeTop(const QVariant& value, bool hasValue);
    static QCoro::Task<std::optional<QVariant>> awaitPop(PagePopNotifier* notifier);

    QStackedWidget* stack_;
    QList<QPair<QString, PageFactory>> routes_;
    PageFactory notFound_;
    QList<Entry> entries_;
};

// The process-wide key of the root navigator ("root"): code without a screen of its own
// reaches the main window's router and window through it.
struct NavigatorKey {
    QString debugLabel;
    QPointer<AppRouter> router;
    // The main window (where sheets and dialogs above everything open), or none.
    QWidget* currentContext() const;
};
NavigatorKey& rootNavigatorKey();

// What closes a pushed page with a value or without one, but only while that page is the one
// shown: a late close, after the user has already left the page, pops nothing else.
template <class Value> std::function<void(std::optional<Value>)> popWhileShown(AppRouter* router, QWidget* page) {
    return [r = QPointer<AppRouter>(router), self = QPointer<QWidget>(page)](std::optional<Value> result) {
        if (!r || !self || r->currentPage() != self) return;
        if (result)
            r->pop(QVariant::fromValue(*result));
        else
            r->popWithoutValue();
    };
}

// The router whose page stack holds the widget (the innermost one), or none.
AppRouter* routerOfWidget(const QWidget* widget);
// Whether the widget sits in a router with a page to go back to; false outside any router.
bool canPopRoute(const QWidget* widget);

// First path segments of in-app links that open a list with a detail page above it.
const QSet<QString>& deepLinkModules();
// Opens an in-app location: "/<module>/<id>" goes to the module's list and pushes the
// detail on it; anything else is handed to go unchanged.
void openDeepLink(AppRouter& router, const QString& location);

}  // namespace qw
