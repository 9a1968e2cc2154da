/*
 * Checks the looping text from its arithmetic up to the widget. marqueeTiming() turns text width,
 * gap and speed into durations, marqueeOffset() turns a position in the loop into a shift, and
 * marqueeShouldScroll() decides whether to move at all. The widget tests then read the engine
 * behind MarqueeText while a driven clock moves time on, so layout and animation proceed in known
 * steps. The still form, broken into lines, is tested apart from both.
 */
#include "ui/marquee_text.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

TEST(MarqueeTiming, DurationsAndClamps) {
    struct Case {
        double width, gap, speed;
        int scrollMs, totalMs;
    };
    // The scroll time is (width + gap) / speed, held between 2.5 s and 58 s, and the total adds a
    // pause of 1200 ms. For 100, 32 and 25 that is 5280 + 1200 = 6480 ms, with a pause share of
    // 1200 / 6480, about 0.185. The pause comes on top of the clamp, so a loop lasts 3700 to 59200
    // ms.
    const std::vector<Case> cases = {
        {100, 32, 25, 5280, 6480},     // (100 + 32) / 25 s
        {10, 40, 30, 2500, 3700},      // short overflow: at least 2.5 s
        {5000, 32, 25, 58000, 59200},  // very long: at most 58 s
        {100.3, 40, 30, 4677, 5877},   // rounded to whole ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const MarqueeTiming t = marqueeTiming(c.width, c.gap, c.speed);
        EXPECT_DOUBLE_EQ(t.cycleDistance, c.width + c.gap);
        EXPECT_EQ(t.scrollMs, c.scrollMs);
        EXPECT_EQ(t.totalMs, c.totalMs);
        EXPECT_DOUBLE_EQ(t.pauseShare, 1200.0 / c.totalMs);
    }
}

TEST(MarqueeTiming, OffsetPausesThenTravelsOneCycle) {
    const MarqueeTiming t = marqueeTiming(100, 32, 25);
    EXPECT_DOUBLE_EQ(marqueeOffset(t, 0, Qt::LeftToRight), 0);
    EXPECT_DOUBLE_EQ(marqueeOffset(t, t.pauseShare * 0.99, Qt::LeftToRight), 0);
    EXPECT_DOUBLE_EQ(marqueeOffset(t, 1.0, Qt::LeftToRight), -132);
    EXPECT_DOUBLE_EQ(marqueeOffset(t, 1.0, Qt::RightToLeft), 132);
    // Halfway through the part after the pause, about 0.593 of the loop. Travel is linear, so half
    // of the 132 px is behind it.
    const double mid = t.pauseShare + (1 - t.pauseShare) / 2;
    EXPECT_NEAR(marqueeOffset(t, mid, Qt::LeftToRight), -66, 1e-9);
}

TEST(MarqueeTiming, ScrollsOnlyPastHalfPixelAndWithMotion) {
    // An overflow of exactly 0.5 px still counts as fitting; the comparison is strict.
    EXPECT_FALSE(marqueeShouldScroll(100.5, 100, false));
    EXPECT_TRUE(marqueeShouldScroll(100.6, 100, false));
    EXPECT_FALSE(marqueeShouldScroll(200, 100, true));
    EXPECT_FALSE(marqueeShouldScroll(80, 100, false));
}

// Has a name of its own because GoogleTest does not let TEST and TEST_F share a suite name.
class MarqueeTest : public UiFixture {};

TEST_F(MarqueeTest, FittingTextRunsNoAnimation) {
    MarqueeText m("Short", AppTextStyles::bodyMedium(), window.get());
    m.resize(400, 30);
    m.show();
    clock->advance(100);
    EXPECT_FALSE(m.engine()->scrolling());
    EXPECT_FALSE(m.engine()->running());
}

TEST_F(MarqueeTest, OverflowingTextLoopsWithItsDuration) {
    MarqueeText m("This text is certainly much wider than the small box it is given", AppTextStyles::bodyMedium(),
                  window.get());
    m.resize(100, 30);
    m.show();
    clock->advance(16);
    ASSERT_TRUE(m.engine()->scrolling());
    EXPECT_TRUE(m.engine()->running());
    // The width depends on the font in use, so the expected duration is worked out from the
    // engine's own measurement.
    const MarqueeTiming expected = marqueeTiming(m.engine()->measuredWidth(), 40, 30);
    EXPECT_EQ(m.engine()->controllerDuration(), expected.totalMs);
    // A small width change does not restart the loop.
    clock->advance(2000);
    // About 2 s into a loop of at least 3.7 s, so the value can't have wrapped and has to be
    // larger one frame later.
    const double before = m.engine()->controllerValue();
    m.resize(101, 30);
    clock->advance(16);
    EXPECT_GT(m.engine()->controllerValue(), before);
    // A new text restarts it from the beginning.
    m.setText("Another text that is also far too wide for this little box to hold");
    clock->advance(16);
    EXPECT_LT(m.engine()->controllerValue(), 0.05);
}

TEST_F(MarqueeTest, ReducedMotionShowsStillText) {
    Motion::setReducedSource([] { return true; });
    MarqueeText m("This text is certainly much wider than the small box it is given", AppTextStyles::bodyMedium(),
                  window.get());
    m.resize(100, 30);
    m.show();
    clock->advance(100);
    EXPECT_FALSE(m.engine()->scrolling());
    EXPECT_FALSE(m.engine()->running());
}

TEST(MarqueeStillText, WrapsIntoItsLinesAndEndsTheLastOneWithAnEllipsis) {
    const QFont font = AppTextStyles::bodyMedium().font();
    const QString text = "one two three four five six seven eight nine ten eleven twelve";
    // Measured with the same font, so the first break falls after "three" whatever font is found;
    // the 2 px are slack for rounding.
    const double width = QFontMetricsF(font).horizontalAdvance("one two three") + 2;
    const QStringList two = marqueeStillLines(text, font, width, 2, true);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], "one two three");
    // Cut short with an ellipsis (the font's own, or three dots when it has none).
    EXPECT_FALSE(two[1].contains("twelve")) << two[1].toStdString();
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026)) || two[1].endsWith("...")) << two[1].toStdString();
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(two[1]), width);
    // Without the ellipsis the last line keeps the rest, to be clipped at the edge.
    const QStringList clipped = marqueeStillLines(text, font, width, 2, false);
    EXPECT_TRUE(clipped[1].endsWith("twelve"));
    // A short text takes only the lines it needs.
    EXPECT_EQ(marqueeStillLines("one two", font, width, 3, true), QStringList{"one two"});
}

TEST_F(MarqueeTest, UnboundedWidthNeverScrolls) {
    MarqueeEngine e;
    e.setText("Any text at all, however long it happens to be");
    // Infinite width means that nothing can overflow, so the engine can stop before it measures
    // the text.
    e.layout(std::numeric_limits<double>::infinity());
    clock->advance(16);
    EXPECT_FALSE(e.scrolling());
    EXPECT_EQ(e.measuredWidth(), 0);  // not even measured
}

}  // namespace
}  // namespace qw
