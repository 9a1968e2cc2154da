/*
 * Checks short sound effects, key clicks and the typing animation without an audio device or real
 * waiting. Players come from a fake factory that writes each call into a shared journal, and time
 * moves only when a test advances the manual timers. The typing tests reuse the same fixture and
 * pass in a sleeper that returns at once.
 */
#include "core/log.h"
#include "platform/sound_effects.h"
#include "support/fake_sound_player.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace qw {
namespace {

using FakePlayer = test::FakeSoundPlayer;

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this, so TearDown has to replace it before lines is destroyed.
        qw::log::setSink([this](const QString& l) { lines << l; });
    }
    void TearDown() override { qw::log::setSink({}); }
    SoundPlayerFactory factory() { return fakes.factory(); }
    // Must stay above journal and players: members are initialised in declaration order, and both
    // take their value from it.
    test::FakeSoundPlayers fakes;
    std::shared_ptr<test::SoundJournal> journal = fakes.journal;
    QList<FakePlayer*>& players = fakes.made;
    ManualTimerSource timers;
    QStringList lines;
};

TEST_F(SoundTest, LeasesCountOnceAndTheSafetyTimerReleases) {
    // The count is read through a static function and belongs to no single service, so tests
    // compare with the value they started from instead of zero.
    const int base = SoundEffectLease::activeSoundLeases();
    {
        SoundEffectLease a(&timers);
        SoundEffectLease b(&timers);
        EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base + 2);
        a.release();
        // The second release of the same lease must not count again: base + 2 drops to base + 1,
        // not to base.
        a.release();
        EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base + 1);
        // 9999 ms is one short of the ten-second limit, so b still holds; the next single
        // millisecond reaches it.
        timers.advance(std::chrono::milliseconds(9999));
        EXPECT_FALSE(b.released());
        timers.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(b.released());
        EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base);
    }
    EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base) << "never below where it started";
}

TEST_F(SoundTest, SecondSoundCutsTheFirstOff) {
    const int base = SoundEffectLease::activeSoundLeases();
    SfxService sfx(factory(), &timers);
    sfx.playOnce("sounds/payment/success.wav");
    ASSERT_EQ(players.size(), 1);
    EXPECT_TRUE(journal->events.contains("p1 play"));
    EXPECT_TRUE(journal->events.contains("p1 volume 0.3"));
    // Starting p2 stops p1 and gives back its lease within this call, so the count is base + 1
    // before any event has been processed.
    sfx.playOnce("sounds/payment/failed.wav");
    EXPECT_TRUE(journal->events.contains("p1 stop"));
    EXPECT_TRUE(journal->events.contains("p2 source sounds/payment/failed.wav"));
    EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base + 1);
    // The list counts from 0 and the journal from 1: players[1] is p2.
    players[1]->finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(journal->alive, 0) << "both players disposed";
    EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base) << "both leases released";
}

TEST_F(SoundTest, LongSoundIsCutAfterTenSeconds) {
    const int base = SoundEffectLease::activeSoundLeases();
    SfxService sfx(factory(), &timers);
    sfx.playOnce("sounds/splash/brand_2_reverse_into_unlock.wav");
    timers.advance(std::chrono::milliseconds(9999));
    EXPECT_EQ(journal->alive, 1);
    timers.advance(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(journal->alive, 0);
    EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base);
}

TEST_F(SoundTest, ASoundStillPlayingWhenTheProgramEndsLetsGoWithoutAnotherEventLoopTurn) {
    const int base = SoundEffectLease::activeSoundLeases();
    SfxService sfx(factory(), &timers);
    sfx.playOnce("sounds/payment/success.wav");
    ASSERT_EQ(journal->alive, 1);
    // No processEvents() may come between this call and the checks: the point is that player and
    // lease are gone as soon as it returns.
    endOpenSoundWaits();
    EXPECT_EQ(journal->alive, 0);
    EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base);
    sfx.playOnce("sounds/payment/failed.wav");
    // The service is still usable afterwards; last() is the player made for the second sound.
    players.last()->finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(journal->alive, 0) << "later sounds still end as before";
}

