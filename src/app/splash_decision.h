#pragma once
// The first route after start-up, decided from what is known at that moment.
#include "core/timestamps.h"

#include <QString>
#include <optional>

namespace qw {

struct SplashFacts {
    bool deepLinksReady = false;
    bool deepLinkNavigating = false;
    bool hasSeenWelcome = false;
    bool hasSessionUser = false;
    std::optional<QString> userId;
    std::optional<QString> userEmail;
    // Asked only when the steps before did not decide.
    bool updateRequired = false;
    // The verification check's answer; none when it timed out (counts as verified).
    std::optional<bool> emailVerified;
    // A step of the signed-in checks failed: start-up finishes as for a verified user.
    bool checkFailed = false;
};

enum class SplashOutcome {
    none,               // a deep link already took over: do nothing
    welcome,            // "/welcome"
    login,              // "/login"
    updateRequired,     // "/update-required" with the update information
    emailVerification,  // the verification route
    finishStartup,      // the kept deep link, or "/dashboard"
};

struct SplashDecision {
    SplashOutcome outcome = SplashOutcome::none;
    QString route;  // where it goes ("" for none; "/dashboard" stands for finishStartup)
    bool clearsPendingLink = false;
};

SplashDecision decideStartRoute(const SplashFacts& facts);

// The verification route with both values percent-encoded.
QString emailVerificationRoute(const std::optional<QString>& email, const QString& userId);

}  // namespace qw

namespace qw {
// The start-up check found the signed-in user's address unverified (cleared on sign-out).
bool emailVerificationPending();
void setEmailVerificationPending(bool pending);
}  // namespace qw
