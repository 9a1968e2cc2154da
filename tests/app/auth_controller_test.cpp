// The auth controller and the login screen against the local stand-in backend.
#include "app/auth/auth_controller.h"
#include "app/auth/email_verification_screen.h"
#include "app/auth/login_screen.h"
#include "app/auth/sign_out_flow.h"
#include "backend/backend_fixture.h"
#include "backend/scripted_http_server.h"
#include "core/log.h"
#include "core/translations.h"
#include "support/silent_server.h"
#include "ui/app_button.h"
#include "ui/form_text_field.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::BackendFixture;
using testing::runTask;

// Puts a controller on the fixture's client and installs it as the shared instance for the length
// of one test. The controller holds a raw pointer to the client, so it is created after the base
// SetUp and destroyed before the base TearDown.
class AuthControllerTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        controller = std::make_unique<AuthController>(client.get());
        // A fixed description keeps the device registration that follows a sign-in independent of
        // the machine the tests run on.
        controller->setDeviceDescriber([] {
            return DeviceDescription{QStringLiteral("Unknown"), QStringLiteral("Debian")};
        });
        AuthController::setInstance(controller.get());
    }
    void TearDown() override {
        // The shared pointer is cleared before the controller is destroyed, so it never points at
        // a dead object.
        AuthController::setInstance(nullptr);
        controller.reset();
        BackendFixture::TearDown();
    }
    const AuthState& state() const { return controller->state(); }

    std::unique_ptr<AuthController> controller;
};

// Follows one account from sign-up to its first session. While the address is unconfirmed the
// state has a user but the client has no session, so hasUser() alone does not mean signed in.
TEST_F(AuthControllerTest, SignUpConfirmAndSignInWithPendingCredentials) {
    server->setRequireEmailConfirmation(true);
    runTask(controller->signUp("new@example.com", QStringLiteral("Ada Lovelace"), "secret-pass", std::nullopt));
    ASSERT_TRUE(state().hasUser()) << state().errorKey.toStdString();
    EXPECT_FALSE(client->currentSession().has_value());
    // The empty default turns a missing name into a failed comparison.
    EXPECT_EQ(state().user->userMetadata.value("full_name", std::string()), "Ada Lovelace");
    EXPECT_TRUE(controller->hasPendingCredentials());

    // Not confirmed yet: refused, and the credentials stay for the automatic sign-in.
    runTask(controller->signIn("new@example.com", "secret-pass"));
    ASSERT_TRUE(state().isError());
    EXPECT_EQ(state().errorKey, "auth.email_not_confirmed");
    EXPECT_TRUE(controller->hasPendingCredentials());

    ASSERT_TRUE(server->confirmEmail("new@example.com"));
    // No email or password is passed here: the controller uses the ones it kept from signUp(),
    // which the refusal above must not have dropped.
    EXPECT_TRUE(runTask(controller->signInWithPendingCredentials()));
    EXPECT_TRUE(state().hasUser());
    EXPECT_TRUE(client->currentSession().has_value());
    EXPECT_FALSE(controller->hasPendingCredentials());
    // Used once.
    EXPECT_FALSE(runTask(controller->signInWithPendingCredentials()));

    // The device was registered in the background after the sign-in.
    EXPECT_TRUE(testing::waitUntil([&] {
        // Sign-in does not wait for the registration, so the test polls. Either trace is enough: a
        // request naming devices in the server's log, or the line the app logs after saving.
        return serverLog.join('\n').contains("devices") || log::recentLines().join('\n').contains("Device info saved");
    }));
}

// Two refusals of the same account have opposite effects. The unconfirmed one keeps the pending
// credentials, since they will work once the address is confirmed; the wrong password clears them.
TEST_F(AuthControllerTest, WrongPasswordAfterUnconfirmedClearsPending) {
    server->setRequireEmailConfirmation(true);
    runTask(controller->signUp("p@example.com", std::nullopt, "secret-pass", std::nullopt));
    runTask(controller->signIn("p@example.com", "secret-pass"));
    ASSERT_TRUE(controller->hasPendingCredentials());
    runTask(controller->signIn("p@example.com", "wrong-pass"));
    EXPECT_EQ(state().errorKey, "auth.invalid_credentials");
    EXPECT_FALSE(controller->hasPendingCredentials());
}

