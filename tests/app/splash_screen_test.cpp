#include "app/deep_link_handler.h"
#include "app/splash_screen.h"
#include "core/log.h"
#include "support/fake_sound_player.h"
#include "ui/motion.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace qw {
namespace {

using std::chrono::milliseconds;

TEST(SplashTimeline, TestsBeginThreeSecondsAfterTheRevealButNeverAfterFour) {
    struct Row {
        int revealMs, beginMs;
    } rows[] = {{0, 3000}, {500, 3500}, {1000, 4000}, {1500, 4000}, {2000, 4000}};
    for (const Row& r : rows)
        EXPECT_EQ(SplashScreen::testsBeginAt(milliseconds(r.revealMs)).count(), r.beginMs) << r.revealMs;
}

class SplashScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetDeepLinkState();
        Motion::setReducedSource([] { return true; });  // the drawn animation jumps to its end
        log::setSink([this](const QString& l) { lines << l; });
        baseLeases = SoundEffectLease::activeSoundLeases();
    }
    void TearDown() override {
        drain();  // closed screens let go of their sound
        log::setSink({});
        resetDeepLinkState();
        Motion::setReducedSource({});
    }
    SplashScreen::Deps deps(bool animated) {
        SplashScreen::Deps d;
        d.animated = animated;
        d.hasSeenWelcome = [] { return true; };
        d.sessionUser = [] { return std::optional<AuthUser>(); };
        d.go = [this](const QString& location, const QVariant&) { went << location; };
        d.sleep = [this](milliseconds ms) -> QCoro::Task<void> {
            waits << int(ms.count());
            if (onWait) onWait();
            co_return;
        };
        d.soundPlayer = sounds.factory();
        d.timers = &timers;
        return d;
    }
    // The time a closed screen's sound may go on.
    void drain() {
        timers.advance(SplashScreen::kSoundDrain);
        QCoreApplication::processEvents();
    }
    int leasesHeld() const { return SoundEffectLease::activeSoundLeases() - baseLeases; }
    QStringList soundEvents() const { return sounds.journal->events; }
    test::FakeSoundPlayers sounds;
    ManualTimerSource timers;
    QStringList lines;
    int baseLeases = 0;
    QList<int> waits;
    QStringList went;
    std::function<void()> onWait;
};

TEST_F(SplashScreenTest, TheDrawnAnimationShowsAtOnceAndTheRouteIsChosenThreeSecondsLater) {
    SplashScreen screen(deps(true));
    EXPECT_FALSE(screen.revealed());
    auto task = screen.decideStartRoute();
    EXPECT_TRUE(screen.revealed());
    EXPECT_DOUBLE_EQ(screen.animationProgress(), 1.0);
    EXPECT_EQ(waits, QList<int>{3000});
    EXPECT_EQ(went, QStringList{"/login"});
    EXPECT_TRUE(deepLinkState().deepLinksReady);
}

TEST_F(SplashScreenTest, TheStillLogoIsRevealedAfterTwoSecondsAndTheRouteChosenAtFour) {
    SplashScreen screen(deps(false));
    onWait = [&] {
        // Revealed only once the first wait is over.
        if (waits.size() == 1) {
            EXPECT_FALSE(screen.revealed());
        }
        if (waits.size() == 2) {
            EXPECT_TRUE(screen.revealed());
        }
    };
    auto task = screen.decideStartRoute();
    EXPECT_EQ(waits, (QList<int>{2000, 2000}));
    EXPECT_EQ(went, QStringList{"/login"});
}

TEST_F(SplashScreenTest, ALinkThatNavigatedDuringTheHoldWins) {
    SplashScreen screen(deps(true));
    onWait = [] {
        deepLinkState().deepLinksReady = true;
        deepLinkState().deepLinkNavigating = true;
    };
    auto task = screen.decideStartRoute();
    EXPECT_TRUE(went.isEmpty());
    EXPECT_FALSE(screen.decided());
}

const QString kBrand = QStringLiteral("sounds/splash/brand_2_reverse_into_unlock.wav");

