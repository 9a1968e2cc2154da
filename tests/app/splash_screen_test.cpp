#include "app/deep_link_handler.h"
#include "app/splash_screen.h"
#include "ui/motion.h"

#include <QCoroTask>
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
    }
    void TearDown() override {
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
        return d;
    }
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

}  // namespace
}  // namespace qw
