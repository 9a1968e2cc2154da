/*
 * Checks the router that keeps a stack of pages, with their locations, in a QStackedWidget. The
 * fixture registers a list and a detail route for eight modules and starts on "/", so its tests
 * begin at depth 1, and the page labels spell out what was matched. push() hands back a pending
 * result that finishes when its page is popped or go() replaces the stack; tests settle the clock
 * before reading it. Later tests cover how a widget finds its router and how openDeepLink() puts a
 * detail page above its list.
 */
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

#include "ui/app_router.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

class RouterTest : public UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        stack = new QStackedWidget(window.get());
        router = new AppRouter(stack);
        for (const char* module :
             {"todo", "inbound", "invoices", "jobs", "inventory", "clients", "vehicles", "properties"}) {
            const QString m = QString::fromLatin1(module);
            // Captured by value, because the builder runs after this pass of the loop has ended.
            router->addRoute("/" + m, [m](const RouteMatch&) { return label(m + " list"); });
            router->addRoute("/" + m + "/:id", [m](const RouteMatch& match) {
                // Lets a test read the match off the page: "/invoices/9?tab=items" gives "invoices
                // 9 tab=items".
                QString text = m + " " + match.params.value("id");
                if (match.query.contains("tab")) text += " tab=" + match.query.value("tab");
                return label(text);
            });
        }
        router->addRoute("/", [](const RouteMatch&) { return label("home"); });
        router->go("/");
    }
    static QWidget* label(const QString& text) {
        auto* l = new QLabel(text);
        l->setObjectName("page");
        return l;
    }
    QString currentText() const {
        auto* l = qobject_cast<QLabel*>(router->currentPage());
        // Empty if the current page is missing or no QLabel, so a comparison fails without a
        // crash.
        return l ? l->text() : QString();
    }

    QStackedWidget* stack = nullptr;
    AppRouter* router = nullptr;
};

TEST_F(RouterTest, PushPopReturnsValueToTheCaller) {
    auto out = test::track(router->push("/jobs/7"));
    EXPECT_EQ(router->depth(), 2);
    EXPECT_EQ(currentText(), "jobs 7");
    EXPECT_EQ(stack->currentWidget(), router->currentPage());
    EXPECT_FALSE(out->done);
    // True means that a page was taken away. The waiting result is read after settle(), since it
    // need not arrive inside pop().
    EXPECT_TRUE(router->pop(QVariant("saved")));
    clock->settle();
    ASSERT_TRUE(out->done);
    ASSERT_TRUE(out->value.has_value());
    EXPECT_EQ(out->value->toString(), "saved");
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(currentText(), "home");
    // The root page is never popped.
    EXPECT_FALSE(router->pop(QVariant(1)));
    EXPECT_EQ(router->depth(), 1);
}

TEST_F(RouterTest, PopWithoutValueAndGoCompleteWithNothing) {
    auto a = test::track(router->push("/jobs/1"));
    router->popWithoutValue();
    clock->settle();
    ASSERT_TRUE(a->done);
    // Finished but empty, which lets a caller tell a plain back from a pop that carries a value.
    EXPECT_FALSE(a->value.has_value());

    auto b = test::track(router->push("/clients/2"));
    auto c = test::track(router->push("/clients/3"));
    // Replaces the whole stack: "/", "/clients/2" and "/clients/3" give way to "/invoices" alone.
    // Both pending pushes must still finish, or their callers would wait for ever.
    router->go("/invoices");
    clock->settle();
    EXPECT_TRUE(b->done && c->done);
    EXPECT_FALSE(b->value.has_value());
    EXPECT_FALSE(c->value.has_value());
    EXPECT_EQ(router->locations(), QStringList{"/invoices"});
}

TEST_F(RouterTest, AClosePopsItsPageOnlyWhileThatPageIsShown) {
    auto form = test::track(router->push("/jobs/1"));
    QWidget* formPage = router->currentPage();
    // Bound to the form's page, not to whatever is on top at the time of the call. It is called
    // three times below: with the form covered, shown and gone.
    const auto closeForm = popWhileShown<QVariantMap>(router, formPage);
    // Another page above the form: a late close of the form must not pop that one.
    auto above = test::track(router->push("/clients/2"));
    closeForm(QVariantMap{{"id", "1"}});
    clock->settle();
    EXPECT_EQ(router->depth(), 3);
    EXPECT_FALSE(above->done);
    EXPECT_TRUE(router->popWithoutValue());
    clock->settle();
    closeForm(QVariantMap{{"id", "1"}});
    clock->settle();
    ASSERT_TRUE(form->done);
    ASSERT_TRUE(form->value.has_value());
    EXPECT_EQ(form->value->toMap().value("id").toString(), "1");
    EXPECT_EQ(router->depth(), 1);
    // Closing a page that is gone does nothing.
    closeForm(std::nullopt);
    EXPECT_EQ(router->depth(), 1);
}

TEST_F(RouterTest, PageRouteResultAndFullscreenDialog) {
    QPointer<QWidget> built;
    // The builder must run inside pushRoute(), as built is checked with no settle in between. The
    // trailing true is what isFullscreenDialog() reports.
    auto out = test::track(router->pushRoute(appPageRoute(
        [&](AppRouter&) {
            built = new QLabel("editor");
            return built.data();
        },
        true)));
    ASSERT_TRUE(built);
    EXPECT_TRUE(router->isFullscreenDialog(built));
    EXPECT_EQ(router->currentPage(), built.data());
    router->pop(QVariant(5));
    clock->settle();
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->value->toInt(), 5);
}

