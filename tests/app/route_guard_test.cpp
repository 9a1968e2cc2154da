/*
 * Checks the routing decision as a table: each row describes a link and the state of the app, and
 * names the route the user should be sent to. inputsOf() turns a row into RedirectInputs,
 * routeRedirect() decides, and the parameterised test compares the answer with the row. No window
 * or backend is involved, so a new rule can be covered by adding a row. A separate test keeps the
 * two lists of route patterns apart and pins their sizes.
 */
#include "app/route_guard.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace qw {
namespace {

// `unverified` is a signed-in user whose email is not yet confirmed, not a third state beside the
// two: inputsOf() sets both flags for it.
enum Who { signedOut, signedIn, unverified };

// The rows fill this by position, so the order of the fields is part of the table: moving one of
// the neighbouring bools would still compile and silently change what the rows mean.
struct GuardCase {
    const char* name;
    const char* link;
    Who who;
    bool setupPending = false;
    bool setupDone = false;
    bool updateRequired = false;
    bool navigating = false;
    bool ready = true;
    bool pending = false;
    const char* expected;  // "" = allowed
};

RedirectInputs inputsOf(const GuardCase& c) {
    RedirectInputs in;
    in.link = QString::fromUtf8(c.link);
    const QUrl url(in.link);
    // A link with the app's own scheme gets no matched path. For others the query is dropped:
    // "/jobs/J1?x=1" gives "/jobs/J1", while `link` keeps the whole text.
    in.matchedPath = url.scheme() == QLatin1String("quillworth") ? QString() : url.path();
    in.signedIn = c.who != signedOut;
    in.emailUnverified = c.who == unverified;
    in.setupPending = c.setupPending;
    in.setupDone = c.setupDone;
    in.updateRequired = c.updateRequired;
    in.deepLinkNavigating = c.navigating;
    in.deepLinksReady = c.ready;
    in.pendingDeepLink = c.pending;
    return in;
}

class RouteRedirectTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(RouteRedirectTable, GivesTheExpectedRoute) {
    const GuardCase& c = GetParam();
    const std::optional<QString> got = routeRedirect(inputsOf(c));
    // No redirect comes back as nullopt and is compared as "", the table's mark for a link that
    // may stay.
    EXPECT_EQ(got.value_or(QString()).toStdString(), std::string(c.expected)) << c.name;
}

// After the user come setupPending, setupDone, updateRequired, navigating, ready and pending. Rows
// with several conditions fix which rule wins: "setup_before_update" has both set-up and an update
// outstanding and expects "/setup", while "update_required_signed_out" expects "/update-required"
// even on the login page. The two navigating links to "/jobs" differ in `ready`: false sends the
// user to "/", true lets the link pass.
const GuardCase kCases[] = {
    // signed out
    {"out_clients_to_login", "/clients", signedOut, false, false, false, false, true, false, "/login"},
    {"out_job_detail_to_login", "/jobs/J1?x=1", signedOut, false, false, false, false, true, false, "/login"},
    {"out_unknown_to_login", "/no-such-page", signedOut, false, false, false, false, true, false, "/login"},
    {"out_login_stays", "/login", signedOut, false, false, false, false, true, false, ""},
    {"out_signup_stays", "/signup", signedOut, false, false, false, false, true, false, ""},
    {"out_forgot_stays", "/forgot-password", signedOut, false, false, false, false, true, false, ""},
    {"out_privacy_stays", "/privacy-policy", signedOut, false, false, false, false, true, false, ""},
    {"out_terms_stays", "/terms-of-service", signedOut, false, false, false, false, true, false, ""},
    {"out_verification_stays", "/email-verification?email=a", signedOut, false, false, false, false, true, false, ""},
    // never redirected
    {"out_splash", "/", signedOut, false, false, true, true, false, false, ""},
    {"in_splash", "/", signedIn, true, false, true, true, false, false, ""},
    {"out_welcome", "/welcome", signedOut, false, false, false, false, true, false, ""},
    {"in_setup", "/setup", signedIn, true, false, true, false, true, false, ""},
    {"in_update_required", "/update-required", signedIn, false, false, true, false, true, false, ""},
    // signed in
    {"in_login_to_dashboard", "/login", signedIn, false, false, false, false, true, false, "/dashboard"},
    {"in_signup_to_dashboard", "/signup", signedIn, false, false, false, false, true, false, "/dashboard"},
    {"in_verified_verification_to_dashboard", "/email-verification?email=a", signedIn, false, false, false, false, true,
     false, "/dashboard"},
    {"in_unverified_reaches_verification", "/email-verification?email=a&userId=u", unverified, false, false, false,
     false, true, false, ""},
    {"in_unverified_login_to_dashboard", "/login", unverified, false, false, false, false, true, false, "/dashboard"},
    {"in_forgot_stays", "/forgot-password", signedIn, false, false, false, false, true, false, ""},
    {"in_privacy_stays", "/privacy-policy", signedIn, false, false, false, false, true, false, ""},
    {"in_clients_stays", "/clients", signedIn, false, false, false, false, true, false, ""},
    {"in_tv_display_stays", "/tv-management/display/D1", signedIn, false, false, false, false, true, false, ""},
    // first run (set-up pending)
    {"setup_pending_to_setup", "/clients", signedIn, true, false, false, false, true, false, "/setup"},
    {"setup_pending_login_to_setup", "/login", signedIn, true, false, false, false, true, false, "/setup"},
    {"setup_pending_but_done", "/clients", signedIn, true, true, false, false, true, false, ""},
    {"setup_pending_signed_out", "/clients", signedOut, true, false, false, false, true, false, "/login"},
    // update required
    {"update_required", "/clients", signedIn, false, false, true, false, true, false, "/update-required"},
    {"update_required_signed_out", "/login", signedOut, false, false, true, false, true, false, "/update-required"},
    {"setup_before_update", "/clients", signedIn, true, false, true, false, true, false, "/setup"},
    // deep links
    {"link_during_startup_to_splash", "/jobs", signedIn, false, false, false, true, false, false, "/"},
    {"link_warm_passes", "/jobs", signedIn, false, false, false, true, true, false, ""},
    {"pending_link_skips_sign_in", "/jobs", signedOut, false, false, false, false, true, true, ""},
    {"scheme_link_mapped", "quillworth://show-jobs", signedOut, false, false, false, false, true, false, "/jobs"},
    {"scheme_link_without_route", "quillworth://search/vault?q=x", signedIn, false, false, false, false, true, false,
     "/"},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Guard, RouteRedirectTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RouteTable, ShellAndTopLevelPathsDoNotOverlap) {
    for (const QString& p : shellRoutePatterns()) EXPECT_FALSE(topLevelRoutePatterns().contains(p)) << p.toStdString();
    // The exact sizes make adding or removing a route fail here until the number is changed too.
    EXPECT_EQ(topLevelRoutePatterns().size(), 11);
    EXPECT_EQ(shellRoutePatterns().size(), 30);
}

}  // namespace
}  // namespace qw
