#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include "ui/app_colors.h"
#include "ui/date_choices.h"
#include "ui/focus_ring.h"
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
    EXPECT_NEAR(ring.value(), part, 0.05);
    clock->advance(140);
    EXPECT_EQ(ring.value(), 0.0);
    ring.setFocused(true);
    clock->advance(140);
    EXPECT_EQ(ring.value(), 1.0);
}

TEST_F(FocusRingTest, OuterAccentLineThenPageColouredLineInside) {
    QImage img(100, 40, QImage::Format_ARGB32_Premultiplied);
    const QColor under(Qt::red);
    img.fill(under);
    FocusRingAnimator ring;
    {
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
    for (const Case& c : {Case{0, accent}, Case{1, accent}, Case{2, page}, Case{3, page}, Case{4, under}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(img.pixelColor(c.x, 20).rgb(), c.color.rgb());
    }
}

TEST_F(FocusRingTest, WrapperShrinksItsChildAndClicksLandOnItAsDrawn) {
    int clicks = 0;
    auto* button = new QPushButton("Save");
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* ring = new FocusRing(button, CornerRadii::all(10), window.get());
    ring->setGeometry(0, 0, 200, 42);
    ring->show();
    clock->settle();
    // No ring: the child paints as usual, without any transform.
    EXPECT_EQ(ring->scale(), 1.0);
    EXPECT_FALSE(button->graphicsEffect()->isEnabled());
    test::mouseClick(button, QPointF(2, 21));
    EXPECT_EQ(clicks, 1);

    ring->setActive(true);
    clock->advance(200);
    EXPECT_NEAR(ring->scale(), 0.88, 1e-9);
    EXPECT_TRUE(button->graphicsEffect()->isEnabled());
    const QImage shot = ring->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 21).rgb(), Palette::primary().rgb()) << "the ring's accent line on the outer edge";
    test::mouseClick(button, QPointF(2, 21));  // in the band the shrink left free
    EXPECT_EQ(clicks, 1);
    test::mouseClick(button, QPointF(100, 21));
    EXPECT_EQ(clicks, 2);

    ring->setActive(false);
    clock->advance(200);
    EXPECT_FALSE(button->graphicsEffect()->isEnabled());
}

TEST_F(FocusRingTest, PaintedControlsShowTheRingOnKeyboardFocusOnly) {
    int taps = 0;
    auto* chip = new OptionChip(
        "Tomorrow", false, [&] { ++taps; }, window.get());
    chip->setGeometry(0, 0, 200, 42);
    chip->show();
    window->activateWindow();
    chip->setFocus(Qt::TabFocusReason);
    if (!chip->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    clock->advance(200);
    EXPECT_EQ(chip->focusRing()->value(), 1.0);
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
