// Auth flows of the client against the stand-in.
#include "backend_fixture.h"

#include "core/log.h"

namespace qw::testing {
namespace {

class AuthTest : public BackendFixture {};

// Catches AuthError only; an exception of another type passes through and fails the test by
// itself. If nothing is thrown, the failure is recorded and a placeholder with status 0 is
// returned, so the caller's own checks can still run.
AuthError expectAuthError(const std::function<void()>& f, const char* what) {
    try {
        f();
    } catch (const AuthError& e) {
        return e;
    }
    ADD_FAILURE() << what << " did not fail";
    return AuthError(0, "");
}

TEST_F(AuthTest, SignUpSignInAndUserMetadata) {
    AuthEvents events(client.get());
    const AuthResponse r = run(client->signUp("new@example.com", "secret-pass", Json{{"display_name", "Nia"}},
                                              "https://example.com/auth/callback/"));
    ASSERT_TRUE(r.session);
    EXPECT_FALSE(r.session->user.id.isEmpty());
    EXPECT_EQ(r.session->user.email, QString("new@example.com"));
    EXPECT_EQ(r.session->user.userMetadata["display_name"], "Nia");
    EXPECT_GT(r.session->expiresAt, client->nowSecs());
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.events[0], AuthEvent::signedIn);

    run(client->signOut());
    EXPECT_FALSE(client->currentSession());
    // The address is spelt in other letter case than at sign-up; the equal user id below shows
    // that it reaches the same account.
    const AuthSession s = run(client->signInWithPassword("NEW@example.com", "secret-pass"));
    EXPECT_EQ(s.user.id, r.session->user.id);

    // Sends full_name alone. The display_name from sign-up has to be there afterwards, so the
    // update merges keys instead of replacing the whole metadata.
    const AuthUser updated = run(client->updateUser(Json{{"data", {{"full_name", "Nia N."}}}}));
    EXPECT_EQ(updated.userMetadata["display_name"], "Nia");
    EXPECT_EQ(updated.userMetadata["full_name"], "Nia N.");
    EXPECT_EQ(run(client->getUser()).userMetadata["full_name"], "Nia N.");
}

TEST_F(AuthTest, RefusalsCarryStatusAndMessage) {
    signUp(*client, "taken@example.com", "right-pass");
    // The signUp helper leaves the client signed in, and the last case needs a client without a
    // session.
    run(client->signOut());
    struct Case {
        const char* name;
        std::function<void()> call;
        int status;
        const char* code;
    };
    // The lambdas run only in the loop below, in this order. Each one is expected to fail, so none
    // signs the client in ahead of the last case.
    const std::vector<Case> cases = {
        {"wrong password", [&] { run(client->signInWithPassword("taken@example.com", "wrong-pass")); }, 400,
         "invalid_credentials"},
        {"unknown user", [&] { run(client->signInWithPassword("ghost@example.com", "whatever")); }, 400,
         "invalid_credentials"},
        {"address in use", [&] { run(client->signUp("taken@example.com", "another-pass")); }, 422,
         "user_already_exists"},
        {"short password", [&] { run(client->signUp("short@example.com", "123")); }, 422, "weak_password"},
        {"bad address", [&] { run(client->signUp("not-an-address", "secret-pass")); }, 400, "validation_failed"},
        {"user without session", [&] { run(client->getUser()); }, 400, "session_missing"},
    };
    for (const auto& c : cases) {
        const AuthError e = expectAuthError(c.call, c.name);
        EXPECT_EQ(e.status(), c.status) << c.name;
        EXPECT_EQ(e.code(), c.code) << c.name;
        EXPECT_FALSE(e.message().isEmpty()) << c.name;
    }
}

TEST_F(AuthTest, ConfirmationRequiredUntilConfirmedLocally) {
    // Has to be set before the sign-up, which then answers with a user but no session.
    server->setRequireEmailConfirmation(true);
    const AuthResponse r = run(client->signUp("wait@example.com", "secret-pass"));
    EXPECT_FALSE(r.session);
    ASSERT_TRUE(r.user);
    EXPECT_FALSE(r.user->emailConfirmedAt);
    EXPECT_EQ(run(client->rpc("get_email_verified", Json{{"p_user_id", r.user->id.toStdString()}})), false);
    const AuthError e = expectAuthError([&] { run(client->signInWithPassword("wait@example.com", "secret-pass")); },
                                        "unconfirmed sign-in");
    EXPECT_EQ(e.code(), "email_not_confirmed");
    run(client->resend("signup", "wait@example.com"));
    EXPECT_TRUE(server->lastCodeFor("wait@example.com"));
    ASSERT_TRUE(server->confirmEmail("wait@example.com"));
    EXPECT_TRUE(run(client->signInWithPassword("wait@example.com", "secret-pass")).user.emailConfirmedAt);
}

TEST_F(AuthTest, RefreshRotatesTokensAndRejectsReuse) {
    signUp(*client, "rot@example.com");
    // A copy, because the refresh replaces the client's current session and the old token is
    // needed for the comparison and for the replay.
    const AuthSession before = *client->currentSession();
    // Connected after the sign-up, so the signedIn event is not counted and the refresh accounts
    // for the single event.
    AuthEvents events(client.get());
    const auto after = run(client->refreshSession());
    ASSERT_TRUE(after);
    EXPECT_NE(after->refreshToken, before.refreshToken);
    EXPECT_EQ(after->user.id, before.user.id);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.events[0], AuthEvent::tokenRefreshed);

