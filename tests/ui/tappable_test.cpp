/*
 * Sends synthetic key and mouse events to TappableSurface and the focus-ring widgets, and checks
 * which action runs, which callbacks fire and when a highlight is drawn. Time comes from the
 * fixture's clock, which the tests step with advance, so long presses and ring animations finish
 * without real waiting. Touch or keyboard mode lives in the one FocusHighlight instance, so a mode
 * set here affects other widgets too and has to be put back after a test. Tests that depend on
 * real focus activate the window first, because a platform may refuse focus to an inactive one.
 */
#include <QLabel>
#include <QPushButton>

#include "ui/focus_ring.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

class TappableTest : public UiFixture {
public:
    // The mode outlives a test, so one that ends in keyboard mode would otherwise hand that mode
    // to the next.
    void TearDown() override {
        FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
        UiFixture::TearDown();
    }
    // An empty function stands for a missing action. The window is passed as the parent, so the
    // tests need not delete the surface.
    TappableSurface* make(std::function<void()> tap, std::function<void()> longPress) {
        auto* s = new TappableSurface(new QLabel("Row"), std::move(tap), std::move(longPress), 12, window.get());
        s->resize(200, 50);
        s->show();
        return s;
    }
};

TEST_F(TappableTest, WithoutActionsNotFocusableAndIgnoresKeys) {
    TappableSurface* s = make({}, {});
    EXPECT_FALSE(s->isEnabledSurface());
    EXPECT_EQ(s->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(s->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(test::keyPress(s, Qt::Key_Return));
}

TEST_F(TappableTest, KeysRunTheRightAction) {
    struct Case {
        const char* name;
        bool hasTap, hasLong;
        int key;
        Qt::KeyboardModifiers mods;
        const char* expected;
    };
    // When one action is missing the other takes its place: Enter with only a long press runs
    // "long", and the menu key with only a tap runs "tap". F10 counts as the menu key only with
    // Shift held.
    const std::vector<Case> cases = {
        {"enter taps", true, true, Qt::Key_Return, Qt::NoModifier, "tap"},
        {"space taps", true, true, Qt::Key_Space, Qt::NoModifier, "tap"},
        {"enter with only long press", false, true, Qt::Key_Enter, Qt::NoModifier, "long"},
        {"menu key long press", true, true, Qt::Key_Menu, Qt::NoModifier, "long"},
        {"menu key with only tap", true, false, Qt::Key_Menu, Qt::NoModifier, "tap"},
        {"shift f10 with only tap", true, false, Qt::Key_F10, Qt::ShiftModifier, "tap"},
        {"plain f10 nothing", true, true, Qt::Key_F10, Qt::NoModifier, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString ran;
        // The explicit std::function type is needed because a lambda and nullptr have no common
        // type for the conditional operator.
        TappableSurface* s = make(c.hasTap ? std::function<void()>([&] { ran = "tap"; }) : nullptr,
                                  c.hasLong ? std::function<void()>([&] { ran = "long"; }) : nullptr);
        test::keyPress(s, c.key, c.mods);
        EXPECT_EQ(ran, c.expected);
        // Deleted within the pass, because its lambdas refer to ran, which ends with the pass.
        delete s;
    }
}

TEST_F(TappableTest, LongPressHeldRunsLongNotTap) {
    QStringList ran;
    TappableSurface* s = make([&] { ran << "tap"; }, [&] { ran << "long"; });
    test::mousePress(s, QPointF(10, 10));
    // 520 ms is long enough for the long press to run while the button is still down; the release
    // that follows must not add a tap.
    clock->advance(520);
    test::mouseRelease(s, QPointF(10, 10));
    EXPECT_EQ(ran, QStringList{"long"});
    // A short click afterwards still taps, so the long press leaves no state behind that swallows
    // the next one.
    test::mouseClick(s, QPointF(10, 10));
    EXPECT_EQ(ran, (QStringList{"long", "tap"}));
}

TEST_F(TappableTest, PressFeedbackCallbacks) {
    QStringList seen;
    TappableSurface* s = make([&] { seen << "tap"; }, {});
    s->setPressCallbacks([&] { seen << "down"; }, [&] { seen << "up"; }, [&] { seen << "cancel"; });
    test::mouseClick(s, QPointF(10, 10));
    test::mousePress(s, QPointF(10, 10));
    // x = 500 lies outside the 200 px wide surface, so this press ends in "cancel" and runs no
    // tap. In the click before it, "up" is reported ahead of "tap".
    test::mouseRelease(s, QPointF(500, 10));
    EXPECT_EQ(seen, (QStringList{"down", "up", "tap", "down", "cancel"}));
}

TEST_F(TappableTest, HighlightReportedOnceAndOnlyForKeyboard) {
    QList<bool> reports;
    TappableSurface* s = make([] {}, {});
    s->setShowFocusRing(false);
    s->setOnFocusHighlightChanged([&](bool on) { reports << on; });
    window->activateWindow();
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
    // Focus gained in touch mode reports nothing; the report comes with the later switch to
    // keyboard mode, and setting that mode a second time adds none.
    s->setFocus(Qt::MouseFocusReason);
    if (!s->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    EXPECT_TRUE(reports.isEmpty());
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    EXPECT_EQ(reports, QList<bool>{true});
    // showFocusRing false: reported, but no ring drawn.
    clock->advance(200);
    EXPECT_DOUBLE_EQ(s->focusRing()->value(), 0.0);
    s->clearFocus();
    EXPECT_EQ(reports, (QList<bool>{true, false}));
}

TEST_F(TappableTest, FocusRingLiesOverTheEdgeAndPressesLandOnTheShrunkenSurface) {
    int taps = 0;
    auto* s = new TappableSurface(
        nullptr, [&] { ++taps; }, {}, 10, window.get());
    s->setBackground(QColor(Qt::red));
    s->setGeometry(0, 0, 200, 42);
    s->show();
    clock->settle();
    // No ring: nothing extra drawn, the fill reaches the edge band.
    EXPECT_FALSE(s->graphicsEffect()->isEnabled());
    EXPECT_EQ(s->grab().toImage().pixelColor(8, 21), QColor(Qt::red));
    // At full size the surface takes a press 2 px from its edge. With the ring on, the same band
    // no longer belongs to it.
    test::mouseClick(s, QPointF(2, 21));
    EXPECT_EQ(taps, 1);

    s->focusRing()->setFocused(true);
    clock->advance(200);
    auto* box = qobject_cast<FocusRingScaleBox*>(s->graphicsEffect());
    ASSERT_TRUE(box) << "the surface shrinks through the focus-ring scale box";
    EXPECT_DOUBLE_EQ(box->progress(), 1.0);
    const QImage shot = s->grab().toImage();
    // rgb() leaves alpha out, so only the colour of the line is compared.
    EXPECT_EQ(shot.pixelColor(0, 21).rgb(), Palette::primary().rgb()) << "the accent line on the surface's edge";
    // 0.88 of 200 wide: the fill now starts 12 px in.
    EXPECT_NE(shot.pixelColor(8, 21), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(16, 21), QColor(Qt::red));
    // The shrunken surface is 200 × 0.88 = 176 px wide, with (200 − 176) / 2 = 12 px freed on
    // either side. So x = 6 misses and x = 16 hits.
    test::mouseClick(s, QPointF(6, 21));
    EXPECT_EQ(taps, 1) << "a press in the freed band misses";
    test::mouseClick(s, QPointF(16, 21));
    EXPECT_EQ(taps, 2);

    s->focusRing()->setFocused(false);
    clock->advance(200);
    EXPECT_FALSE(s->graphicsEffect()->isEnabled());
}

TEST_F(TappableTest, KeyboardInputSwitchesHighlightMode) {
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
    TappableSurface* s = make([] {}, {});
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Sent straight to the surface, so no platform focus is needed; sendEvent returns after
    // delivery, which lets the mode be read at once.
    QApplication::sendEvent(s, &tab);
    EXPECT_TRUE(FocusHighlight::instance().keyboardMode());
    test::mouseClick(s, QPointF(5, 5));
    EXPECT_FALSE(FocusHighlight::instance().keyboardMode());
}

TEST_F(TappableTest, KeyboardFocusRingAroundFocusedChild) {
    auto* edit = new QPushButton("Country");
    edit->setFocusPolicy(Qt::StrongFocus);
    auto* ring = new KeyboardFocusRing(edit, 10, window.get());
    ring->show();
    window->activateWindow();
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    clock->advance(200);
    EXPECT_DOUBLE_EQ(ring->animator()->value(), 1.0);
    // A pointer press switches to touch mode: the ring goes although focus stays.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(ring->animator()->value(), 0.0);
    // The ring lies over the child's own edge: the child fills it.
    EXPECT_EQ(edit->geometry(), ring->rect());
}

TEST_F(TappableTest, GlowIconFollowsKeyboardFocusOfItsOwner) {
    auto* owner = make([] {}, {});
    auto* icon = new FocusGlowIcon("search", 20, QColor("#94A3B8"), owner);
    window->activateWindow();
    owner->setFocus(Qt::TabFocusReason);
    if (!owner->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    clock->advance(200);
    // The glow blends the colour given to the constructor, #94A3B8 at 0, into #2563EB at 1. It
    // goes back when the owner loses focus, with the mode left as it is.
    EXPECT_DOUBLE_EQ(icon->glow(), 1.0);
    EXPECT_EQ(icon->currentColor(), QColor("#2563EB"));
    owner->clearFocus();
    clock->advance(200);
    EXPECT_DOUBLE_EQ(icon->glow(), 0.0);
    EXPECT_EQ(icon->currentColor(), QColor("#94A3B8"));
}

}  // namespace
}  // namespace qw
