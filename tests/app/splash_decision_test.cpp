/*
 * Checks which route decideStartRoute picks from a set of SplashFacts, and how the email
 * verification route is encoded. Each table row holds the facts, the expected outcome and route,
 * and whether a pending link is to be cleared. The facts are built from user(), a signed-in user
 * who has seen the welcome page, and with() changes just what the row is about. The parameterised
 * test then runs once for each row, under the row's name.
 */
#include "app/splash_decision.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

struct SplashCase {
    const char* name;
    SplashFacts facts;
    SplashOutcome outcome;
    const char* route;
    bool clearsPending;
};

// Leaves emailVerified at its default, which is how the row for a timed-out verification looks.
// Passing std::nullopt gives a user without an address.
SplashFacts user(std::optional<QString> email = QStringLiteral("a@b.c")) {
    SplashFacts f;
    f.hasSeenWelcome = true;
    f.hasSessionUser = true;
    f.userId = QStringLiteral("u-1");
    f.userEmail = std::move(email);
    return f;
}

// Takes the facts by value and returns the changed copy, so a row can alter a preset inside its
// initialiser without touching another row.
SplashFacts with(SplashFacts f, std::function<void(SplashFacts&)> change) {
    change(f);
    return f;
}

class SplashDecisionTable : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashDecisionTable, ChoosesTheFirstRoute) {
    const SplashCase& c = GetParam();
    const SplashDecision d = decideStartRoute(c.facts);
    EXPECT_EQ(int(d.outcome), int(c.outcome)) << c.name;
    EXPECT_EQ(d.route.toStdString(), std::string(c.route)) << c.name;
    EXPECT_EQ(d.clearsPendingLink, c.clearsPending) << c.name;
}

// Rows that set two competing facts fix the order of the rules: an unseen welcome page beats a
// session, and a navigating deep link beats both by giving no route at all.
const SplashCase kSplashCases[] = {
    {"deep_link_took_over", with(user(), [](SplashFacts& f) { f.deepLinksReady = f.deepLinkNavigating = true; }),
     SplashOutcome::none, "", false},
    {"first_run_wins_over_session", with(user(), [](SplashFacts& f) { f.hasSeenWelcome = false; }),
     SplashOutcome::welcome, "/welcome", true},
    {"first_run_signed_out", SplashFacts{}, SplashOutcome::welcome, "/welcome", true},
    {"no_session", with(SplashFacts{}, [](SplashFacts& f) { f.hasSeenWelcome = true; }), SplashOutcome::login, "/login",
     true},
    {"session_without_user", with(user(), [](SplashFacts& f) { f.userId.reset(); }), SplashOutcome::login, "/login",
     true},
    {"update_required", with(user(), [](SplashFacts& f) { f.updateRequired = true; }), SplashOutcome::updateRequired,
     "/update-required", true},
    {"unverified", with(user(), [](SplashFacts& f) { f.emailVerified = false; }), SplashOutcome::emailVerification,
     "/email-verification?email=a%40b.c&userId=u-1", true},
    {"unverified_without_email", with(user(std::nullopt), [](SplashFacts& f) { f.emailVerified = false; }),
     SplashOutcome::emailVerification, "/email-verification?email=&userId=u-1", true},
    {"verified", with(user(), [](SplashFacts& f) { f.emailVerified = true; }), SplashOutcome::finishStartup,
     "/dashboard", false},
    {"verification_timed_out_counts_as_verified", user(), SplashOutcome::finishStartup, "/dashboard", false},
    {"check_failed_finishes",
     with(user(),
          [](SplashFacts& f) {
              // The failed check has to win over the unverified address; the other way round, this
              // row would end on the verification page.
              f.checkFailed = true;
              f.emailVerified = false;
          }),
     SplashOutcome::finishStartup, "/dashboard", false},
    {"ready_but_not_navigating_still_decides",
     with(user(),
          [](SplashFacts& f) {
              f.deepLinksReady = true;
              f.emailVerified = true;
          }),
     SplashOutcome::finishStartup, "/dashboard", false},
};

// The row name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Splash, SplashDecisionTable, ::testing::ValuesIn(kSplashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Left as they are, the & in the address would start a new query parameter and the ? and / in the
// id would blur the route's structure.
TEST(SplashDecision, VerificationRouteEncodesBothValues) {
    EXPECT_EQ(emailVerificationRoute(QStringLiteral("a+b&c=d@x.io"), QStringLiteral("id/1?")).toStdString(),
              "/email-verification?email=a%2Bb%26c%3Dd%40x.io&userId=id%2F1%3F");
}

}  // namespace
}  // namespace qw
