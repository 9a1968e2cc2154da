#include "app/app_navigator.h"
#include "platform/diagnostics/error_reporter.h"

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

}  // namespace
}  // namespace qw
