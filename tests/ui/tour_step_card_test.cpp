// The painted tour step card: entrance, placement beside its target and a single advance.
#include "ui/tour_step_card.h"
#include "ui_test_support.h"

#include <QLabel>

namespace qw {
namespace {

class TourStepCardTest : public test::UiFixture {
public:
    TourStepCard* card(QWidget* target, int* advances = nullptr, int* skips = nullptr, bool last = false) {
        auto* c = new TourStepCard(
            {"Stock number", "Each item gets its own number for the shelf.", last},
            [advances] {
                if (advances) ++*advances;
            },
            [skips] {
                if (skips) ++*skips;
            },
            target, defaultTourStepCardStyle(), window.get());
        c->show();
        return c;
    }
};

TEST_F(TourStepCardTest, EntersOver380MsFromSmallerAndTransparent) {
    auto* c = card(nullptr);
    const TourCardEntrance start = c->entrance();
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_DOUBLE_EQ(start.scale, 0.88);
    clock->advance(190);
    const TourCardEntrance middle = c->entrance();
    EXPECT_GT(middle.opacity, 0.5);
    EXPECT_LT(middle.opacity, 1);
    EXPECT_GT(middle.scale, 0.88);
    EXPECT_LT(middle.scale, 1);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(c->entrance().opacity, 1);
    EXPECT_DOUBLE_EQ(c->entrance().scale, 1);
}

TEST_F(TourStepCardTest, SitsUnderItsTargetOnlyOnWideAreas) {
    auto* target = new QLabel("sku", window.get());
    const struct {
        const char* name;
        int areaWidth;
        bool targetShown;
        std::optional<double> alignment;
        int x;
        int width;
    } cases[] = {
        {"800 wide, target centred at 600", 800, true, 0.5, 360, 320},
        {"600 wide keeps the full width", 600, true, std::nullopt, 0, 600},
        {"400 wide keeps the full width", 400, true, std::nullopt, 0, 400},
        {"target not laid out: centred", 800, false, 0.0, 240, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target->setGeometry(580, 100, 40, 20);
        target->setVisible(c.targetShown);
        auto* tc = card(target);
        tc->placeIn(QRect(0, 300, c.areaWidth, 400));
        EXPECT_EQ(tc->alignment(), c.alignment);
        EXPECT_EQ(tc->x(), c.x);
        EXPECT_EQ(tc->width(), c.width);
        EXPECT_EQ(tc->y(), 300);
        EXPECT_LE(tc->height(), int(window->height() * 0.42));
        delete tc;
    }
}

TEST_F(TourStepCardTest, TwoQuickPressesAdvanceOnceAndTheCardGoes) {
    int advances = 0;
    int skips = 0;
    auto* c = card(nullptr, &advances, &skips);
    c->placeIn(QRect(0, 0, 400, 600));
    clock->advance(400);
    const QPointF next = c->nextButtonRect().center();
    const QPointF skip = c->skipButtonRect().center();
    ASSERT_FALSE(next.isNull());
    test::mouseClick(c, next);
    test::mouseClick(c, next);
    test::keyPress(c, Qt::Key_Return);
    test::mouseClick(c, skip);
    EXPECT_EQ(advances, 1);
    EXPECT_EQ(skips, 0);
    EXPECT_TRUE(c->advancing());
    EXPECT_EQ(c->size(), QSize(0, 0));
    EXPECT_TRUE(c->nextButtonRect().isEmpty());
}

TEST_F(TourStepCardTest, SkipRunsTheSkipActionAndTheLastStepFinishes) {
    int advances = 0;
    int skips = 0;
    auto* c = card(nullptr, &advances, &skips, true);
    c->placeIn(QRect(0, 0, 400, 600));
    clock->advance(400);
    EXPECT_EQ(c->nextLabel(), "Finish");
    test::mouseClick(c, c->skipButtonRect().center());
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(advances, 0);
    EXPECT_FALSE(c->advancing());
}

}  // namespace
}  // namespace qw
