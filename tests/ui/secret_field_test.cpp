/*
 * Feeds a secret field new options, as a rebuilding owner would, and reads back its shine,
 * countdown ring, copied state and text swap. The fixture's password() varies only the reveal
 * state, the matching value and the hiding time, so a change in the field can be traced to one of
 * these. Time is moved by advancing the clock, and the fixture counts the callbacks and records
 * the haptics.
 */
#include "ui/display/copyable_secret_field.h"
#include "ui/haptics.h"
#include "ui_test_support.h"

namespace qw {
namespace {

class SecretFieldTest : public test::UiFixture {
public:
    // The caller does the masking: the field is given either the plain text or eight bullets
    // (U+2022), together with the matching flag.
    CopyableSecretFieldOptions password(bool revealed, std::optional<int> autoHideMs = 20000) {
        return {QStringLiteral("lock"),
                QStringLiteral("Password"),
                revealed ? QStringLiteral("hunter22") : QString(8, QChar(0x2022)),
                true,
                revealed,
                autoHideMs,
                [this] { ++toggles; },
                [this] { ++copies; }};
    }
    void SetUp() override {
        test::UiFixture::SetUp();
        Haptics::setSink([this](Haptics::Kind k) { haptics.push_back(k); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be removed before the fixture is destroyed.
        Haptics::setSink({});
        test::UiFixture::TearDown();
    }
    int toggles = 0, copies = 0;
    std::vector<Haptics::Kind> haptics;
};

TEST_F(SecretFieldTest, ShineRunsOnlyWhileMaskedAndMotionIsAllowed) {
    // A plain value without a reveal toggle: it gets no reveal button, and the shine stays off
    // although motion is allowed.
    CopyableSecretField userName({QStringLiteral("person"),
                                  QStringLiteral("User name"),
                                  QStringLiteral("ada"),
                                  false,
                                  false,
                                  std::nullopt,
                                  {},
                                  [] {}},
                                 window.get());
    EXPECT_EQ(userName.revealButton(), nullptr);
    EXPECT_FALSE(userName.shineRunning());

    CopyableSecretField field(password(false), window.get());
    ASSERT_NE(field.revealButton(), nullptr);
    EXPECT_TRUE(field.shineRunning());
    clock->advance(1100);
    EXPECT_NEAR(field.shineValue(), 0.5, 0.02);  // one sweep every 2.2 s
    field.setOptions(password(true));
    EXPECT_FALSE(field.shineRunning());

    // Motion is reduced before the value is masked again, so the mask alone would start the shine
    // and only the motion setting holds it back.
    Motion::setReducedSource([] { return true; });
    field.setOptions(password(false));
    EXPECT_FALSE(field.shineRunning());
    const double rest = field.shineValue();
    clock->advance(500);
    EXPECT_EQ(field.shineValue(), rest);  // the band rests where it stood
}

TEST_F(SecretFieldTest, CountdownRingEmptiesOverTheAutoHideTimeAndGoesWhenHidden) {
    CopyableSecretField field(password(false), window.get());
    EXPECT_FALSE(field.countdown().has_value());
    field.setOptions(password(true));
    ASSERT_TRUE(field.countdown().has_value());
    EXPECT_NEAR(*field.countdown(), 1.0, 0.01);
    clock->advance(5000);
    // 5000 of 20000 ms are gone, which leaves 1 - 0.25 = 0.75 of the ring.
    EXPECT_NEAR(*field.countdown(), 0.75, 0.01);
    field.setOptions(password(true));  // a rebuild with the same options keeps the ring running
    EXPECT_NEAR(*field.countdown(), 0.75, 0.01);
    field.setOptions(password(false));  // hidden before the end: no ring at once
    EXPECT_FALSE(field.countdown().has_value());
    // Revealed but without a hiding time, there is nothing to count down and so no ring.
    field.setOptions(password(true, std::nullopt));
    EXPECT_FALSE(field.countdown().has_value());
}

TEST_F(SecretFieldTest, CopiedStateLastsUntilOnePointSixSecondsAfterTheLastCopy) {
    CopyableSecretField field(password(false), window.get());
    field.copy();
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(field.copied());
    clock->advance(1000);
    field.copy();
    clock->advance(1000);
    // 2000 ms after the first copy the state would have ended, but the second copy at 1000 ms
    // restarted it and it now lasts until 2600. The next check is at 2700.
    EXPECT_TRUE(field.copied());
    clock->advance(700);
    EXPECT_FALSE(field.copied());
    EXPECT_EQ(copies, 2);
    // Every copy is felt.
    EXPECT_EQ(haptics, (std::vector<Haptics::Kind>{Haptics::Kind::light, Haptics::Kind::light}));
}

TEST_F(SecretFieldTest, RevealingSwapsTheTextWithinItsTransition) {
    CopyableSecretField field(password(false), window.get());
    field.setOptions(password(true));
    // The new text is reported at once, while the visual swap is still under way: about half done
    // at 112 ms and complete by 232 ms.
    EXPECT_EQ(field.shownValue(), QStringLiteral("hunter22"));
    clock->advance(112);
    EXPECT_GT(field.swapProgress(), 0.3);
    EXPECT_LT(field.swapProgress(), 0.7);
    clock->advance(120);
    EXPECT_EQ(field.swapProgress(), 1.0);
}

}  // namespace
}  // namespace qw
