#pragma once
// Page factories of the signed-out routes, for the router set-up.
#include "app/auth/auth_screen_deps.h"
#include "ui/app_router.h"

#include <optional>

namespace qw {

class AppNavigator;

// Navigation of the auth screens through the app's navigator (its guard runs on every move).
AuthNav authNavFor(AppNavigator* navigator);

// The page factory for one of "/login", "/forgot-password", "/signup",
// "/email-verification", "/phone-verification", "/welcome"; none for other patterns.
std::optional<AppRouter::PageFactory> authPageFactory(const QString& pattern, AuthScreenDeps deps);

}  // namespace qw
