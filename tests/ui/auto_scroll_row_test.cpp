/*
 * Pins down a strip that pans its overflowing chips out and back. The two plain tests check the
 * arithmetic, first the timing and then the offset, without a widget. The fixture tests build a
 * real row on the test clock and watch the same numbers show up as offset(), cycleMsForTest() and
 * the child's x. After a change of size or motion setting, settle() has to run before the row's
 * state is read.
 */
#include "ui/display/auto_scroll_row.h"
#include "ui/motion.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// A chip line of a chosen natural width.
class Chips : public QWidget {
public:
    explicit Chips(int width) : width_(width) {}
    void setNaturalWidth(int width) {
        width_ = width;
        // Announces the new hint to the parent; setting width_ alone would not prompt the row to
        // measure again.
        updateGeometry();
    }
    QSize sizeHint() const override { return QSize(width_, 24); }

private:
    int width_;
};

// One way takes overflow / 22 seconds, held between 2 and 30 s, and a cycle is twice that plus
// 2400 ms of waiting: 220 px gives 10000 ms and 2 * 10000 + 2400 = 22400.
TEST(AutoScrollTiming, PansAt22PixelsASecondWithinTwoAndThirtySeconds) {
    const struct {
        double overflow;
        int scrollMs;
        int cycleMs;
    } cases[] = {
        {44, 2000, 6400},      // exactly the minimum
        {10, 2000, 6400},      // raised to the minimum
        {220, 10000, 22400},   //
        {1000, 30000, 62400},  // 45.5 s cut to the maximum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overflow);
        EXPECT_EQ(autoScrollTiming(c.overflow).scrollMs, c.scrollMs);
        EXPECT_EQ(autoScrollTiming(c.overflow).cycleMs, c.cycleMs);
    }
}

TEST(AutoScrollOffset, WaitsPansWaitsAndComesBack) {
    // A 6.4 s cycle over 44 px: 1.2 s still, 2 s out, 1.2 s at the end, 2 s back.
    const struct {
        double ms;
        double offset;
    } cases[] = {
        {0, 0}, {1199, 0}, {2200, 22}, {3200, 44}, {4399, 44}, {5400, 22}, {6400, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_NEAR(autoScrollOffset(c.ms / 6400, 6400, 44), c.offset, 0.01);
    }
    // 0.3 of 6400 ms is 1920 ms, past the opening wait, so the zero here comes from the overflow
    // and not from standing still.
    EXPECT_EQ(autoScrollOffset(0.3, 6400, 0), 0) << "nothing to pan";
}

class AutoScrollRowTest : public test::UiFixture {
protected:
    AutoScrollRow* rowOf(int naturalWidth, int boxWidth) {
        chips = new Chips(naturalWidth);
        auto* row = new AutoScrollRow(chips, window.get());
        row->setGeometry(0, 0, boxWidth, 24);
        row->show();
        clock->settle();
        return row;
    }
    // Chips of the latest rowOf() call; a second call replaces the pointer.
    Chips* chips = nullptr;
};

TEST_F(AutoScrollRowTest, AnOverflowingRowCyclesThroughItsChips) {
    AutoScrollRow* row = rowOf(244, 200);
    ASSERT_TRUE(row->cycling());
    EXPECT_EQ(row->cycleMsForTest(), 6400);
    EXPECT_EQ(row->maxExtent(), 44);
    const struct {
        int atMs;
        double offset;
    } marks[] = {{1100, 0}, {2200, 22}, {3300, 44}, {4300, 44}, {5400, 22}, {6380, 0}};
    int now = 0;
    for (const auto& m : marks) {
        SCOPED_TRACE(m.atMs);
        // The marks are absolute times, while advance() takes a step.
        clock->advance(m.atMs - now);
        now = m.atMs;
        EXPECT_NEAR(row->offset(), m.offset, 1.0);
        EXPECT_EQ(chips->x(), -static_cast<int>(std::lround(row->offset())));
    }
}

TEST_F(AutoScrollRowTest, StandsStillWhenItFitsOrMotionIsReduced) {
    AutoScrollRow* fits = rowOf(200, 200);
    EXPECT_FALSE(fits->cycling());
    EXPECT_EQ(fits->offset(), 0);

    Motion::setReducedSource([] { return true; });
    AutoScrollRow* reduced = rowOf(600, 200);
    EXPECT_FALSE(reduced->cycling());
    clock->advance(3000);
    EXPECT_EQ(reduced->offset(), 0);
    EXPECT_EQ(chips->x(), 0);

    // The setting is read again at the next measurement.
    Motion::setReducedSource([] { return false; });
    // 600 px of chips in 210 px leave 390 px to pan.
    reduced->resize(210, 24);
    clock->settle();
    EXPECT_TRUE(reduced->cycling());
    EXPECT_EQ(reduced->maxExtent(), 390);
}

TEST_F(AutoScrollRowTest, FollowsTheMotionSettingWithoutAResize) {
    AutoScrollRow* row = rowOf(244, 200);
    // 1 s into the 2 s pan, so the later zeros show a real return to the start.
    clock->advance(2200);
    ASSERT_GT(row->offset(), 10);

    Motion::setReducedSource([] { return true; });
    clock->settle();
    EXPECT_FALSE(row->cycling());
    EXPECT_EQ(row->offset(), 0);
    EXPECT_EQ(chips->x(), 0);

    Motion::setReducedSource([] { return false; });
    clock->settle();
    EXPECT_TRUE(row->cycling());
    EXPECT_EQ(row->cycleMsForTest(), 6400);
    EXPECT_EQ(row->maxExtent(), 44);
}

TEST_F(AutoScrollRowTest, AChildThatShrinksToFitGoesBackToItsStart) {
    AutoScrollRow* row = rowOf(1200, 200);
    EXPECT_EQ(row->cycleMsForTest(), 2 * 30000 + 2400);
    // 3.8 s into a 30 s pan over 1000 px is about 127 px.
    clock->advance(5000);
    EXPECT_GT(row->offset(), 100);
    chips->setNaturalWidth(180);
    clock->settle();
    EXPECT_FALSE(row->cycling());
    EXPECT_EQ(row->offset(), 0);
    EXPECT_EQ(chips->x(), 0);
    // Growing again restarts the cycle from its start.
    chips->setNaturalWidth(244);
    clock->settle();
    EXPECT_TRUE(row->cycling());
    EXPECT_EQ(row->cycleMsForTest(), 6400);
    EXPECT_EQ(row->offset(), 0);
}

}  // namespace
}  // namespace qw
