#include "app/app_navigator.h"
#include "platform/diagnostics/error_reporter.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace qw {
namespace {

// A router with a page per pattern; each page is a label naming its location.
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const QString& p : topLevelRoutePatterns() + shellRoutePatterns())
            router.addRoute(p, [](const RouteMatch& m) { return new QLabel(m.location); });
        router.setNotFoundPage([](const RouteMatch& m) { return new QLabel("not found: " + m.location); });
    }
    QString shown() const { return static_cast<QLabel*>(router.currentPage())->text(); }

    QStackedWidget stack;
    AppRouter router{&stack};
    RedirectInputs base;
    AppNavigator nav{&router, [this](const QString& link, const QString& path) {
                         RedirectInputs in = base;
                         in.link = link;
                         in.matchedPath = path;
                         return in;
                     }};
};

TEST_F(NavigatorTest, SignedOutLandsOnLoginAndSignedInOnTheTarget) {
    nav.go("/clients");
    EXPECT_EQ(shown(), "/login");
    base.signedIn = true;
    nav.refresh();  // the sign-in re-runs the guard for the current page
    EXPECT_EQ(shown(), "/dashboard");
    nav.go("/jobs?action=create&client=C1");
    EXPECT_EQ(shown(), "/jobs?action=create&client=C1");
    base.signedIn = false;
    nav.refresh();  // a sign-out anywhere lands on the login
    EXPECT_EQ(shown(), "/login");
}

TEST_F(NavigatorTest, DeepLinkDetailOpensAboveItsList) {
    base.signedIn = true;
    nav.openDeepLink("/jobs/J7");
    EXPECT_EQ(router.locations(), (QStringList{"/jobs", "/jobs/J7"}));
}

TEST_F(NavigatorTest, TheFormLinksPageIsNoClientRecord) {
    base.signedIn = true;
    nav.go("/clients/form-links");
    EXPECT_EQ(router.match("/clients/form-links")->path, "/clients/form-links");
    EXPECT_TRUE(router.match("/clients/form-links")->params.isEmpty()) << "not read as a client id";
    EXPECT_EQ(router.match("/clients/c1")->params.value("id"), "c1");
}

TEST_F(NavigatorTest, SchemeLinkHandedToTheRouterIsMapped) {
    base.signedIn = true;
    nav.go("quillworth://show-client?id=C1");
    EXPECT_EQ(shown(), "/clients/C1");
}

TEST_F(NavigatorTest, RedirectLoopStopsAfterFiveRedirects) {
    base.signedIn = true;
    base.setupPending = true;  // every location goes to "/setup", which itself is never redirected
    nav.go("/clients");
    EXPECT_EQ(shown(), "/setup");
    int calls = 0;
    AppNavigator pingPong(&router, [&calls](const QString& link, const QString&) {
        ++calls;
        RedirectInputs in;
        // alternate between two links of the app's scheme
        in.link = link == "/jobs" ? "quillworth://show-clients" : "quillworth://show-jobs";
        return in;
    });
    EXPECT_FALSE(pingPong.resolve("/jobs").has_value());
    EXPECT_EQ(calls, kRedirectLimit + 1);
    pingPong.go("/jobs");
    EXPECT_EQ(shown(), "not found: " + AppNavigator::redirectLoopLocation());
}

TEST_F(NavigatorTest, ExtraObjectOnlyReachesTheTargetItWasGivenFor) {
    base.signedIn = true;
    nav.goWithExtra("/update-required", QVariant(42));
    EXPECT_EQ(nav.extra().toInt(), 42);
    nav.goWithExtra("/login", QVariant(7));  // redirected to the dashboard
    EXPECT_EQ(shown(), "/dashboard");
    EXPECT_FALSE(nav.extra().isValid());
}

TEST_F(NavigatorTest, EveryNavigationReachesTheErrorReportersScreenList) {
    QTemporaryDir support;
    ErrorReporter::Deps deps;
    deps.processHooks = false;
    deps.supportDir = [&] { return support.path(); };
    ErrorReporter reporter(deps);
    reporter.install();
    ErrorReporter::setInstance(&reporter);
    base.signedIn = true;
    nav.go("/clients");
    nav.go("/clients");
    nav.go("/jobs/0b7e3f50-1234-4abc-8def-0123456789ab?tab=1");
    ErrorReporter::setInstance(nullptr);
    EXPECT_EQ(reporter.screens(), (QStringList{"/clients", "/jobs/:id"}));
}