TEST_F(SoundTest, FailingSoundIsLoggedAndReleased) {
    // Has to be listed before playOnce, which is where loading the source fails.
    journal->failOnSource << "sounds/payment/success.wav";
    const int base = SoundEffectLease::activeSoundLeases();
    SfxService sfx(factory(), &timers);
    sfx.playOnce("sounds/payment/success.wav");
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.filter("SfxService.playOnce(sounds/payment/success.wav) skipped (non-fatal): cannot load").size(),
              1);
    EXPECT_EQ(journal->alive, 0);
    EXPECT_EQ(SoundEffectLease::activeSoundLeases(), base);
}

TEST_F(SoundTest, ClicksRotateWithVariedVolume) {
    KeyClickPlayer clicks(factory(), 7);
    clicks.warmUp();
    ASSERT_TRUE(clicks.ready());
    ASSERT_EQ(clicks.playerCount(), 3);
    for (int i = 0; i < 50; ++i) clicks.playNext();
    int plays = 0;
    for (FakePlayer* p : players) {
        // The limits are 0.22 less and plus 35 %, that is 0.143 and 0.297; 1e-9 absorbs
        // floating-point rounding. They are read before close(), after which no player is alive.
        EXPECT_GE(p->volume, 0.22 * 0.65 - 1e-9);
        EXPECT_LE(p->volume, 0.22 * 1.35 + 1e-9);
    }
    for (const QString& e : journal->events) plays += e.endsWith(" play");
    EXPECT_EQ(plays, 50);
    // Fifty plays could all have come from one player, so each of the three is looked for by name.
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(journal->events.contains(QString("p%1 play").arg(n))) << "player " << n << " used";
    clicks.close();
    EXPECT_EQ(journal->alive, 0);
    EXPECT_FALSE(clicks.ready());
    // After close() neither a click nor a new warm-up may add a journal entry, so the size is
    // compared rather than the content.
    const qsizetype eventsBefore = journal->events.size();
    clicks.playNext();
    clicks.warmUp();  // a closed player stays closed
    EXPECT_EQ(journal->events.size(), eventsBefore);
    EXPECT_FALSE(clicks.ready());
}

// The player order and volumes follow the random source: after each click the next player is
// taken, one more is skipped when the next integer below 2 is 0, and the volume is 0.22 varied
// by up to 35 % with the next number in [0, 1).
TEST_F(SoundTest, ClickOrderAndVolumeFollowTheRandomSource) {
    constexpr quint32 seed = 11;
    KeyClickPlayer clicks(factory(), seed);
    clicks.warmUp();
    ASSERT_EQ(clicks.playerCount(), 3);
    // Drops the entries of the warm-up, so that the volume lines compared below come from clicks.
    journal->events.clear();
    // Same seed as the player, so both see the same numbers as long as each click draws bounded(2)
    // first and generateDouble() second. Another order or an extra draw shifts all later values.
    QRandomGenerator source(seed);
    QStringList expected;
    int index = 0;
    bool skipped = false, notSkipped = false;
    for (int i = 0; i < 30; ++i) {
        const int taken = index;
        // From index 2, p3 is played and the index wraps to 0; a skip moves it on to 1.
        index = (index + 1) % 3;
        const bool skip = source.bounded(2) == 0;
        (skip ? skipped : notSkipped) = true;
        if (skip) index = (index + 1) % 3;
        // A draw of 0.75 gives (0.5 * 0.35 + 1) * 0.22 = 0.2585. With these factors the result
        // stays between 0.143 and 0.297, inside the clamp.
        const double volume = std::clamp((((source.generateDouble() * 2) - 1) * 0.35 + 1) * 0.22, 0.05, 1.0);
        expected << QString("p%1 volume %2").arg(taken + 1).arg(volume);
        clicks.playNext();
    }
    // The seed must lead through both branches, or the comparison would say nothing about one of
    // them.
    ASSERT_TRUE(skipped && notSkipped);
    EXPECT_EQ(journal->events.filter(" volume "), expected);
}

