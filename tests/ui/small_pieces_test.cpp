/*
 * Tests small widgets by driving their inputs and reading back the state they expose: a drag that
 * closes on distance or speed, a number with rolling digits, a settings row and an optional mark.
 * The drag is tested twice, first by calling its methods with a given speed and then by mouse
 * events whose timestamps yield the speed. Animated parts move only when the test clock is
 * advanced by hand, so checks made before an advance see the starting state.
 */
#include <QCheckBox>
#include <QEnterEvent>
#include <QLayout>
#include <QPointer>

#include "ui/display/app_text.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include "ui_test_support.h"

namespace qw {
namespace {

TEST(SwipeDownToClose, DistanceOrSpeedCloses) {
    // The moves are relative steps and their sum counts, not the farthest point: 60 + 40 - 30 = 70
    // stays under the limit. Closing takes more than 80 px or more than 700 px/s.
    struct Case {
        const char* name;
        std::vector<double> moves;
        double velocity;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"slow 81 px down", {40, 41}, 50, true},
        {"exactly 80 px is not enough", {80}, 50, false},
        {"100 down and 30 back up", {60, 40, -30}, 50, false},
        {"short quick flick", {20}, 720, true},
        {"flick at 700 px/s is not above it", {20}, 700, false},
        {"dragging up", {-200}, -900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int closed = 0;
        SwipeDownToClose swipe(nullptr, [&] { ++closed; });
        swipe.dragStart();
        for (double dy : c.moves) swipe.dragUpdate(dy);
        swipe.dragEnd(c.velocity);
        EXPECT_EQ(closed, c.closes ? 1 : 0);
        // The distance returns to 0 whether or not the drag closed anything, so the next drag
        // starts afresh.
        EXPECT_DOUBLE_EQ(swipe.dragDistance(), 0);
    }
}

// The timestamp is set by hand because the release speed is worked out from it; without it the
// result would not depend on the times given here. A release reports no button as still held.
void send(QWidget* w, QEvent::Type type, double y, ulong ms) {
    const QPointF at(10, y);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(ms);
    QCoreApplication::sendEvent(w, &e);
}

TEST(SwipeDownToClose, PointerDragsMeasureTheirReleaseSpeed) {
    int closed = 0;
    SwipeDownToClose swipe(nullptr, [&] { ++closed; });
    swipe.resize(300, 300);
    // 40 px in 30 ms: a flick.
    send(&swipe, QEvent::MouseButtonPress, 10, 1000);
    send(&swipe, QEvent::MouseMove, 40, 1020);
    send(&swipe, QEvent::MouseButtonRelease, 50, 1030);
    // 40 px is short of the 80 px limit, so the speed must have closed it: 40 px in 0.03 s is
    // about 1333 px/s.
    EXPECT_EQ(closed, 1);
    // 60 px over a second, then held still: neither far nor fast.
    send(&swipe, QEvent::MouseButtonPress, 10, 5000);
    send(&swipe, QEvent::MouseMove, 60, 5500);
    send(&swipe, QEvent::MouseMove, 70, 5900);
    send(&swipe, QEvent::MouseButtonRelease, 70, 6000);
    // Still the one close from the flick. The last move and the release are both at y = 70, so the
    // final 100 ms add no movement.
    EXPECT_EQ(closed, 1);
}

// The reduced-motion source is static and outlives a test, so it is put back on both sides: a
// source set by another test must not leak in, nor one from here leak out.
class RollingNumberTest : public ::testing::Test {
protected:
    void SetUp() override { Motion::setReducedSource({}); }
    void TearDown() override { Motion::setReducedSource({}); }
    test::AnimClock clock;
};

// A key is the place counted from the right, a colon and the digit; the list runs from left to
// right. Counting from the right keeps the units at place 0 when the number grows, so going from
// 123 to 124 changes just 0:4.
TEST_F(RollingNumberTest, CellsAreKeyedFromTheRightAndRollWithTheChange) {
    RollingNumber n(9, AppTextStyles::titleLarge());
    EXPECT_EQ(n.cellKeys(), QStringList{"0:9"});
    n.setValue(10);
    EXPECT_TRUE(n.goingUp());
    EXPECT_EQ(n.cellKeys(), (QStringList{"1:1", "0:0"}));
    EXPECT_EQ(n.rollingKeys(), (QStringList{"1:1", "0:0"}));
    clock.advance(240);
    EXPECT_FALSE(n.rolling());

    n.setValue(9);
    EXPECT_FALSE(n.goingUp());
    // The tens cell leaves the keys at once, before the clock has moved.
    EXPECT_EQ(n.cellKeys(), QStringList{"0:9"});
    clock.advance(240);

    // Only the digits that change roll.
    n.setValue(123);
    clock.advance(240);
    n.setValue(124);
    EXPECT_EQ(n.rollingKeys(), QStringList{"0:4"});
    const int wide = n.sizeHint().width();
    // The same value again changes nothing, not even the direction.
    clock.advance(240);
    // The advance above lets the roll to 124 finish, so a roll seen here could come only from this
    // call.
    n.setValue(124);
    EXPECT_FALSE(n.rolling());
    EXPECT_TRUE(n.goingUp());
    // Equal cells: 111 is as wide as 124.
    n.setValue(111);
    EXPECT_EQ(n.sizeHint().width(), wide);
}

TEST_F(RollingNumberTest, ReducedMotionJumps) {
    // Set before the number changes, so the new digit is in place without any advance of the
    // clock.
    Motion::setReducedSource([] { return true; });
    RollingNumber n(5, AppTextStyles::titleLarge());
    n.setValue(6);
    EXPECT_FALSE(n.rolling());
    EXPECT_EQ(n.cellKeys(), QStringList{"0:6"});
}

class SettingsTileTest : public test::UiFixture {};

// The chevron needs a tap handler and no trailing widget; either condition alone is not enough.
TEST_F(SettingsTileTest, TrailingPartByInputs) {
    struct Case {
        const char* name;
        bool onTap, trailing;
        bool chevron;
    };
    const std::vector<Case> cases = {
        {"tap without trailing", true, false, true},
        {"switch as trailing", true, true, false},
        {"neither", false, false, false},
        {"trailing without tap", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsTileOptions o;
        o.icon = QStringLiteral("settings");
        o.title = QStringLiteral("Notifications");
        o.subtitle = QStringLiteral("Reminders and sync problems");
        if (c.onTap) o.onTap = [] {};
        // The tile takes the checkbox in as a descendant. The guarded pointer turns null if the
        // checkbox is deleted, so the later ASSERT would catch that instead of reading freed
        // memory.
        QPointer<QCheckBox> sw;
        if (c.trailing) o.trailing = sw = new QCheckBox;
        // A child widget on the stack works because it is destroyed at the end of the pass, before
        // its parent window, and takes itself off the parent's list.
        SettingsTile tile(o, window.get());
        EXPECT_EQ(tile.showsChevron(), c.chevron);
        EXPECT_EQ(tile.chevron() != nullptr, c.chevron);
        if (c.trailing) {
            ASSERT_TRUE(sw);
            EXPECT_TRUE(tile.isAncestorOf(sw));
        }
    }
}

TEST_F(SettingsTileTest, DestructiveRowsAreRedAndHoverFillFadesInButGoesAtOnce) {
    SettingsTileOptions o;
    o.icon = QStringLiteral("delete");
    o.title = QStringLiteral("Delete account");
    o.destructive = true;
    o.onTap = [] {};
    auto* tile = new SettingsTile(o, window.get());
    tile->show();
    EXPECT_EQ(tile->titleText()->style().color, Palette::danger());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tile, &enter);
    EXPECT_TRUE(tile->hovered());
    // At 64 ms the fade is under way, and by 184 ms it is complete.
    clock->advance(64);
    EXPECT_GT(tile->hoverFill(), 0);
    EXPECT_LT(tile->hoverFill(), 1);
    clock->advance(120);
    EXPECT_DOUBLE_EQ(tile->hoverFill(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tile, &leave);
    // Checked without moving the clock: leaving has no fade.
    EXPECT_DOUBLE_EQ(tile->hoverFill(), 0);
}

TEST_F(SettingsTileTest, ColoursFollowAThemeChangeWithoutARebuild) {
    SettingsTileOptions o;
    o.icon = QStringLiteral("print");
    o.title = QStringLiteral("Receipt printer");
    o.subtitle = QStringLiteral("Not set up");
    o.onTap = [] {};
    auto* tile = new SettingsTile(o, window.get());
    tile->show();
    AppText* subtitle = nullptr;
    // The subtitle is looked up by its text among the tile's labels, and the pointer is kept over
    // both theme changes. A rebuilt label would leave it stale.
    for (AppText* t : tile->findChildren<AppText*>())
        if (t->text() == *o.subtitle) subtitle = t;
    ASSERT_TRUE(subtitle);
    struct Step {
        ThemeMode mode;
        const char* title;
    };
    QList<QColor> subtitleColours;
    for (const Step& s : {Step{ThemeMode::light, "#334155"}, Step{ThemeMode::dark, "#E2E8F0"}}) {
        SCOPED_TRACE(s.title);
        // The service is one shared instance, so the change reaches a tile that already exists.
        ThemeService::instance().setMode(s.mode);
        EXPECT_EQ(tile->titleText()->style().color, QColor(QString::fromLatin1(s.title)));
        EXPECT_EQ(subtitle->style().color, AppTextStyles::hint().color);
        subtitleColours << subtitle->style().color.value_or(QColor());
    }
    // Guards the check in the loop, which would also pass if the hint colour were the same in both
    // modes and nothing had been updated.
    EXPECT_NE(subtitleColours[0], subtitleColours[1]);
}

TEST(OptionalLabel, ShowsTheTranslatedMarkInParentheses) {
    OptionalLabel label;
    EXPECT_EQ(label.label()->text(), QStringLiteral("(optional)"));
    EXPECT_EQ(label.layout()->contentsMargins().bottom(), 8);
}

}  // namespace
}  // namespace qw
