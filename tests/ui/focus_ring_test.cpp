/*
 * Checks the focus ring around controls: how it fades, which pixels it paints, and how a control
 * under it shrinks and takes presses. The tests share one pattern: change the focus state, advance
 * the fixture's clock, then read the ring's value, a rendered image or a count of presses. Time
 * moves in steps the test chooses, so values in the middle of a fade can be checked. The
 * reduced-motion source and the highlight mode are set through static calls and outlive the
 * objects of a single test.
 */
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>

#include "ui/app_colors.h"
#include "ui/date_choices.h"
#include "ui/focus_ring.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

class FocusRingTest : public UiFixture {};

TEST_F(FocusRingTest, FadesOverItsTimeAndTurnsBackFromWhereItIs) {
    FocusRingAnimator ring;
    EXPECT_EQ(ring.value(), 0.0);
    ring.setFocused(true);
    clock->advance(48);
    const double part = ring.value();
    // Ease-out: well past a third of the way after a third of the time.
    EXPECT_GT(part, 0.5);
    EXPECT_LT(part, 1.0);
    ring.setFocused(false);
    clock->advance(1);
    // One millisecond after the turn the value must still be close to where the fade-in stopped. A
    // fade-out that began from the full ring would jump to nearly 1.0 first.
    EXPECT_NEAR(ring.value(), part, 0.05);
    clock->advance(140);
    EXPECT_EQ(ring.value(), 0.0);
    ring.setFocused(true);
    clock->advance(140);
    EXPECT_EQ(ring.value(), 1.0);
}

TEST_F(FocusRingTest, WithReducedMotionTheRingShowsAndGoesAtOnce) {
    Motion::setReducedSource([] { return true; });
    FocusRingAnimator ring;
    int repaints = 0;
    QObject::connect(&ring, &FocusRingAnimator::changed, [&] { ++repaints; });
    ring.setFocused(true);
    EXPECT_EQ(ring.value(), 1.0);
    EXPECT_GE(repaints, 1) << "the control is told to repaint";
    clock->advance(16);
    EXPECT_EQ(ring.value(), 1.0);
    const int before = repaints;
    ring.setFocused(false);
    EXPECT_EQ(ring.value(), 0.0);
    EXPECT_GT(repaints, before);
    // The source is set statically, so an empty function replaces the lambda before the test ends.
    Motion::setReducedSource({});
}

TEST_F(FocusRingTest, OuterAccentLineThenPageColouredLineInside) {
    QImage img(100, 40, QImage::Format_ARGB32_Premultiplied);
    const QColor under(Qt::red);
    img.fill(under);
    FocusRingAnimator ring;
    {
        // The inner scope ends the painter before the pixels are read, and before a second painter
        // opens on the same image; a QImage takes one active painter at a time.
        QPainter p(&img);
        ring.paint(p, QRectF(0, 0, 100, 40), CornerRadii::all(0));
    }
    EXPECT_EQ(img.pixelColor(0, 20), under) << "nothing is painted without a ring";
    ring.setFocused(true);
    clock->advance(200);
    {
        QPainter p(&img);
        ring.paint(p, QRectF(0, 0, 100, 40), CornerRadii::all(0));
    }
    const QColor accent = Palette::primary(), page = AppColors::background();
    struct Case {
        int x;
        QColor color;
    };
    // Row 20 is half way down, clear of the top and bottom lines. From the left edge come two
    // accent pixels, two page-coloured ones, then the untouched fill.
    for (const Case& c : {Case{0, accent}, Case{1, accent}, Case{2, page}, Case{3, page}, Case{4, under}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(img.pixelColor(c.x, 20).rgb(), c.color.rgb());
    }
}

// A control that fills itself in one colour and counts the presses that reach it.
class Pad : public QWidget {
public:
    int presses = 0;
    QPointF last;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    void mousePressEvent(QMouseEvent* e) override {
        // The base handler is not called, so the event stays accepted and does not travel on to
        // the parent.
        ++presses;
        last = e->position();
    }
};

TEST_F(FocusRingTest, WrapperShrinksItsChildAndClicksLandOnItAsDrawn) {
    auto* pad = new Pad();
    auto* ring = new FocusRing(pad, CornerRadii::all(10), window.get());
    ring->setGeometry(0, 0, 200, 42);
    ring->show();
    clock->settle();
    // No ring: the child paints as usual, without any transform.
    EXPECT_EQ(ring->scale(), 1.0);
    // The effect stays installed on the child while idle and is only switched off.
    EXPECT_FALSE(pad->graphicsEffect()->isEnabled());
    EXPECT_EQ(ring->grab().toImage().pixelColor(8, 21), QColor(Qt::red));
    test::mousePress(pad, QPointF(2, 21));
    EXPECT_EQ(pad->presses, 1);

    ring->setActive(true);
    clock->advance(200);
    // 24 px off a width of 200 leaves 176, and 176 / 200 = 0.88.
    EXPECT_NEAR(ring->scale(), 0.88, 1e-9);
    const QImage shot = ring->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 21).rgb(), Palette::primary().rgb()) << "the ring's accent line on the outer edge";
    // 24 px narrower about the centre: the child now starts 12 px in.
    EXPECT_NE(shot.pixelColor(8, 21), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(16, 21), QColor(Qt::red));
    test::mousePress(pad, QPointF(6, 21));  // in the band the shrink left free
    EXPECT_EQ(pad->presses, 1);
    // A press is mapped back through the shrink about the centre: 100 + (56 - 100) / 0.88 = 50.
    // The press at 6 maps to about -6.8, outside the pad, so it was not counted.
    test::mousePress(pad, QPointF(100 - 44, 21));
    EXPECT_EQ(pad->presses, 2);
    EXPECT_NEAR(pad->last.x(), 100 - 50, 1e-6) << "the press lands where it is drawn";

    ring->setActive(false);
    clock->advance(200);
    EXPECT_FALSE(pad->graphicsEffect()->isEnabled());
}

TEST_F(FocusRingTest, PaintedControlsShowTheRingOnKeyboardFocusOnly) {
    int taps = 0;
    auto* chip = new OptionChip(
        "Tomorrow", false, [&] { ++taps; }, window.get());
    chip->setGeometry(0, 0, 200, 42);
    chip->show();
    window->activateWindow();
    chip->setFocus(Qt::TabFocusReason);
    // Skipping here, before the shared highlight mode is touched, leaves that mode as it was.
    if (!chip->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    clock->advance(200);
    EXPECT_EQ(chip->focusRing()->value(), 1.0);
    // While the ring shows, x = 3 lies in the freed band and gives no tap; the same point counts
    // once the ring is gone.
    test::mouseClick(chip, QPointF(3, 21));
    EXPECT_EQ(taps, 0);
    // The press itself switches to touch highlights: the ring fades.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
    clock->advance(200);
    EXPECT_EQ(chip->focusRing()->value(), 0.0);
    test::mouseClick(chip, QPointF(3, 21));
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace qw
