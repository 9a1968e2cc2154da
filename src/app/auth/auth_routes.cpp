/*
 * Links the signed-out screens and the router in both directions: authNavFor() gives the screens
 * functions to move between locations, and authPageFactory() gives the router functions that build
 * the screens. Picking a factory creates no widget yet; the screen is built when the factory is
 * called with a matched route, from the factory's own copy of the dependencies. The verification
 * screens also read parameters from that route's query.
 */
#include "app/auth/auth_routes.h"

#include "app/app_navigator.h"
#include "app/auth/email_verification_screen.h"
#include "app/auth/login_screen.h"
#include "app/auth/phone_verification_screen.h"
#include "app/auth/sign_up_screen.h"
#include "app/auth/welcome_screen.h"

namespace qw {

AuthNav authNavFor(AppNavigator* navigator) {
    // The lambdas may outlive the navigator, so they hold a guarded pointer: once it is destroyed,
    // or if null was passed, go and push do nothing and pop returns false.
    QPointer<AppNavigator> nav(navigator);
    AuthNav a;
    a.go = [nav](const QString& l) {
        if (nav) nav->go(l);
    };
    a.push = [nav](const QString& l) {
        if (nav) nav->push(l);
    };
    a.pop = [nav] {
        AppRouter* r = nav ? nav->router() : nullptr;
        return r && r->canPop() && r->popWithoutValue();
    };
    return a;
}

std::optional<AppRouter::PageFactory> authPageFactory(const QString& pattern, AuthScreenDeps deps) {
    if (pattern == QLatin1String("/login"))
        return [deps](const RouteMatch&) -> QWidget* { return new LoginScreen(deps); };
    if (pattern == QLatin1String("/forgot-password"))
        return [deps](const RouteMatch&) -> QWidget* { return new ForgotPasswordScreen(deps); };
    if (pattern == QLatin1String("/signup"))
        return [deps](const RouteMatch&) -> QWidget* { return new SignUpScreen(deps); };
    if (pattern == QLatin1String("/email-verification"))
        return [deps](const RouteMatch& m) -> QWidget* {
            EmailVerificationParams p;
            p.email = m.query.value(QStringLiteral("email"));
            // userId and phone are set only when the query has the key, so an absent one keeps its
            // default from EmailVerificationParams.
            if (m.query.contains(QStringLiteral("userId"))) p.userId = m.query.value(QStringLiteral("userId"));
            if (m.query.contains(QStringLiteral("phone"))) p.phone = m.query.value(QStringLiteral("phone"));
            return new EmailVerificationScreen(p, deps);
        };
    if (pattern == QLatin1String("/phone-verification"))
        return [deps](const RouteMatch& m) -> QWidget* {
            std::optional<QString> phone;
            if (m.query.contains(QStringLiteral("phone"))) phone = m.query.value(QStringLiteral("phone"));
            return new PhoneVerificationScreen(phone, deps);
        };
    if (pattern == QLatin1String("/welcome"))
        return [deps](const RouteMatch&) -> QWidget* { return new WelcomeScreen(deps); };
    return std::nullopt;
}

}  // namespace qw
