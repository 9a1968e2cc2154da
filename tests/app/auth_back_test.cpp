/*
 * Runs the auth header's back handler over a table of cases and compares the exact steps it takes,
 * in order. Each case gets its own navigator, made of lambdas that append to a string list, so a
 * wrong order fails just as a missing step does.
 */
#include "app/auth/auth_layout.h"
#include "backend/backend_fixture.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::runTask;

// The header's back button: back when the navigator can go back; otherwise the header's own
// action first, then its fallback route ("/login" when it has none).
TEST(AuthHeaderBack, GoesBackElseRunsItsActionThenItsFallback) {
    struct Case {
        const char* name;
        bool canPop;
        std::optional<QString> backRoute;
        bool ownAction;
        QStringList steps;
    };
    // The first case sets a route and an action as well, so it shows that a successful pop keeps
    // both from running.
    const std::vector<Case> cases = {
        {"can go back", true, QStringLiteral("/welcome"), true, {"pop"}},
        {"first page, no route", false, std::nullopt, false, {"go /login"}},
        {"first page, own route", false, QStringLiteral("/welcome"), false, {"go /welcome"}},
        {"own action first", false, std::nullopt, true, {"action", "go /login"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList steps;
        AuthNav nav;
        nav.go = [&](const QString& l) { steps << "go " + l; };
        nav.push = [&](const QString& l) { steps << "push " + l; };
        // A refused pop records nothing and returns false, which is what sends the handler on to
        // the action and the route.
        nav.pop = [&] {
            if (c.canPop) steps << "pop";
            return c.canPop;
        };
        nav.hasSession = [] { return false; };
        AuthLayoutOptions options;
        options.showBackButton = true;
        options.backRoute = c.backRoute;
        if (c.ownAction)
            options.onBack = [&]() -> QCoro::Task<void> {
                steps << "action";
                co_return;
            };
        AuthLayout layout(new QWidget, options, nav);
        runTask(layout.authHeaderBack());
        EXPECT_EQ(steps, c.steps);
    }
}

}  // namespace
}  // namespace qw