TEST_F(AuthControllerTest, SignInAgainstAServerThatIsGoneOrSilentSaysSo) {
    for (const auto mode : {test::SilentServer::Mode::silent, test::SilentServer::Mode::trickle}) {
        test::SilentServer silent(mode, std::chrono::milliseconds(100));
        BackendClient other(BackendConfig{silent.url(), "anon"}, std::make_shared<MemorySessionStore>());
        // The request has to give up by itself against both kinds of server. The short timeout
        // bounds each pass, and running out of time must show as the no-connection key, not as a
        // sign-in error.
        other.setRequestTimeout(std::chrono::milliseconds(300));
        AuthController c(&other);
        runTask(c.signIn("a@example.com", "secret-pass"));
        ASSERT_TRUE(c.state().isError());
        EXPECT_EQ(c.state().errorKey, kNoConnectionKey);
    }
    // A refused connection says the same.
    const QString url = server->url();
    // The address is read before the server is destroyed, so the next client aims at a port where
    // nothing listens any more.
    server.reset();
    BackendClient gone(BackendConfig{url, "anon"}, std::make_shared<MemorySessionStore>());
    AuthController c(&gone);
    runTask(c.signIn("a@example.com", "secret-pass"));
    EXPECT_EQ(c.state().errorKey, kNoConnectionKey);
}

// Takes sign-up through a used address, a malformed phone and a short password. Each must set its
// own error key, and a refused sign-up must not leave credentials behind for the automatic
// sign-in.
TEST_F(AuthControllerTest, SignUpRefusals) {
    signUp(*client, "taken@example.com");
    // Ends the session the helper's sign-up may have opened, so the controller's attempt starts
    // signed out.
    runTask(client->signOut());

    runTask(controller->signUp("taken@example.com", std::nullopt, "secret-pass", std::nullopt));
    EXPECT_EQ(state().errorKey, "auth.email_in_use");
    EXPECT_FALSE(controller->hasPendingCredentials());

    // Earlier sign-ups have already made requests, so the count is compared with its value just
    // before the call, not with zero.
    const int before = server->requestCount();
    runTask(controller->signUp("phone@example.com", std::nullopt, "secret-pass", QStringLiteral("12ab")));
    EXPECT_EQ(state().errorKey, "auth.phone_invalid");
    EXPECT_EQ(server->requestCount(), before);  // nothing was sent
    EXPECT_FALSE(server->userIdForEmail("phone@example.com").has_value());

    // The service words a short password without "weak password": the generic key.
    runTask(controller->signUp("short@example.com", std::nullopt, "12345", std::nullopt));
    EXPECT_EQ(state().errorKey, "auth.auth_error_generic");
    EXPECT_FALSE(controller->hasPendingCredentials());
}

// Looks at the metadata on the returned user. The test after it looks at the request, where even
// an empty "data" object would count as a failure.
TEST_F(AuthControllerTest, SignUpWithoutNameOrPhoneSendsNoMetadata) {
    runTask(controller->signUp("plain@example.com", std::nullopt, "secret-pass", std::nullopt));
    ASSERT_TRUE(state().hasUser());
    EXPECT_TRUE(state().user->userMetadata.empty());
    EXPECT_TRUE(client->currentSession().has_value());  // no confirmation asked
}

