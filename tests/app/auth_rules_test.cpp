// The pure rules of the signed-out screens: error keys, phone numbers, timers.
#include "app/auth/auth_errors.h"
#include "app/auth/auth_layout.h"
#include "app/auth/auth_timers.h"
#include "app/auth/phone_verification_screen.h"
#include "app/auth/sign_up_screen.h"
#include "app/auth/welcome_screen.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks the small functions and timer-driven classes behind the signed-out screens by calling
// them directly, with tables of inputs and expected results where one rule has many cases. Nothing
// waits on real time: the lock reads a clock value held by its fixture, while the cooldown and the
// poll take a ManualTimerSource that moves only when a test advances it. Limits are therefore
// tested on both sides, such as 29 and 30 seconds of a lock. The last tests pin sizes and
// opacities that the logo and intro pages are drawn with.
struct KeyCase {
    const char* message;
    const char* key;
};

// Several fragments can occur in one message, so the order of the checks decides. "Phone number
// already registered" must give the phone key although it shares "already registered" with the
// e-mail case, and a bare "phone" is too little for any phone key. Letter case is ignored, and an
// empty or unknown message falls back to the generic key.
TEST(AuthErrorKey, MapsMessageFragmentsInOrder) {
    const KeyCase cases[] = {
        {"Invalid login credentials", "auth.invalid_credentials"},
        {"INVALID LOGIN CREDENTIALS", "auth.invalid_credentials"},
        {"Email not confirmed", "auth.email_not_confirmed"},
        {"User not found", "auth.user_not_found"},
        {"Unable to validate: invalid email given", "auth.invalid_email"},
        {"Phone number already registered", "auth.phone_in_use"},
        {"User already registered", "auth.email_in_use"},
        {"Weak password: too short", "auth.weak_password"},
        {"Email rate limit exceeded", "auth.too_many_requests"},
        {"429: Too Many Requests", "auth.too_many_requests"},
        {"Token has expired or token is invalid", "auth.otp_expired"},
        {"otp expired", "auth.otp_expired"},
        {"Invalid phone number", "auth.phone_invalid"},
        {"Unsupported phone provider", "auth.phone_provider_not_enabled"},
        {"phone signups not supported", "auth.phone_provider_not_enabled"},
        {"phone", "auth.auth_error_generic"},
        {"", "auth.auth_error_generic"},
        {"Something else entirely", "auth.auth_error_generic"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(authErrorKeyFor(QString::fromUtf8(c.message)), QString::fromUtf8(c.key)) << c.message;
}

// The normal form is a plus sign followed by digits alone: spaces, brackets, hyphens and dots are
// dropped, and a missing plus is added. Validity and normalising must agree on every row.
TEST(PhoneNumbers, ValidityAndNormalForm) {
    struct Case {
        const char* input;
        const char* normal;  // nullptr: invalid
    };
    const Case cases[] = {
        {"+1 (415) 555-2671", "+14155552671"},
        {"14155552671", "+14155552671"},
        {"+49.170.123.4567", "+491701234567"},
        {"12345", nullptr},              // 5 digits
        {"+1234567890123456", nullptr},  // 16 digits
        {"+1415555267a", nullptr},       // a letter
        {"+١٢٣٤٥٦٧٨", nullptr},          // other scripts' digits
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // The input is decoded from UTF-8 so that the Arabic-Indic digits arrive as real
        // characters; QChar::isDigit would accept those, so the rule has to ask for ASCII digits.
        const QString in = QString::fromUtf8(c.input);
        EXPECT_EQ(isValidPhoneNumber(in), c.normal != nullptr) << c.input;
        if (c.normal) {
            EXPECT_EQ(normalizePhone(in), QString::fromUtf8(c.normal)) << c.input;
        } else {
            // An invalid number throws instead of returning a partly normalised text.
            EXPECT_THROW(normalizePhone(in), PhoneFormatError) << c.input;
        }
    }
    // An absent number is plainly invalid, just like an empty one.
    EXPECT_FALSE(isValidPhoneNumber(std::nullopt));
}

TEST(PhoneNumbers, MaskKeepsLastFourCharacters) {
    EXPECT_EQ(maskPhoneNumber("1234"), "1234");
    // The plus sign counts as a character too: 13 characters minus the last 4 leave 9 stars.
    EXPECT_EQ(maskPhoneNumber("+491701234567"), "*********4567");
    EXPECT_EQ(maskPhoneNumber(""), "");
}

TEST(PhoneNumbers, SignUpFieldAndChangeDialogChecks) {
    EXPECT_FALSE(signUpPhoneError("").has_value());            // optional field
    EXPECT_TRUE(signUpPhoneError("+49 170 123").has_value());  // 9 digits
    EXPECT_FALSE(signUpPhoneError("+49 170 1234567").has_value());
    EXPECT_FALSE(changePhoneConfirmEnabled("+49 170 123 4", "+4917012345"));    // 9 digits
    EXPECT_TRUE(changePhoneConfirmEnabled("+49 170 123 456", "+49170123"));     // 10 digits
    // This number is long enough, so only its being equal to the current one keeps the button
    // disabled.
    EXPECT_FALSE(changePhoneConfirmEnabled("+491701234567", "+491701234567"));  // unchanged
}

// The shape needs a non-empty part before the @, a dot in the part after it, and no space.
TEST(SignUpForm, EmailShape) {
    EXPECT_TRUE(looksLikeEmail("a@b.c"));
    EXPECT_FALSE(looksLikeEmail("a@bc"));
    EXPECT_FALSE(looksLikeEmail("a b@c.d"));
    EXPECT_FALSE(looksLikeEmail("@b.c"));
}

// Trimming touches only the ends, so a space between the digits still fails.
TEST(OtpCode, SixAsciiDigitsAfterTrimming) {
    EXPECT_TRUE(isSixDigitCode(" 123456 "));
    EXPECT_FALSE(isSixDigitCode("123 456"));
    EXPECT_FALSE(isSixDigitCode("12345"));
    EXPECT_FALSE(isSixDigitCode("1234567"));
    EXPECT_FALSE(isSixDigitCode("12345a"));
}

// ---- the sign-in lock ----

class SignInLockTest : public ::testing::Test {
protected:
    Instant now = Instant::utc(2026, 3, 1, 12);
    // The lock calls this function for the time, so changing now moves its clock without sleeping.
    // now is declared first and is thus initialised before the lock that reads it.
    SignInLock lock{[this] { return now; }};
    void advance(int secs) { now = now.addSeconds(secs); }
    // One refused attempt is reported along two paths, refusalReported and attemptFinished(false),
    // yet must count once. Counted twice, four refusals would make eight and lock too early.
    void refuse() {
        lock.countAttempt();
        lock.refusalReported();
        lock.attemptFinished(false);
    }
};

TEST_F(SignInLockTest, FifthRefusalLocksForThirtySeconds) {
    for (int i = 0; i < 4; ++i) refuse();
    EXPECT_FALSE(lock.isLocked());
    refuse();
    ASSERT_TRUE(lock.isLocked());
    // Locking already clears the count, so the end of the lock needs no reset of its own.
    EXPECT_EQ(lock.failedAttempts(), 0);
    EXPECT_EQ(lock.secondsLeft(), 30);
    advance(29);
    EXPECT_TRUE(lock.isLocked());
    // The end is exclusive: at exactly 30 seconds the lock is open.
    advance(1);
    EXPECT_FALSE(lock.isLocked());
    // The count starts again from zero: four more refusals do not lock.
    for (int i = 0; i < 4; ++i) refuse();
    EXPECT_FALSE(lock.isLocked());
}

TEST_F(SignInLockTest, SuccessResetsTheCount) {
    for (int i = 0; i < 4; ++i) refuse();
    lock.countAttempt();
    lock.attemptFinished(true);
    EXPECT_EQ(lock.failedAttempts(), 0);
    // Were the four earlier refusals still counted, this one would be the fifth and would lock.
    refuse();
    EXPECT_FALSE(lock.isLocked());
}

TEST_F(SignInLockTest, LockIsAppliedOnceWhenBothPathsReport) {
    for (int i = 0; i < 5; ++i) refuse();
    const auto until = lock.lockedUntil();
    advance(10);
    // The count is back at zero by now, and the report must not push the end of the running lock
    // 10 seconds further.
    lock.attemptFinished(false);  // a late report of the same attempt
    EXPECT_EQ(lock.lockedUntil(), until);
}

// ---- the resend cooldown ----

TEST(ResendCooldown, CountsDownAndComesBackAfterSixtySeconds) {
    ManualTimerSource timers;
    ResendCooldown cd(&timers);
    EXPECT_TRUE(cd.canResend());
    cd.start();
    EXPECT_FALSE(cd.canResend());
    EXPECT_EQ(cd.secondsLeft(), 60);
    // Connected after start(), the list holds only the ticks: 59 down to 0, which makes 60
    // entries.
    QList<int> shown;
    QObject::connect(&cd, &ResendCooldown::changed, [&] { shown << cd.secondsLeft(); });
    timers.advance(std::chrono::seconds(59));
    EXPECT_EQ(cd.secondsLeft(), 1);
    EXPECT_FALSE(cd.canResend());
    timers.advance(std::chrono::seconds(1));
    EXPECT_TRUE(cd.canResend());
    EXPECT_EQ(cd.secondsLeft(), 0);
    EXPECT_EQ(shown.first(), 59);
    EXPECT_EQ(shown.size(), 60);
    EXPECT_FALSE(cd.running());
}

TEST(ResendCooldown, RestartAndReleaseAndStop) {
    ManualTimerSource timers;
    ResendCooldown cd(&timers);
    cd.start();
    timers.advance(std::chrono::seconds(30));
    cd.start();  // a second send restarts at 60
    EXPECT_EQ(cd.secondsLeft(), 60);
    // The restart replaces the running timer; a second one beside it would count down twice as
    // fast.
    EXPECT_EQ(timers.activeCount(), 1);
    cd.release();
    EXPECT_TRUE(cd.canResend());
    EXPECT_EQ(timers.activeCount(), 0);
    cd.start();
    cd.stop();
    timers.advance(std::chrono::seconds(120));
    // stop() freezes the remaining seconds, whereas release() above ends the wait and allows a
    // resend at once.
    EXPECT_EQ(cd.secondsLeft(), 60);  // a stopped cooldown no longer ticks
}

// ---- the verification poll ----

TEST(VerificationPoll, DelayTable) {
    // Each pair sits at an edge of a step: attempts 1 to 4 wait 5 s, 5 to 9 wait 10 s, 10 to 14
    // wait 20 s, 15 to 59 wait 30 s, and from 60 on no delay means giving up.
    const std::pair<int, std::optional<int>> cases[] = {
        {1, 5},
        {4, 5},
        {5, 10},
        {9, 10},
        {10, 20},
        {14, 20},
        {15, 30},
        {59, 30},
        {60, std::nullopt},
        {61, std::nullopt},
    };
    for (const auto& [attempts, secs] : cases) {
        const auto d = verificationPollDelay(attempts);
        // ASSERT, since d is dereferenced below and must hold a value whenever one is expected.
        ASSERT_EQ(d.has_value(), secs.has_value()) << attempts;
        if (secs) {
            EXPECT_EQ(d->count(), *secs) << attempts;
        }
    }
}

TEST(VerificationPoll, ChecksOnScheduleAndGivesUpAfterSixty) {
    ManualTimerSource timers;
    QList<qint64> checkTimes;
    VerificationPoller poller([&] { checkTimes << timers.now().count(); }, &timers);
    bool gaveUp = false;
    QObject::connect(&poller, &VerificationPoller::gaveUp, [&] { gaveUp = true; });
    poller.start();
    ASSERT_EQ(checkTimes.size(), 1);  // one at once
    EXPECT_EQ(checkTimes[0], 0);
    timers.advance(std::chrono::seconds(20));
    // Attempts 1..4 wait 5 s each.
    EXPECT_EQ(checkTimes, (QList<qint64>{0, 5000, 10000, 15000, 20000}));
    timers.advance(std::chrono::seconds(2000));
    EXPECT_TRUE(gaveUp);
    EXPECT_EQ(checkTimes.size(), 60);  // one immediate and 59 timed
    // The 59 waits add up to 4 x 5 + 5 x 10 + 5 x 20 + 45 x 30 = 1520 s, in milliseconds here.
    EXPECT_EQ(checkTimes.last(), 1520000);
    EXPECT_FALSE(poller.pending());
}

TEST(VerificationPoll, ACheckThatStopsThePollEndsIt) {
    ManualTimerSource timers;
    int checks = 0;
    // The callback is passed to the constructor of the very object it stops, so it reaches it
    // through this pointer, set before start() runs the first check.
    VerificationPoller* poller = nullptr;
    VerificationPoller p(
        [&] {
            if (++checks == 3) poller->stop();
        },
        &timers);
    poller = &p;
    p.start();
    timers.advance(std::chrono::seconds(600));
    // The third check comes at 10 s; stopping from inside it must also prevent the next timer from
    // being set.
    EXPECT_EQ(checks, 3);
    EXPECT_FALSE(p.pending());
}

// ---- layout and intro numbers ----

TEST(AuthLayoutSizes, LogoBoxAndRevealWindow) {
    // The still logo is 0.369 of the box, rounded.
    AuthLogo still(false);
    EXPECT_EQ(authLogoBoxSide(1000), 320);
    still.setBoxSide(authLogoBoxSide(1000));
    // 320 x 0.369 = 118.08 gives 118, and 180 x 0.369 = 66.42 gives 66 for the smaller box.
    EXPECT_EQ(still.visibleHeight(), 118);
    EXPECT_EQ(authLogoBoxSide(200), 180);
    still.setBoxSide(authLogoBoxSide(200));
    EXPECT_EQ(still.visibleHeight(), 66);
    // 0.884 x 320 = 282.88, rounded to 283. The window shrinks from here to the still logo's 118
    // and holds its height at both ends of the progress.
    EXPECT_EQ(authRevealWindowHeight(0.0, 320), 283);            // 0.884 S
    EXPECT_EQ(authRevealWindowHeight(10.0 / 180.0, 320), 283);   // t still 0
    EXPECT_EQ(authRevealWindowHeight(172.0 / 180.0, 320), 118);  // the still logo's height
    EXPECT_EQ(authRevealWindowHeight(1.0, 320), 118);
    const int mid = authRevealWindowHeight(0.5, 320);
    EXPECT_GT(mid, 118);
    EXPECT_LT(mid, 283);
    // The larger button starts at a width of exactly 600.
    EXPECT_EQ(authCornerButtonSpec(600).minSize, 48);
    EXPECT_EQ(authCornerButtonSpec(599).minSize, 32);
}

TEST(WelcomeIntro, LogoFadesInWithTyping) {
    EXPECT_DOUBLE_EQ(welcomeLogoOpacity(0), 0.01);
    EXPECT_DOUBLE_EQ(welcomeLogoOpacity(1), 1.0);
    EXPECT_DOUBLE_EQ(welcomeLogoOpacity(2), 1.0);
    EXPECT_LT(welcomeLogoOpacity(0.5), 0.5);
    ASSERT_EQ(welcomePages().size(), 3);
    EXPECT_TRUE(welcomePages()[2].showsLogo);
    EXPECT_TRUE(welcomePages()[0].lines[0].emphasised);
}

// The logo's opacity along the typing: almost invisible before the first character, along a
// curve steeper than linear, fully opaque once typed out; progress outside 0..1 is clamped.
TEST(WelcomeIntro, LogoOpacityAlongTheTyping) {
    // The values agree with 0.01 + 0.99 x p^1.45; at p = 0.5 that is 0.01 + 0.99 x 0.3660 =
    // 0.3724. The tolerance is half a unit of the fourth decimal, the precision of the table.
    const std::pair<double, double> cases[] = {{-0.5, 0.01},   {0, 0.01},  {0.25, 0.1426}, {0.5, 0.3724},
                                               {0.75, 0.6623}, {1.0, 1.0}, {1.7, 1.0}};
    for (const auto& [progress, opacity] : cases) EXPECT_NEAR(welcomeLogoOpacity(progress), opacity, 5e-5) << progress;
}

}  // namespace
}  // namespace qw