TEST_F(SplashScreenTest, TheBrandSoundStartsWithTheDrawnAnimationOnly) {
    for (const bool animated : {true, false}) {
        sounds.journal->events.clear();
        {
            SplashScreen screen(deps(animated));
            EXPECT_EQ(soundEvents(), QStringList({"p" + QString::number(sounds.made.size()) + " source " + kBrand,
                                                  "p" + QString::number(sounds.made.size()) + " volume 1"}))
                << "loaded before the first frame";
            auto task = screen.decideStartRoute();
            EXPECT_EQ(soundEvents().filter(" play").size(), animated ? 1 : 0) << animated;
            EXPECT_EQ(leasesHeld(), animated ? 1 : 0) << animated;
        }
        drain();
        EXPECT_EQ(sounds.journal->alive, 0);
        EXPECT_EQ(leasesHeld(), 0);
    }
}

TEST_F(SplashScreenTest, LeavingTheForegroundStopsTheSoundAndKeepsThePlayer) {
    SplashScreen screen(deps(true));
    auto task = screen.decideStartRoute();
    ASSERT_EQ(leasesHeld(), 1);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(soundEvents().filter(" stop").size(), 0) << "coming back is no departure";
    for (const Qt::ApplicationState away : {Qt::ApplicationInactive, Qt::ApplicationSuspended}) {
        emit qGuiApp->applicationStateChanged(away);
        EXPECT_EQ(leasesHeld(), 0) << away;
    }
    EXPECT_EQ(soundEvents().filter(" stop").size(), 2);
    EXPECT_EQ(sounds.journal->alive, 1) << "the player stays until the screen closes";
    EXPECT_EQ(went, QStringList{"/login"});
}

TEST_F(SplashScreenTest, SoundFailuresAreLoggedAndTheRouteIsStillChosen) {
    struct Case {
        const char* name;
        QStringList failOnSource, failOn;
        QString line;
        int plays;
    } cases[] = {
        {"missing sound", {kBrand}, {}, "Splash sfx prepare failed (non-fatal): cannot load " + kBrand, 0},
        {"play fails", {}, {"play"}, "Splash sfx (non-fatal): play failed", 0},
        {"stop fails", {}, {"stop"}, "Splash sfx (non-fatal): stop failed", 1},
    };
    for (const Case& c : cases) {
        lines.clear();
        went.clear();
        sounds.journal->events.clear();
        sounds.journal->failOnSource = c.failOnSource;
        sounds.journal->failOn = c.failOn;
        {
            SplashScreen screen(deps(true));
            auto task = screen.decideStartRoute();
            emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
            EXPECT_EQ(went, QStringList{"/login"}) << c.name;
            EXPECT_EQ(soundEvents().filter(" play").size(), c.plays) << c.name;
            EXPECT_EQ(leasesHeld(), 0) << c.name << ": released on leaving, also when stop fails";
        }
        drain();
        EXPECT_EQ(lines.filter(c.line).size(), 1) << c.name << ": " << lines.join('\n').toStdString();
        EXPECT_EQ(lines.filter("Splash sfx").size(), 1) << c.name;
        EXPECT_EQ(leasesHeld(), 0) << c.name;
        EXPECT_EQ(sounds.journal->alive, 0) << c.name;
    }
}

TEST_F(SplashScreenTest, AClosedScreenLetsItsSoundFinishForAtMost400Ms) {
    for (const bool endsEarly : {true, false}) {
        auto screen = std::make_unique<SplashScreen>(deps(true));
        auto task = screen->decideStartRoute();
        test::FakeSoundPlayer* player = sounds.made.last();
        screen.reset();
        timers.advance(SplashScreen::kSoundDrain - std::chrono::milliseconds(1));
        ASSERT_EQ(sounds.journal->alive, 1) << endsEarly;
        EXPECT_EQ(leasesHeld(), 1) << endsEarly;
        if (endsEarly)
            player->finish();
        else
            timers.advance(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        EXPECT_EQ(sounds.journal->alive, 0) << endsEarly;
        EXPECT_EQ(leasesHeld(), 0) << endsEarly;
    }
}

}  // namespace
}  // namespace qw