// What goes over the wire: the metadata holds only what the user gave, and nothing at all
// when they gave neither a name nor a phone.
TEST_F(AuthControllerTest, SignUpSendsOnlyTheMetadataTheUserGave) {
    struct Case {
        const char* name;
        std::optional<QString> fullName;
        std::optional<QString> phone;
        std::optional<Json> data;  // none: no "data" in the request
    };
    // A name that is present but empty counts as not given. The phone is trimmed at both ends
    // only: " +44 7700 900123 " is sent as "+44 7700 900123", with its inner spaces kept.
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"empty name", QString(), std::nullopt, std::nullopt},
        {"name", QStringLiteral("Ada Lovelace"), std::nullopt, Json{{"full_name", "Ada Lovelace"}}},
        {"phone", std::nullopt, QStringLiteral(" +44 7700 900123 "), Json{{"phone", "+44 7700 900123"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedHttpServer wire(
            [](test::ScriptedHttpServer::Peer& peer, const test::ScriptedHttpServer::Request& r) {
                const QByteArray json = "Content-Type: application/json\r\n";
                // The availability question gets a plain true, so the phone case can go on to the
                // sign-up. Requests to other paths get the user object below.
                if (r.path().startsWith("/rest/v1/rpc/is_phone_available")) {
                    peer.write(test::ScriptedHttpServer::ok("true", json));
                    return;
                }
                // The reply is a user without tokens, as for an address still to be confirmed.
                // That is enough for hasUser() to hold.
                peer.write(test::ScriptedHttpServer::ok(
                    R"({"id":"u1","email":"a@example.com","identities":[{"id":"i1"}],"user_metadata":{}})", json));
            });
        BackendClient wired(BackendConfig{wire.url(""), "anon"}, std::make_shared<MemorySessionStore>());
        // Keeps token refreshes out of the recorded requests.
        wired.setAutoRefresh(false);
        AuthController signingUp(&wired);
        runTask(signingUp.signUp("a@example.com", c.fullName, "secret-pass", c.phone));
        ASSERT_TRUE(signingUp.state().hasUser()) << signingUp.state().errorKey.toStdString();
        // The sign-up is looked up by path because an availability check may come before it in the
        // list. The result is checked against end() before it is dereferenced.
        const auto sent = std::find_if(wire.requests().begin(), wire.requests().end(),
                                       [](const auto& r) { return r.path().startsWith("/auth/v1/signup"); });
        ASSERT_NE(sent, wire.requests().end());
        const Json body = Json::parse(sent->body().toStdString());
        EXPECT_EQ(body["email"], "a@example.com");
        if (c.data) {
            ASSERT_TRUE(body.contains("data")) << body.dump();
            // Compares the whole object, so an extra key, such as an empty phone next to the name,
            // fails too.
            EXPECT_EQ(body["data"], *c.data);
        } else {
            EXPECT_FALSE(body.contains("data")) << body.dump();
        }
    }
}

TEST_F(AuthControllerTest, SignOutClearsSessionAndRemembersTheChoice) {
    runTask(controller->signUp("out@example.com", std::nullopt, "secret-pass", std::nullopt));
    ASSERT_TRUE(client->currentSession().has_value());
    // Each step notes whether the session was still there when it ran.
    QStringList ran;
    // Writes the step's name and, while a session exists, " signed in" after it. One list then
    // shows both the order of the steps and which side of the sign-out each ran on.
    auto note = [&](const char* step) {
        ran << QString::fromLatin1(step) + (client->currentSession() ? QStringLiteral(" signed in") : QString());
    };
    AuthController::SignOutSteps steps;
    steps.clearRecordCountCache = [&] { note("counts"); };
    steps.resetRepositories = [&] { note("repositories"); };
    steps.releasePaymentListeners = [&] { note("payments"); };
    steps.unregisterPushToken = [&]() -> QCoro::Task<void> {
        note("token");
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore kept in the task and comes out where the task is awaited, not at
        // the call.
        throw std::runtime_error("no token service");
        co_return;
    };
    controller->setSignOutSteps(steps);

    runTask(controller->signOut());
    EXPECT_FALSE(client->currentSession().has_value());
    // Signed out is the data state without a user, which is distinct from an error state.
    EXPECT_TRUE(state().kind == AuthState::Kind::data && !state().user);  // a failing token step does not fail it
    // Counts, token and payments run while the session still exists, and the repositories are
    // reset only after it is gone. Payments following token shows that the thrown error did not
    // cut the sequence short.
    EXPECT_EQ(ran, QStringList({"counts signed in", "token signed in", "payments signed in", "repositories"}));
    EXPECT_FALSE(controller->takeDiscardUnsent());

    runTask(controller->signIn("out@example.com", "secret-pass"));
    // The argument sets the flag that takeDiscardUnsent() reads and clears. The plain sign-out
    // above left it false.
    runTask(controller->signOut(true));
    EXPECT_TRUE(controller->takeDiscardUnsent());
    EXPECT_FALSE(controller->takeDiscardUnsent());  // read once
}

// The in-app sign-out: only a warned-about count of unsent changes is consent to drop them.
TEST_F(AuthControllerTest, InAppSignOutAsksAndDropsUnsentChangesOnlyWhenWarned) {
    struct Case {
        const char* name;
        int pending;  // -1: counting fails
        // An empty answer stands for a question closed without a choice and has to act like a
        // refusal.
        std::optional<bool> answer;
        bool signsOut;
        bool discards;
    };
    // When counting fails the sign-out still goes ahead, but nothing is discarded: the user saw no
    // number and so agreed to no loss.
    const Case cases[] = {
        {"nothing pending", 0, true, true, false},    {"three pending", 3, true, true, true},
        {"count failed", -1, true, true, false},      {"cancelled", 3, false, false, false},
        {"dismissed", 3, std::nullopt, false, false},
    };
    runTask(controller->signUp("leave@example.com", std::nullopt, "secret-pass", std::nullopt));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one account. A case that signed out leaves no session for the next one,
        // while a cancelled or dismissed case leaves its session in place.
        if (!client->currentSession()) runTask(controller->signIn("leave@example.com", "secret-pass"));
        ASSERT_TRUE(client->currentSession().has_value());
        QWidget page;
        QStringList went, asked;
        SignOutFlowDeps deps;
        deps.controller = controller.get();
        deps.nav.go = [&](const QString& l) { went << l; };
        const int pending = c.pending;
        // A coroutine lambda's captures live in the lambda object, not in the coroutine frame, so
        // the object must outlive the task. Here deps does, because runTask() finishes within the
        // iteration.
        deps.pendingCount = [pending]() -> QCoro::Task<int> {
            if (pending < 0) throw std::runtime_error("database closed");
            co_return pending;
        };
        const std::optional<bool> answer = c.answer;
        // Title and message are taken by value, so the coroutine frame owns its own copies.
        deps.ask = [&, answer](QWidget*, QString title, QString message) -> QCoro::Task<std::optional<bool>> {
            asked << title << message;
            co_return answer;
        };
        QStringList dropped;
        deps.dropUnsent = [&](QString user) -> QCoro::Task<void> {
            dropped << user;
            co_return;
        };
        // Read before the flow runs, since a successful sign-out removes the session that holds
        // the id.
        const QString user = client->currentSession()->user.id;
        const bool signedOut = runTask(confirmSignOut(&page, deps));
        EXPECT_EQ(signedOut, c.signsOut);
        EXPECT_EQ(client->currentSession().has_value(), !c.signsOut);
        // Reading the flag also clears it, so one case cannot leak its choice into the next.
        EXPECT_EQ(controller->takeDiscardUnsent(), c.discards);
        EXPECT_EQ(went, c.signsOut ? QStringList{"/login"} : QStringList{});
        // The user who agreed loses their queue even when the sync engine had not started yet.
        EXPECT_EQ(dropped, c.discards ? QStringList{user} : QStringList{});
        // One question adds two strings, so a size of two means it was asked exactly once, even
        // when counting failed.
        ASSERT_EQ(asked.size(), 2);
        // Both 0 and -1 take the plain wording. With 3 pending, the title changes and the message
        // must contain "3".
        if (c.pending > 0) {
            EXPECT_EQ(asked[0], translate("menu.sign_out_pending_title"));
            EXPECT_TRUE(asked[1].contains(QString::number(c.pending))) << asked[1].toStdString();
        } else {
            EXPECT_EQ(asked[0], translate("menu.sign_out"));
            EXPECT_EQ(asked[1], translate("menu.sign_out_confirm"));
        }
    }
}

