/*
 * Runs the splash screen against fakes and checks when it reveals itself, which route it picks,
 * how its brand sound is played and released, and what it paints. The fixture's deps() supplies a
 * sleep that records its length and returns at once, so the start decision runs through without
 * real waiting, and a manual timer source drives the time a sound may go on after closing. Sound
 * calls land in a shared journal that the tests compare as text. The painting tests grab the
 * widget and count pixels near a palette colour. Theme, reduced motion, log sink and deep link
 * state are shared by the whole process, so they are set and put back around the tests.
 */
#include "app/deep_link_handler.h"
#include "app/splash_screen.h"
#include "core/log.h"
#include "support/assets_without.h"
#include "support/fake_sound_player.h"
#include "support/source_dir.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <optional>

namespace qw {
namespace {

using std::chrono::milliseconds;

TEST(SplashTimeline, TestsBeginThreeSecondsAfterTheRevealButNeverAfterFour) {
    // The tests begin at the reveal plus 3000 ms, capped at 4000: a reveal at 500 gives 3500,
    // while one at 1500 would give 4500 and is held to 4000.
    struct Row {
        int revealMs, beginMs;
    } rows[] = {{0, 3000}, {500, 3500}, {1000, 4000}, {1500, 4000}, {2000, 4000}};
    for (const Row& r : rows)
        EXPECT_EQ(SplashScreen::testsBeginAt(milliseconds(r.revealMs)).count(), r.beginMs) << r.revealMs;
}

// Holds the fakes and recorders that the callbacks from deps() write to. They capture the fixture
// itself, so a screen must not outlive it.
class SplashScreenTest : public ::testing::Test {
protected:
    // The lease counter is static and may not start at zero, so its value is noted here and
    // leasesHeld() reports only the difference.
    void SetUp() override {
        resetDeepLinkState();
        Motion::setReducedSource([] { return true; });  // the drawn animation jumps to its end
        log::setSink([this](const QString& l) { lines << l; });
        baseLeases = SoundEffectLease::activeSoundLeases();
    }
    // Draining comes first, while the sink that captures this fixture is still in place; after
    // that the sink must go, since the fixture's lines are about to be destroyed.
    void TearDown() override {
        drain();  // closed screens let go of their sound
        log::setSink({});
        resetDeepLinkState();
        Motion::setReducedSource({});
    }
    // Without the animation file the screen shows its still logo; the scope is kept until
    // the screen has been made.
    SplashScreen::Deps deps(bool animated) {
        // Decides whether the animation file can be found when the next screen is built. A test
        // that loops over both kinds can call this again and again: true brings the file back,
        // false hides it unless it is hidden already.
        if (animated)
            noAnimation.reset();
        else if (!noAnimation)
            noAnimation.emplace(QStringList{SplashScreen::animationAsset()});
        SplashScreen::Deps d;
        d.hasSeenWelcome = [] { return true; };
        // Nobody is signed in, which is why the tests that reach a decision expect /login.
        d.sessionUser = [] { return std::optional<AuthUser>(); };
        d.go = [this](const QString& location, const QVariant&) { went << location; };
        // The length is recorded before onWait runs, so a hook that sees waits.size() == 1 is
        // inside the first wait. As nothing suspends here, decideStartRoute() has finished its
        // work by the time it returns to the test.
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
        // The manual clock jumps by the full drain time, then posted events are run, so cleaning
        // up after a screen costs no real time.
        timers.advance(SplashScreen::kSoundDrain);
        QCoreApplication::processEvents();
    }
    int leasesHeld() const { return SoundEffectLease::activeSoundLeases() - baseLeases; }
    QStringList soundEvents() const { return sounds.journal->events; }
    test::FakeSoundPlayers sounds;
    // The screens get its address through deps() and a closing sound still counts on it, so it has
    // to outlive both.
    ManualTimerSource timers;
    QStringList lines;
    int baseLeases = 0;
    QList<int> waits;
    QStringList went;
    std::function<void()> onWait;
    std::optional<test::AssetsWithout> noAnimation;
};

// Reduced motion puts the animation at its end at once. The reveal is therefore at 0 ms, and one
// wait of 3000 remains before the route is chosen.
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

// The first wait of 2000 ms leads to the reveal. The tests may begin at 4000 at the latest, which
// leaves 4000 - 2000 = 2000 for the second wait.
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
    // The link arrives in the middle of the wait, so the screen passes only if it looks at the
    // deep link state after the hold and not just before it.
    onWait = [] {
        deepLinkState().deepLinksReady = true;
        deepLinkState().deepLinkNavigating = true;
    };
    auto task = screen.decideStartRoute();
    EXPECT_TRUE(went.isEmpty());
    EXPECT_FALSE(screen.decided());
}

// Written out instead of taken from SplashScreen::soundAsset(), so naming another file there makes
// the sound tests fail.
const QString kBrand = QStringLiteral("sounds/splash/brand_2_reverse_into_unlock.wav");

TEST_F(SplashScreenTest, TheBrandSoundStartsWithTheDrawnAnimationOnly) {
    for (const bool animated : {true, false}) {
        sounds.journal->events.clear();
        {
            SplashScreen screen(deps(animated));
            // A player's number in the journal equals the count of players made so far. The count
            // runs on over both rounds while the events are cleared, so the second screen expects
            // the next number. Source and volume are set by the constructor, before any decision
            // is asked for.
            EXPECT_EQ(soundEvents(), QStringList({"p" + QString::number(sounds.made.size()) + " source " + kBrand,
                                                  "p" + QString::number(sounds.made.size()) + " volume 1"}))
                << "loaded before the first frame";
            auto task = screen.decideStartRoute();
            EXPECT_EQ(soundEvents().filter(" play").size(), animated ? 1 : 0) << animated;
            EXPECT_EQ(leasesHeld(), animated ? 1 : 0) << animated;
        }
        // The screen's scope has ended, but its player may live on for the drain time; only after
        // this are no player and no lease left.
        drain();
        EXPECT_EQ(sounds.journal->alive, 0);
        EXPECT_EQ(leasesHeld(), 0);
    }
}

TEST_F(SplashScreenTest, LeavingTheForegroundStopsTheSoundAndKeepsThePlayer) {
    SplashScreen screen(deps(true));
    auto task = screen.decideStartRoute();
    ASSERT_EQ(leasesHeld(), 1);
    // The signal is emitted by hand, so the screen reacts although the application's real state
    // does not change.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(soundEvents().filter(" stop").size(), 0) << "coming back is no departure";
    for (const Qt::ApplicationState away : {Qt::ApplicationInactive, Qt::ApplicationSuspended}) {
        emit qGuiApp->applicationStateChanged(away);
        EXPECT_EQ(leasesHeld(), 0) << away;
    }
    // One stop for each of the two departures, even though the lease was already given back at the
    // first.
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
    // The failures are set before the screen is made, because its constructor already loads the
    // source. The journal is shared by all players, so each round overwrites both lists and
    // nothing carries over from the case before.
    for (const Case& c : cases) {
        lines.clear();
        went.clear();
        sounds.journal->events.clear();
        sounds.journal->failOnSource = c.failOnSource;
        sounds.journal->failOn = c.failOn;
        {
            SplashScreen screen(deps(true));
            auto task = screen.decideStartRoute();
            // Leaving the foreground makes the screen call stop, which is what the third case
            // needs in order to fail.
            emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
            EXPECT_EQ(went, QStringList{"/login"}) << c.name;
            EXPECT_EQ(soundEvents().filter(" play").size(), c.plays) << c.name;
            EXPECT_EQ(leasesHeld(), 0) << c.name << ": released on leaving, also when stop fails";
        }
        drain();
        // The two counts belong together: the expected line appears once, and no other splash
        // sound line appears beside it, so one failure is not reported again when the screen
        // closes.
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
        // The pointer is taken while the screen is open, as the fake must be reachable after the
        // screen is gone. It stays valid until the sound finishes or the drain time runs out.
        test::FakeSoundPlayer* player = sounds.made.last();
        screen.reset();
        // One millisecond short of the limit the player and its lease must still be there. The
        // round then ends either by the sound finishing by itself or by that last millisecond.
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

// The brand animation file: its length from its frame range and rate, as written.
int fileDurationMs(const QString& path) {
    QFile f(path);
    // The -1 fails the caller's check for more than 1000 ms, so an unreadable file does not pass
    // as a short animation.
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    // Frames divided by frames per second: ip 0, op 150 and fr 60 give 2.5 seconds, or 2500 ms.
    return int(std::lround((o["op"].toDouble() - o["ip"].toDouble()) / o["fr"].toDouble() * 1000.0));
}

// The rectangle is clipped to the image, so one that hangs over the edge counts only real pixels.
// A pixel matches when red, green and blue each differ by at most the tolerance: with 2, (12, 15,
// 24) is near (10, 15, 26) but (13, 15, 26) is not. Coordinates are image pixels, which equal
// widget coordinates at a device pixel ratio of 1.
int pixelsNear(const QImage& img, const QRect& r, const QColor& c, int tolerance) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST_F(SplashScreenTest, TheAnimationFileSetsTheControllersLengthAndItsFrameIsDrawnInTheCentreBox) {
    const int fileMs = fileDurationMs(test::sourcePath("assets/splash_screen.json"));
    ASSERT_GT(fileMs, 1000);
    ASSERT_LT(QFile(test::sourcePath("assets/splash_screen.json")).size(), 200 * 1024);
    for (const bool dark : {true, false}) {
        ThemeService::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        SplashScreen screen(deps(true));
        screen.resize(400, 800);
        ASSERT_TRUE(screen.playsAnimation()) << dark;
        EXPECT_EQ(screen.animationDurationMs(), fileMs) << dark;
        const QColor page = Palette::background.forMode(dark);
        // 80 % of 400 is 320, which leaves (400 - 320) / 2 = 40 at the sides and (800 - 320) / 2 =
        // 240 above and below.
        const QRect box(40, 240, 320, 320);  // 80 % of the width, centred
        EXPECT_EQ(pixelsNear(screen.grab().toImage(), screen.rect(), page, 0), 400 * 800)
            << dark << ": nothing shows before the reveal";
        auto task = screen.decideStartRoute();
        const QImage drawn = screen.grab().toImage();
        // Ink is counted as what is not page colour. Of the box's 320 * 320 = 102400 pixels, more
        // than 25600 have to be drawn.
        const int inBox = box.width() * box.height() - pixelsNear(drawn, box, page, 2);
        EXPECT_GT(inBox, box.width() * box.height() / 4) << dark << ": the last frame fills the box";
        // Ends ten rows above the box, and there the page colour must be exact, so any drawing
        // that spills upwards is found.
        const QRect outside(0, 0, 400, 230);
        EXPECT_EQ(pixelsNear(drawn, outside, page, 0), outside.width() * outside.height()) << dark;
    }
    // The theme service is one shared instance; without this the last mode would stay on for later
    // tests.
    ThemeService::instance().setMode(ThemeMode::system);
}

TEST_F(SplashScreenTest, WithoutTheAnimationFileTheStillLogoShowsAboveABlueSpinner) {
    struct Case {
        const char* name;
        bool dark;
        bool logoMissing;
    } cases[] = {{"dark", true, false}, {"light", false, false}, {"no logo either", true, true}};
    for (const Case& c : cases) {
        ThemeService::instance().setMode(c.dark ? ThemeMode::dark : ThemeMode::light);
        QStringList gone{SplashScreen::animationAsset()};
        if (c.logoMissing)
            gone << "auth_logo.png"
                 << "auth_logo_2.png";
        // This local scope hides the files, since the logos may have to go along with the
        // animation. It has to exist before the screen is built, and it ends with the round, so
        // the next case starts from the full assets.
        const test::AssetsWithout without(gone);
        SplashScreen screen(deps(true));
        screen.resize(400, 800);
        EXPECT_FALSE(screen.playsAnimation()) << c.name;
        const QImage drawn = screen.grab().toImage();
        const QColor page = Palette::background.forMode(c.dark);
        const QRect logo = screen.fallbackLogoRect();
        EXPECT_EQ(logo.width(), SplashScreen::kFallbackLogoWidth) << c.name;
        // QRect::center() halves left + right, and right is left + width - 1. A rectangle of even
        // width centred in 400 has edges that add up to 399, which halves to 199.
        EXPECT_EQ(logo.center().x(), 199) << c.name;
        const int logoInk = logo.width() * logo.height() - pixelsNear(drawn, logo, page, 2);
        if (c.logoMissing) {
            EXPECT_EQ(logoInk, 0) << c.name << ": an empty space";
        } else {
            EXPECT_GT(logoInk, logo.width() * logo.height() / 20) << c.name;
        }
        const QRect spinner = screen.spinnerRect();
        EXPECT_GT(spinner.top(), logo.bottom()) << c.name;
        EXPECT_GT(pixelsNear(drawn, spinner, Palette::primary.forMode(c.dark), 8), 40) << c.name;
        // Equal counts in the spinner's rectangle and on the whole screen mean that no
        // primary-coloured pixel lies outside the spinner.
        if (c.logoMissing) {
            EXPECT_EQ(pixelsNear(drawn, spinner, Palette::primary.forMode(c.dark), 8),
                      pixelsNear(drawn, screen.rect(), Palette::primary.forMode(c.dark), 8))
                << c.name << ": nothing else is drawn";
        }
    }
    ThemeService::instance().setMode(ThemeMode::system);
}

TEST_F(SplashScreenTest, ABrokenAnimationFileFallsBackToTheStillLogo) {
    // The first content is valid JSON, but it has no layers and its frame range is 0 to 0; the
    // second breaks off in the middle of the JSON. Both have to be treated like a missing file.
    for (const QByteArray& content : {QByteArray(R"({"v":"5.7.0","fr":60,"ip":0,"op":0,"w":9,"h":9,"layers":[]})"),
                                      QByteArray("{\"v\":\"5.7.0\",\"layers\":[")}) {
        waits.clear();
        sounds.journal->events.clear();
        const test::AssetsWithout without({SplashScreen::animationAsset()});
        {
            // The block closes the file, so its content is written out before the screen below
            // reads it.
            QFile bad(QDir(assetsDir()).filePath(SplashScreen::animationAsset()));
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write(content);
        }
        SplashScreen screen(deps(true));
        EXPECT_FALSE(screen.playsAnimation()) << content.toStdString();
        auto task = screen.decideStartRoute();
        EXPECT_EQ(waits, (QList<int>{2000, 2000})) << content.toStdString() << ": the still logo's later reveal";
        EXPECT_EQ(soundEvents().filter(" play").size(), 0) << content.toStdString();
    }
}

}  // namespace
}  // namespace qw