TEST_F(SoundTest, FailedWarmUpLeavesClicksSilent) {
    // One sound that cannot load is enough to keep the whole click player from becoming ready.
    journal->failOnSource << "sounds/keys/key2.wav";
    KeyClickPlayer clicks(factory(), 1);
    clicks.warmUp();
    EXPECT_FALSE(clicks.ready());
    EXPECT_EQ(lines.filter("KeyClickPlayer.warmUp atlandı (ölümcül değil): cannot load sounds/keys/key2.wav").size(),
              1);
    const int before = int(journal->events.size());
    clicks.playNext();
    EXPECT_EQ(journal->events.size(), before);
}

// The typing loop with a sleeper that only adds up the waits.
class TypewriterTest : public SoundTest {
protected:
    TypewriterText::Sleeper sleeper() {
        return [this](std::chrono::microseconds d) -> QCoro::Task<void> {
            waited += d;
            ++sleeps;
            // Closes the text from inside a sleep, in the middle of its own loop. With
            // closeAfterSleeps at 0 this never happens.
            if (closeAfterSleeps > 0 && sleeps == closeAfterSleeps && text) text->close();
            co_return;
        };
    }
    std::chrono::microseconds waited{0};
    int sleeps = 0;
    int closeAfterSleeps = 0;
    // Not owned; a test points it at its local text before run().
    TypewriterText* text = nullptr;
};

TEST_F(TypewriterTest, TenCharactersClickTwiceAndProgressReachesOne) {
    KeyClickPlayer clicks(factory(), 3);
    clicks.warmUp();
    TypewriterText t({{"0123456789"}}, &clicks, sleeper(), 5);  // an unknown key shows as itself
    QList<double> progress;
    bool done = false;
    t.onProgress = [&](double p) { progress << p; };
    t.onComplete = [&] { done = true; };
    QCoro::waitFor(t.run());
    int plays = 0;
    for (const QString& e : journal->events) plays += e.endsWith(" play");
    EXPECT_EQ(plays, 2);
    ASSERT_EQ(progress.size(), 10);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(t.typedChars(), 10);
}

TEST_F(TypewriterTest, ThreeLinesTakeTheirPauses) {
    TypewriterText t({{"abc"}, {"de"}, {"f"}}, nullptr, sleeper(), 9);
    QCoro::waitFor(t.run());
    // One pause of 260 ms for each of three lines and one of 520 ms for each of two gaps: 1.82 s.
    // The six characters add a random 14.3 to 37.7 ms each, so the total lies between 1.9058 and
    // 2.0462 s.
    const auto fixed = std::chrono::microseconds(3 * 260'000 + 2 * 520'000);
    EXPECT_EQ(sleeps, 3 + 2 + 6);
    EXPECT_GE(waited, fixed + 6 * std::chrono::microseconds(14'300));
    EXPECT_LE(waited, fixed + 6 * std::chrono::microseconds(37'700));
    EXPECT_EQ(t.visibleLines(), 3);
}

TEST_F(TypewriterTest, EmptyListCompletesAtOnceAndClosingStopsTheLoop) {
    {
        TypewriterText t({}, nullptr, sleeper(), 1);
        bool done = false, progressed = false;
        t.onComplete = [&] { done = true; };
        t.onProgress = [&](double) { progressed = true; };
        QCoro::waitFor(t.run());
        EXPECT_TRUE(done);
        EXPECT_FALSE(progressed);
    }
    TypewriterText t({{"abcdefgh"}}, nullptr, sleeper(), 1);
    // Set before run(), because the sleeper reads the pointer while the loop is running.
    text = &t;
    closeAfterSleeps = 4;  // the line pause and three characters
    bool done = false;
    int progressCalls = 0;
    t.onComplete = [&] { done = true; };
    t.onProgress = [&](double) { ++progressCalls; };
    QCoro::waitFor(t.run());
    EXPECT_FALSE(done);
    EXPECT_EQ(progressCalls, 3);
    EXPECT_EQ(t.typedChars(), 3);
    QCoro::waitFor(t.run());  // started once only
    EXPECT_EQ(t.typedChars(), 3);
}

}  // namespace
}  // namespace qw