// Starts a second sign-out from inside the first one's open question. The second must return false
// without asking; if it asked, it would run this same lambda again and start yet another.
TEST_F(AuthControllerTest, InAppSignOutPressedAgainWhileAskingAsksOnce) {
    runTask(controller->signUp("twice@example.com", std::nullopt, "secret-pass", std::nullopt));
    QWidget page;
    int questions = 0;
    // Starts as true so that the check at the end passes only if the second call really returned
    // false.
    bool secondSignedOut = true;
    SignOutFlowDeps deps;
    deps.controller = controller.get();
    deps.nav.go = [](const QString&) {};
    deps.pendingCount = []() -> QCoro::Task<int> { co_return 0; };
    deps.ask = [&](QWidget*, QString, QString) -> QCoro::Task<std::optional<bool>> {
        ++questions;
        // The button is pressed again while this question is open.
        SignOutFlowDeps again = deps;
        auto second = confirmSignOut(&page, again);
        // The first flow cannot go on until this await ends, so the second call must return at
        // once. If it waited for the first to finish, neither would.
        secondSignedOut = co_await std::move(second);
        co_return true;
    };
    EXPECT_TRUE(runTask(confirmSignOut(&page, deps)));
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(secondSignedOut);
    EXPECT_FALSE(client->currentSession().has_value());
}