// A widget asks the router of the nearest page stack it sits in: none outside any, and a router
// nested in a page wins over the outer one.
TEST_F(RouterTest, RouterOfWidgetIsTheNearestEnclosingOne) {
    QWidget loose;
    EXPECT_EQ(routerOfWidget(&loose), nullptr);
    EXPECT_EQ(routerOfWidget(nullptr), nullptr);
    EXPECT_EQ(routerOfWidget(router->currentPage()), router);
    EXPECT_FALSE(router->canPop());

    test::track(router->push("/jobs/1"));
    // A child of a page and not a page itself, so the lookup has to climb through the parents.
    auto* inside = new QWidget(router->currentPage());
    EXPECT_EQ(routerOfWidget(inside), router);
    EXPECT_TRUE(routerOfWidget(inside)->canPop());

    auto* innerStack = new QStackedWidget(router->currentPage());
    AppRouter inner(innerStack);
    inner.addRoute("/", [](const RouteMatch&) { return label("inner"); });
    inner.go("/");
    EXPECT_EQ(routerOfWidget(inner.currentPage()), &inner);
    // inside is a sibling of innerStack, not within it, so a second router in the same page must
    // not change its answer.
    EXPECT_EQ(routerOfWidget(inside), router);
}

// Going back needs a router holding more than one page; a nested router's first page answers
// for its own router, not for the one around it.
TEST_F(RouterTest, CanPopRouteNeedsARouterWithAPageBelow) {
    QWidget loose;
    // Asked while the depth is 1; the push below makes it 2, which is what turns the answer to
    // true for the pushed page and its child.
    EXPECT_FALSE(canPopRoute(router->currentPage())) << "first page, nothing below";
    test::track(router->push("/jobs/1"));
    QWidget* pushed = router->currentPage();
    auto* child = new QWidget(pushed);
    auto* innerStack = new QStackedWidget(pushed);
    AppRouter inner(innerStack);
    inner.addRoute("/", [](const RouteMatch&) { return label("inner"); });
    inner.go("/");
    const struct {
        const char* name;
        const QWidget* widget;
        bool canPop;
    } cases[] = {
        {"outside any router", &loose, false},
        {"no widget", nullptr, false},
        {"pushed page", pushed, true},
        {"child of the pushed page", child, true},
        {"first page of a nested router", inner.currentPage(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canPopRoute(c.widget), c.canPop);
    }
}

TEST_F(RouterTest, UnknownLocationShowsNotFoundPage) {
    router->go("/nowhere/at/all");
    // The location is kept as asked for, with no redirect to "/".
    EXPECT_EQ(router->locations(), QStringList{"/nowhere/at/all"});
    EXPECT_NE(router->currentPage(), nullptr);
}

// Two filled segments of a deep-link module become two entries, and the query stays with the
// detail. "/properties/4" has a route, but its module is not in deepLinkModules(), so it stays a
// single entry.
TEST_F(RouterTest, DeepLinksOpenListThenDetail) {
    struct Case {
        QString location;
        QStringList expectedStack;
        QString top;
    };
    // The cases share one router with no reset, so each expected list also shows that the stack of
    // the case before is dropped. An empty top leaves the page text unchecked.
    const std::vector<Case> cases = {
        {"/jobs/abc", {"/jobs", "/jobs/abc"}, "jobs abc"},
        {"/invoices/9?tab=items", {"/invoices", "/invoices/9?tab=items"}, "invoices 9 tab=items"},
        {"/jobs/", {"/jobs/"}, ""},                            // empty second segment: handed to go unchanged
        {"/jobs", {"/jobs"}, "jobs list"},                     // one segment
        {"/jobs/1/notes", {"/jobs/1/notes"}, ""},              // a third segment
        {"/properties/4", {"/properties/4"}, "properties 4"},  // module without deep links
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        openDeepLink(*router, c.location);
        EXPECT_EQ(router->locations(), c.expectedStack);
        if (!c.top.isEmpty()) {
            EXPECT_EQ(currentText(), c.top);
        }
    }
}

TEST_F(RouterTest, SameDeepLinkTwiceKeepsOneListAndOneDetail) {
    openDeepLink(*router, "/clients/5");
    openDeepLink(*router, "/clients/5");
    EXPECT_EQ(router->locations(), (QStringList{"/clients", "/clients/5"}));
    // Counts widgets as well as locations, with no settle before it: the pages of the first
    // opening must already have left the QStackedWidget.
    EXPECT_EQ(stack->count(), 2);
    router->popWithoutValue();
    EXPECT_EQ(currentText(), "clients list");
}

TEST(DeepLinkModules, FixedSet) {
    EXPECT_EQ(deepLinkModules(),
              (QSet<QString>{"todo", "inbound", "invoices", "jobs", "inventory", "clients", "vehicles"}));
    EXPECT_EQ(rootNavigatorKey().debugLabel, "root");
    // Equal addresses: both calls return the same object, not a fresh copy.
    EXPECT_EQ(&rootNavigatorKey(), &rootNavigatorKey());
}

}  // namespace
}  // namespace qw