    // A second client replaying the old refresh token is refused, and the
    // leaked session ends.
    auto thief = makeClient();
    thief->setSession(before);
    const AuthError e = expectAuthError([&] { run(thief->refreshSession()); }, "replayed refresh token");
    EXPECT_EQ(e.status(), 400);
    EXPECT_EQ(e.code(), "refresh_token_already_used");
    // This client holds the newer token, which was never replayed. Its refusal shows that reuse
    // ends the whole session, not just the old token.
    EXPECT_THROW(run(client->refreshSession()), AuthError);
}

TEST_F(AuthTest, ExpiredTokenIsRefusedUntilRefreshed) {
    signUp(*client, "exp@example.com");
    // The client's clock is not moved here, so the old token still goes out and it is the server's
    // refusal that gets checked.
    serverSkewSecs = 7200;  // the server's clock runs past the token's expiry
    try {
        run(client->from("clients").select().execute());
        ADD_FAILURE() << "an expired token was accepted";
    } catch (const RestError& e) {
        EXPECT_EQ(e.code(), "PGRST301");
        EXPECT_EQ(e.httpStatus(), 401);
    }
    const AuthError e = expectAuthError([&] { run(client->getUser()); }, "expired token on /user");
    EXPECT_EQ(e.status(), 401);
    EXPECT_TRUE(e.message().toLower().contains("invalid jwt"));
    // The server's clock is still ahead: the refresh token must outlive the access token, and the
    // new access token must be valid at that later time.
    ASSERT_TRUE(run(client->refreshSession()));
    EXPECT_TRUE(run(client->from("clients").select().execute()).is_array());
}

TEST_F(AuthTest, SignOutEndsTheServerSessionEvenWithALiveToken) {
    signUp(*client, "out@example.com");
    // Copied before the sign-out, after which the client has no current session to read.
    const AuthSession s = *client->currentSession();
    AuthEvents events(client.get());
    run(client->signOut(SignOutReason::userRequested));
    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(client->lastSignOutReason(), SignOutReason::userRequested);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.events[0], AuthEvent::signedOut);
    auto other = makeClient();
    other->setSession(s);
    EXPECT_THROW(run(other->refreshSession()), AuthError);
    // The access token has not run out, so the status is 403 for an ended session and not the 401
    // of an expired token. The other client must also still hold its session after the refused
    // refresh, or getUser would report session_missing with 400.
    EXPECT_EQ(expectAuthError([&] { run(other->getUser()); }, "user of ended session").status(), 403);
}

TEST_F(AuthTest, SessionIsKeptInTheStoreAndRestored) {
    // All three clients share this store, each acting as a later start of the program that finds
    // what the one before left.
    auto store = std::make_shared<MemorySessionStore>();
    BackendClient first(BackendConfig{server->url(), server->anonKey()}, store);
    first.setAutoRefresh(false);
    const QString id = signUp(first, "keep@example.com");
    // Lets queued work run before the store is read, in case the session is written from the event
    // loop.
    QCoreApplication::processEvents();
    ASSERT_TRUE(store->contents());
    BackendClient second(BackendConfig{server->url(), server->anonKey()}, store);
    second.setAutoRefresh(false);
    const auto restored = run(second.restoreSession());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->user.id, id);

    // An expired kept session is refreshed on restore.
    serverSkewSecs = 7200;
    BackendClient third(BackendConfig{server->url(), server->anonKey()}, store);
    third.setAutoRefresh(false);
    // Moved by the same 7200 seconds as the server's clock. The client thus sees the kept session
    // as expired, and the expiry of the refreshed one lies ahead on both clocks, which
    // isSessionExpired confirms at the end.
    third.setClock([] { return QDateTime::currentSecsSinceEpoch() + 7200; });
    const QString oldRefresh = restored->refreshToken;
    const auto fresh = run(third.restoreSession());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->refreshToken, oldRefresh);
    EXPECT_FALSE(third.isSessionExpired());
}

