// The background refresh of the session on a simulated timeline: the client's clock, its
// refresh timer and the stand-in's clock all follow one manual timer source, so minutes pass
// in a moment and the refreshes the stand-in receives can be counted.
#include "backend_fixture.h"

#include "core/timer.h"

namespace qw::testing {
namespace {

TEST(AuthSessionExpiry, AShortLivedTokenIsNotExpiredWhenFresh) {
    struct Case {
        qint64 expiresIn;  // 0: not known (an older kept session)
        qint64 age;
        bool expired;
    };
    const Case cases[] = {
        {3600, 3569, false}, {3600, 3570, true}, {60, 29, false}, {60, 30, true}, {30, 0, false},
        {30, 14, false},     {30, 15, true},     {0, 69, false},  {0, 70, true},
    };
    const qint64 issued = 1'900'000'000;
    for (const Case& c : cases) {
        AuthSession s;
        s.expiresIn = c.expiresIn;
        s.expiresAt = issued + (c.expiresIn > 0 ? c.expiresIn : 100);
        EXPECT_EQ(s.isExpired(issued + c.age), c.expired) << "lifetime " << c.expiresIn << " age " << c.age;
    }
}

class SessionRefreshTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        serverClockSecs = [this] { return now() - serverLagSecs; };
    }

    qint64 now() const { return kStart + timers.now().count() / 1000; }

    // A client on the simulated clock, signed up with tokens of `lifetimeSecs`, refreshing
    // in the background.
    void startClient(int lifetimeSecs) {
        server->setAccessTokenLifetime(lifetimeSecs);
        timed = makeClient();
        timed->setClock([this] { return now(); });
        timed->setTimerSource(timers);
        signUp(*timed, QStringLiteral("t%1@example.com").arg(++clients));
        timed->setAutoRefresh(true);
    }

    // Moves time on a second at a time for `secs`, letting each refresh finish before the
    // next second; counts the seconds at whose end the token had lapsed.
    void live(int secs) {
        for (int i = 0; i < secs; ++i) {
            timers.advance(std::chrono::seconds(1));
            ASSERT_TRUE(waitUntil([&] { return !timed->isRefreshRunning(); }));
            ASSERT_TRUE(timed->currentSession());
            if (timed->currentSession()->expiresAt <= now()) ++lapsedSeconds;
        }
    }

    // Once the cause is gone, the next try (at most five minutes on) gets a good token, and
    // from then on a token of 30 s is refreshed once or twice in its lifetime and never lapses.
    void expectRecoveredRhythm() {
        live(300);
        ASSERT_GT(timed->currentSession()->expiresAt, now()) << "refreshed within five minutes";
        lapsedSeconds = 0;
        const int before = server->refreshCount();
        live(300);
        const int refreshes = server->refreshCount() - before;
        EXPECT_GE(refreshes, 10);
        EXPECT_LE(refreshes, 21);
        EXPECT_EQ(lapsedSeconds, 0);
    }

    static constexpr qint64 kStart = 1'900'000'000;
    qint64 serverLagSecs = 0;  // how far the server's clock is behind the client's
    int lapsedSeconds = 0;
    int clients = 0;
    ManualTimerSource timers;
    std::unique_ptr<BackendClient> timed;  // after the timers: gone before them
};

TEST_F(SessionRefreshTest, EachLifetimeIsRefreshedOnceOrTwiceAndNeverLapses) {
    struct Case {
        int lifetime;
        int span;
    };
    for (const Case c : {Case{10, 600}, Case{30, 600}, Case{60, 600}, Case{120, 600}, Case{3600, 7200}}) {
        startClient(c.lifetime);
        lapsedSeconds = 0;
        const int before = server->refreshCount();
        live(c.span);
        const int refreshes = server->refreshCount() - before;
        EXPECT_GE(refreshes, c.span / c.lifetime) << "lifetime " << c.lifetime;
        EXPECT_LE(refreshes, 2 * c.span / c.lifetime + 1) << "lifetime " << c.lifetime;
        EXPECT_EQ(lapsedSeconds, 0) << "lifetime " << c.lifetime;
    }
}

TEST_F(SessionRefreshTest, AFailingRefreshIsRetriedLessAndLessOftenThenRecovers) {
    startClient(30);
    dev::Fault down;
    down.pathContains = "/auth/v1/token";
    down.status = 503;
    down.times = -1;
    server->injectFault(down);
    const int before = server->requestCount();
    live(600);
    const int attempts = server->requestCount() - before;
    EXPECT_GE(attempts, 4) << "a failed refresh is tried again";
    EXPECT_LE(attempts, 10) << "each failure waits longer, up to five minutes";

    server->clearFaults();
    expectRecoveredRhythm();
}

TEST_F(SessionRefreshTest, ATokenDueAgainAtOnceIsNotRefreshedEverySecond) {
    startClient(30);
    // Each refresh answers a token that, by the client's clock, expires 10 s ago.
    serverLagSecs = 40;
    const int before = server->refreshCount();
    live(600);
    const int refreshes = server->refreshCount() - before;
    EXPECT_GE(refreshes, 4) << "tried again";
    EXPECT_LE(refreshes, 10) << "each useless token makes the next try wait longer, up to five minutes";

    serverLagSecs = 0;
    expectRecoveredRhythm();
}

}  // namespace
}  // namespace qw::testing