// A shown window whose pages are plain colours, one per location, on the app's routes.
class PageFadeTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        stack = new QStackedWidget(window.get());
        stack->setGeometry(window->rect());
        stack->show();
        router = new AppRouter(stack);
        for (const QString& p : topLevelRoutePatterns() + shellRoutePatterns())
            router->addRoute(p, [](const RouteMatch& m) {
                auto* page = new QWidget();
                page->setAutoFillBackground(true);
                QPalette pal = page->palette();
                pal.setColor(QPalette::Window, colourOf(m.location));
                page->setPalette(pal);
                return page;
            });
        nav = std::make_unique<AppNavigator>(router, [this](const QString& link, const QString& path) {
            RedirectInputs in;
            in.signedIn = signedIn;
            in.link = link;
            in.matchedPath = path;
            return in;
        });
    }
    void TearDown() override {
        nav.reset();
        UiFixture::TearDown();
    }
    static QColor colourOf(const QString& location) {
        if (location == "/login") return Qt::red;
        if (location == "/welcome") return Qt::green;
        if (location == "/forgot-password") return Qt::magenta;
        if (location == "/dashboard") return Qt::blue;
        return Qt::yellow;
    }
    // What the window shows in its middle.
    QColor seen() const { return stack->grab().toImage().pixelColor(stack->width() / 2, stack->height() / 2); }

    QStackedWidget* stack = nullptr;
    AppRouter* router = nullptr;
    std::unique_ptr<AppNavigator> nav;
    bool signedIn = false;
};

// Leaving the login or welcome page, its picture fades out over the next page in 240 ms;
// other pages, a page only covered by a push and reduced motion switch at once.
TEST_F(PageFadeTest, LeavingTheLoginOrWelcomePageFadesItOutOver240Ms) {
    struct Case {
        const char* what;
        QString from;
        bool signIn;  // before leaving: the dashboard is for signed-in users
        QString to;
        bool push;
        bool reduced;
        bool fades;
    };
    const std::vector<Case> cases = {
        {"login to dashboard", "/login", true, "/dashboard", false, false, true},
        {"welcome to dashboard", "/welcome", true, "/dashboard", false, false, true},
        {"welcome to login", "/welcome", false, "/login", false, false, true},
        {"dashboard to clients", "/dashboard", true, "/clients", false, false, false},
        {"forgot password pushed over login", "/login", false, "/forgot-password", true, false, false},
        {"reduced motion", "/login", true, "/dashboard", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Motion::setReducedSource([r = c.reduced] { return r; });
        signedIn = c.from == "/dashboard";
        nav->go(c.from);
        clock->advance(600);  // the page has come in
        ASSERT_EQ(seen(), colourOf(c.from));
        signedIn = c.signIn;
        if (c.push)
            nav->push(c.to);
        else
            nav->go(c.to);
        clock->settle();
        ASSERT_EQ(nav->currentLocation(), c.to);
        const QColor arriving = colourOf(c.to);
        // The welcome page fades out over the login page fading in: only the start and the
        // end tell the pictures apart.
        if (c.fades) {
            EXPECT_EQ(seen(), colourOf(c.from)) << "the left page is still seen";
            if (c.to != "/login") {
                clock->advance(120);
                const QColor mid = seen();
                EXPECT_NE(mid, colourOf(c.from)) << "half way";
                EXPECT_NE(mid, arriving) << "half way";
            }
            clock->advance(100);
            EXPECT_NE(seen(), arriving) << "still fading at 220 ms";
            // The login page's own fade in lasts longer; elsewhere the arriving page is bare.
            if (c.to != "/login") {
                clock->advance(40);
                EXPECT_EQ(seen(), arriving) << "done by 260 ms";
            }
        } else {
            EXPECT_EQ(seen(), arriving) << "at once";
        }
        clock->advance(600);
        EXPECT_EQ(seen(), arriving);
        test::AnimClock::flushDeletes();
        EXPECT_EQ(stack->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), router->depth())
            << "nothing is left over the pages";
    }
    Motion::setReducedSource({});
}

// Coming back to the login page from a page pushed over it shows it again at once; only
// arriving at it fades it in.
TEST_F(PageFadeTest, TheLoginPageUncoveredByABackStepShowsAgainAtOnce) {
    nav->go("/login");
    QWidget* login = router->currentPage();
    clock->advance(100);
    EXPECT_NE(seen(), colourOf("/login")) << "a new login page fades in";
    clock->advance(500);
    ASSERT_EQ(seen(), colourOf("/login"));
    nav->push("/forgot-password");
    clock->settle();
    ASSERT_EQ(seen(), colourOf("/forgot-password"));
    ASSERT_TRUE(router->popWithoutValue());
    clock->settle();
    ASSERT_EQ(router->currentPage(), login) << "the covered page stayed alive";
    EXPECT_EQ(login->graphicsEffect(), nullptr);
    EXPECT_EQ(seen(), colourOf("/login")) << "at once";
    clock->advance(100);
    EXPECT_EQ(seen(), colourOf("/login"));
}

}  // namespace
}  // namespace qw