// A program started with a wrong public key has its refresh refused like every call: the kept
// session stays in the store for the start with the right key.
TEST_F(AuthTest, AnExpiredKeptSessionSurvivesAStartWithAWrongPublicKey) {
    auto store = std::make_shared<MemorySessionStore>();
    BackendClient first(BackendConfig{server->url(), server->anonKey()}, store);
    first.setAutoRefresh(false);
    signUp(first, "wrongkey@example.com");
    QCoreApplication::processEvents();
    const std::optional<QByteArray> kept = store->contents();
    ASSERT_TRUE(kept);

    BackendClient wrongKey(BackendConfig{server->url(), QStringLiteral("not-the-key")}, store);
    wrongKey.setAutoRefresh(false);
    // Makes the kept session look expired, so that restoring it has to try a refresh, which goes
    // out with the wrong key.
    wrongKey.setClock([] { return QDateTime::currentSecsSinceEpoch() + 7200; });
    // A session is handed back although its refresh was refused. The comparison after the events
    // have run shows that the store was neither cleared nor rewritten.
    EXPECT_TRUE(run(wrongKey.restoreSession()).has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(store->contents(), kept);

    // This client gets no shifted clock, so the kept session is still current for it.
    BackendClient mended(BackendConfig{server->url(), server->anonKey()}, store);
    mended.setAutoRefresh(false);
    const auto restored = run(mended.restoreSession());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->user.email, QStringLiteral("wrongkey@example.com"));
}

TEST_F(AuthTest, PhoneCodesRecoveryAndHealth) {
    run(client->signInWithOtp("+4915112345678"));
    const auto code = server->lastCodeFor("+4915112345678");
    ASSERT_TRUE(code);
    EXPECT_TRUE(std::any_of(serverLog.begin(), serverLog.end(), [&](const QString& l) { return l.contains(*code); }))
        << "the stand-in prints the code it would have sent";
    // The guess is wrong whatever the code is: 000000 normally, 111111 if the code happens to be
    // 000000. The next call shows that a wrong guess does not use up the real code.
    EXPECT_THROW(run(client->verifyOtp("sms", "+4915112345678", "000000" == *code ? "111111" : "000000")), AuthError);
    const AuthSession s = run(client->verifyOtp("sms", "+4915112345678", *code));
    EXPECT_EQ(s.user.phone, QString("+4915112345678"));
    EXPECT_TRUE(s.user.phoneConfirmedAt);
    EXPECT_THROW(run(client->verifyOtp("sms", "+4915112345678", *code)), AuthError) << "codes are single-use";

    signUp(*client, "forgot@example.com");
    run(client->resetPasswordForEmail("forgot@example.com", "https://example.com/auth/callback/"));
    // Has no check of its own, as run would rethrow a refusal and fail the test.
    run(client->resetPasswordForEmail("nobody@example.com"));  // no hint whether the address exists
    AuthEvents events(client.get());
    run(client->verifyOtp("recovery", "forgot@example.com", *server->lastCodeFor("forgot@example.com")));
    // Other events may come before passwordRecovery, so only the last one is fixed.
    ASSERT_GE(events.count(), 1);
    EXPECT_EQ(events.last(), AuthEvent::passwordRecovery);

    EXPECT_EQ(run(client->health())["name"], "GoTrue");
}

TEST_F(AuthTest, TokensNeverReachTheLog) {
    QStringList lines;
    // The sink refers to the local list, so it has to be removed before the test returns; that is
    // done ahead of the first ASSERT that could leave early.
    log::setSink([&](const QString& l) { lines << l; });
    signUp(*client, "quiet@example.com");
    // The first pair of tokens is kept, since the refresh below replaces it in the client.
    const QString refresh1 = client->currentSession()->refreshToken;
    const QString access1 = client->currentSession()->accessToken;
    run(client->refreshSession());
    serverSkewSecs = 7200;
    // Provokes a refused call so that the error path gets its chance to log; the error itself does
    // not matter here.
    try {
        run(client->from("clients").select().execute());
    } catch (const RestError&) {}
    run(client->signOut());
    log::setSink({});
    ASSERT_FALSE(lines.isEmpty()) << "the refresh should have logged something";
    for (const QString& l : lines + serverLog) {
        EXPECT_FALSE(l.contains(refresh1)) << l.toStdString();
        EXPECT_FALSE(l.contains(access1)) << l.toStdString();
        EXPECT_FALSE(l.contains("secret-pass")) << l.toStdString();
    }
}

}  // namespace
}  // namespace qw::testing
