/*
 * Turns a snapshot of start-up facts into a route by testing them in a fixed order, where the
 * first match wins. The decision has no side effects, so a caller can run it on partial facts and
 * again once more are known. The flag at the end is separate process-wide state that the decision
 * neither reads nor sets.
 */
#include "app/splash_decision.h"

#include <QUrl>

namespace qw {

QString emailVerificationRoute(const std::optional<QString>& email, const QString& userId) {
    return QStringLiteral("/email-verification?email=") +
           QString::fromLatin1(QUrl::toPercentEncoding(email.value_or(QString()))) + QStringLiteral("&userId=") +
           QString::fromLatin1(QUrl::toPercentEncoding(userId));
}

SplashDecision decideStartRoute(const SplashFacts& f) {
    if (f.deepLinksReady && f.deepLinkNavigating) return {};
    if (!f.hasSeenWelcome) return {SplashOutcome::welcome, QStringLiteral("/welcome"), true};
    // Past this test userId holds a value, which the dereference below relies on.
    if (!f.hasSessionUser || !f.userId) return {SplashOutcome::login, QStringLiteral("/login"), true};
    if (f.updateRequired) return {SplashOutcome::updateRequired, QStringLiteral("/update-required"), true};
    if (f.checkFailed) return {SplashOutcome::finishStartup, QStringLiteral("/dashboard"), false};
    // No answer in time counts as verified.
    if (f.emailVerified.has_value() && *f.emailVerified != true)
        return {SplashOutcome::emailVerification, emailVerificationRoute(f.userEmail, *f.userId), true};
    return {SplashOutcome::finishStartup, QStringLiteral("/dashboard"), false};
}

}  // namespace qw

namespace qw {
namespace {
bool g_emailVerificationPending = false;
}
bool emailVerificationPending() { return g_emailVerificationPending; }
void setEmailVerificationPending(bool pending) { g_emailVerificationPending = pending; }
}  // namespace qw