// ---- the login screen's lock against real refusals ----

class LoginLockTest : public AuthControllerTest {
protected:
    // Registers the account and signs out again, so the login screen meets a known address without
    // a session. The clock, the network state and the navigator are lambdas, which lets a test
    // steer them without real time or real pages.
    void SetUp() override {
        AuthControllerTest::SetUp();
        signUp(*client, "lock@example.com");
        runTask(client->signOut());
        deps.controller = controller.get();
        deps.client = client.get();
        deps.online = [] { return true; };
        // Reads the member on each call, so a test moves the screen's clock by assigning to now.
        deps.now = [this] { return now; };
        // go and push write to the same list: the tests check where the screen leads, not which of
        // the two calls took it there.
        deps.nav.go = [this](const QString& l) { went << l; };
        deps.nav.push = [this](const QString& l) { went << l; };
        deps.nav.pop = [] { return false; };
    }
    // Awaits signIn() directly instead of clicking the button, so an attempt made while locked has
    // to be stopped by signIn() itself.
    void press(LoginScreen& s, const QString& password) {
        s.emailField()->setText("lock@example.com");
        s.passwordField()->setText(password);
        runTask(s.signIn());
    }
    AuthScreenDeps deps;
    Instant now = Instant::utc(2026, 3, 1, 9);
    QStringList went;
};

TEST_F(LoginLockTest, FiveRefusalsLockTheButtonForThirtySeconds) {
    LoginScreen screen(deps);
    // The clock stands still here, so all five refusals fall at the same instant. The key checked
    // in each round shows that the attempt was refused for its password, not by the lock.
    for (int i = 0; i < 5; ++i) {
        press(screen, "wrong");
        EXPECT_EQ(controller->state().errorKey, "auth.invalid_credentials");
    }
    ASSERT_TRUE(screen.lock().isLocked());
    const int before = server->requestCount();
    // The password is right this time, so only the lock can be what stops it.
    press(screen, "secret-pass");
    EXPECT_EQ(server->requestCount(), before);  // nothing sent while locked
    EXPECT_FALSE(client->currentSession().has_value());

    // Exactly thirty seconds later the lock must already be open: the last second is not locked.
    // The successful sign-in then takes the failure count back to 0.
    now = now.addSeconds(30);
    press(screen, "secret-pass");
    EXPECT_TRUE(client->currentSession().has_value());
    EXPECT_EQ(screen.lock().failedAttempts(), 0);
}

TEST_F(LoginLockTest, OfflineAndEmptyInputSendNothing) {
    LoginScreen screen(deps);
    const int before = server->requestCount();
    screen.emailField()->setText("");
    screen.passwordField()->setText("x");
    runTask(screen.signIn());
    // The second screen is built after this change and so works from the offline answer. It gets
    // the right password, which leaves the missing network as the only reason to send nothing.
    deps.online = [] { return false; };
    LoginScreen offline(deps);
    press(offline, "secret-pass");
    // One comparison covers both screens, as the count was taken before either was used.
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_EQ(offline.lock().failedAttempts(), 0);  // not counted
}

TEST_F(LoginLockTest, UnconfirmedAddressOpensVerificationWithEncodedEmail) {
    server->setRequireEmailConfirmation(true);
    runTask(controller->signUp("a+b@example.com", std::nullopt, "secret-pass", std::nullopt));
    LoginScreen screen(deps);
    // The spaces around the address must be trimmed before it goes into the route. There "+"
    // becomes %2B and "@" becomes %40; a bare "+" in a query is often read back as a space.
    screen.emailField()->setText(" a+b@example.com ");
    screen.passwordField()->setText("secret-pass");
    runTask(screen.signIn());
    ASSERT_FALSE(went.isEmpty());
    EXPECT_EQ(went.last(), "/email-verification?email=a%2Bb%40example.com");
}

// ---- the verification screen against the stand-in ----

TEST_F(LoginLockTest, VerificationScreenMovesOnOnceConfirmed) {
    server->setRequireEmailConfirmation(true);
    runTask(controller->signUp("v@example.com", std::nullopt, "secret-pass", std::nullopt));
    // The automatic sign-in at the end depends on these credentials; without them the screen would
    // go to the login page instead.
    ASSERT_TRUE(controller->hasPendingCredentials());
    // Timers fire only when the test advances them. The source is declared before the screen, so
    // it is destroyed after it.
    ManualTimerSource timers;
    deps.timers = &timers;
    EmailVerificationParams p;
    p.email = "v@example.com";
    EmailVerificationScreen screen(p, deps);
    // The screen starts its first check on its own, before any time is advanced. The check is a
    // real request, so the test has to wait for its reply.
    ASSERT_TRUE(testing::waitUntil([&] { return !screen.isChecking(); }));
    EXPECT_EQ(screen.checksStarted(), 1);
    EXPECT_TRUE(went.isEmpty());
    // The resend cooldown is already running when the screen opens.
    EXPECT_FALSE(screen.cooldown().canResend());

    ASSERT_TRUE(server->confirmEmail("v@example.com"));
    // Five seconds are enough for the next check to start. It finds the address confirmed, and the
    // screen signs in with the pending credentials before moving on.
    timers.advance(std::chrono::seconds(5));
    ASSERT_TRUE(testing::waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(went.last(), "/dashboard");
    EXPECT_TRUE(client->currentSession().has_value());
    // Polling must stop once the screen has moved on.
    EXPECT_FALSE(screen.poller().pending());
}

TEST_F(LoginLockTest, ConfirmedWithoutPendingCredentialsGoesToLogin) {
    server->setRequireEmailConfirmation(true);
    // Signs up through the client, not the controller, so no credentials are kept. The first check
    // already finds the address confirmed, but the user has to type the password.
    runTask(client->signUp("late@example.com", "secret-pass"));
    ASSERT_TRUE(server->confirmEmail("late@example.com"));
    ManualTimerSource timers;
    deps.timers = &timers;
    EmailVerificationParams p;
    p.email = "late@example.com";
    EmailVerificationScreen screen(p, deps);
    ASSERT_TRUE(testing::waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(went.last(), "/login");
}

TEST_F(LoginLockTest, VerificationWithNothingToAskMakesNoCalls) {
    ManualTimerSource timers;
    deps.timers = &timers;
    const int before = server->requestCount();
    // Without an email a check still counts as started but sends nothing, so no waiting is needed
    // here. After 2000 seconds of timer time exactly 60 checks have started and the request count
    // has not moved.
    EmailVerificationScreen screen(EmailVerificationParams{}, deps);
    timers.advance(std::chrono::seconds(2000));
    EXPECT_EQ(screen.checksStarted(), 60);
    EXPECT_EQ(server->requestCount(), before);
}

}  // namespace
}  // namespace qw
