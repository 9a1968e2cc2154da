/*
 * Checks when texts stand still and when they scroll, using the driven clock. A FittingText is
 * laid out plainly and gets a marquee once its allowed lines cannot hold the text; a new width,
 * text or line limit decides afresh. An amount scope can swap the string under either kind of
 * text, and the last two tests check how each reacts. The layout of a FittingText is read after a
 * 16 ms step, since it is not settled at the moment of the change.
 */
#include <QVBoxLayout>

#include "currency_fixture.h"
#include "ui/display/app_text.h"
#include "ui/marquee_text.h"

namespace qw {
namespace {

class AppTextTest : public test::EuroUiFixture {
protected:
    void TearDown() override {
        clock->advance(16);  // one frame for the animation timer to drop the loops that ended with the widgets
        EuroUiFixture::TearDown();
    }
};

TEST_F(AppTextTest, FittingTextScrollsOnceItOverflowsAndTriesPlainAgainOnANewWidthOrText) {
    const QString longText = QStringLiteral("Replacement transponder key for the rear service door");
    FittingText t(longText, AppTextStyles::bodyMedium(), 1, window.get());
    t.setGeometry(0, 0, 2000, 30);
    t.show();
    clock->advance(16);
    EXPECT_FALSE(t.overflowing());
    EXPECT_EQ(t.marquee(), nullptr);

    t.resize(120, 30);
    clock->advance(16);
    ASSERT_TRUE(t.overflowing());
    // Asserted, not just expected, because the next lines go through this pointer.
    ASSERT_NE(t.marquee(), nullptr);
    EXPECT_TRUE(t.marquee()->engine()->scrolling());
    clock->advance(3000);
    EXPECT_GT(t.marquee()->engine()->controllerValue(), 0.05);  // the loop runs on the clock

    t.resize(2000, 30);  // a new width: plain again, it fits
    clock->advance(16);
    EXPECT_FALSE(t.overflowing());
    EXPECT_EQ(t.marquee(), nullptr);
    EXPECT_EQ(t.shownText(), longText);

    // Makes the text overflow once more, so that the shorter text below has a marquee to remove.
    t.resize(120, 30);
    clock->advance(16);
    ASSERT_NE(t.marquee(), nullptr);
    t.setText(QStringLiteral("Key"));  // a new text that fits
    clock->advance(16);
    EXPECT_FALSE(t.overflowing());
    EXPECT_EQ(t.marquee(), nullptr);
}

TEST_F(AppTextTest, FittingTextUsesAllItsLinesBeforeScrolling) {
    FittingText t(QStringLiteral("Front door cylinder and two keys"), AppTextStyles::bodyMedium(), 2, window.get());
    const int oneLine = int(QFontMetricsF(AppTextStyles::bodyMedium().font()).horizontalAdvance(t.text()));
    // If the text is 240 wide on one line, the widget gets 160: too little for one line, enough
    // for two.
    t.setGeometry(0, 0, oneLine * 2 / 3, 60);  // needs two lines, has two
    t.show();
    clock->advance(16);
    EXPECT_FALSE(t.overflowing());
    // The width stays the same; the lower limit alone must cause a new layout and, with it, the
    // overflow.
    t.setMaxLines(1);
    clock->advance(16);
    EXPECT_TRUE(t.overflowing());
}

TEST_F(AppTextTest, FittingTextAsksForTheHeightOfItsLinesWhenAResizeChangesThem) {
    QWidget box(window.get());
    auto* lay = new QVBoxLayout(&box);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* t = new FittingText(QStringLiteral("Front door cylinder and two keys"), AppTextStyles::bodyMedium(), 2);
    lay->addWidget(t);
    // The stretch takes the spare height. Without it the layout could hand the text the whole 300,
    // and its height would not show what it asked for.
    lay->addStretch(1);
    const int oneLine = int(QFontMetricsF(AppTextStyles::bodyMedium().font()).horizontalAdvance(t->text()));
    // Taken before any narrow width is set, so this is the height of a single line.
    const int lineH = t->minimumSizeHint().height();
    box.setGeometry(0, 0, oneLine + 40, 300);
    box.show();
    clock->advance(16);
    EXPECT_EQ(t->height(), lineH);
    struct Step {
        int width, lines;
    };
    // Narrower: two lines; wider again: one.
    for (const Step& s : {Step{oneLine * 2 / 3, 2}, Step{oneLine + 40, 1}}) {
        SCOPED_TRACE(s.width);
        box.resize(s.width, 300);
        clock->advance(16);
        EXPECT_FALSE(t->overflowing());
        // With a line height of 20, the text must be 40 high at the narrow width and 20 again at
        // the wide one, so the request has to shrink as well as grow.
        EXPECT_EQ(t->height(), s.lines * lineH);
    }
}

TEST_F(AppTextTest, AFittingTextThatScrollsKeepsScrollingWhenAmountsAreHiddenOrShown) {
    QWidget host(window.get());
    host.resize(600, 40);
    host.show();
    AmountMaskScope* scope = AmountMaskScope::install(&host);
    const QString text = QStringLiteral("Balance 1.234.567,89 €");
    const TextStyle style = AppTextStyles::bodyMedium();
    const QFontMetricsF fm(style.font());
    const double full = fm.horizontalAdvance(text);
    const double masked = fm.horizontalAdvance(QStringLiteral("Balance *** €"));
    // The test needs a width between the two strings. With 90 masked and 150 in full, the widget
    // gets 100, which holds only the masked one. The margin of 20 keeps that true in whatever font
    // is used.
    ASSERT_LT(masked + 20, full);
    // Too narrow for the amount, wide enough for the masked text.
    FittingText t(text, style, 1, &host);
    t.setGeometry(0, 0, int(masked) + 10, 30);
    t.show();
    clock->advance(16);
    ASSERT_TRUE(t.overflowing());
    ASSERT_NE(t.marquee(), nullptr);

    for (const bool hidden : {true, false, true}) {
        SCOPED_TRACE(hidden);
        scope->setHidden(hidden);
        clock->advance(16);
        // The masked string would fit, but a change of hiding alone does not lay the text out
        // again, so the marquee stays and only its string changes. The list ends with true, which
        // leaves the amounts hidden for the resize below.
        EXPECT_TRUE(t.overflowing());
        ASSERT_NE(t.marquee(), nullptr);
        EXPECT_EQ(t.shownText(), hidden ? QStringLiteral("Balance *** €") : text);
    }
    // A new width lays it out again: the masked text fits there.
    t.resize(int(masked) + 12, 30);
    clock->advance(16);
    EXPECT_FALSE(t.overflowing());
    EXPECT_EQ(t.marquee(), nullptr);
    EXPECT_EQ(t.shownText(), QStringLiteral("Balance *** €"));
}

TEST_F(AppTextTest, OneLineTextIsMeasuredByItsMaskedString) {
    QWidget host(window.get());
    host.resize(600, 40);
    host.show();
    AmountMaskScope* scope = AmountMaskScope::install(&host);
    AppText t(QStringLiteral("Balance 1.234.567,89 €"), AppTextStyles::bodyMedium(), 1, &host);
    // A one-line AppText has its marquee from the start and lets it stand still when the string
    // fits, unlike FittingText, which creates one on overflow.
    ASSERT_NE(t.marquee(), nullptr);
    const double fullWidth = t.marquee()->engine()->naturalWidth();
    scope->setHidden(true);
    EXPECT_EQ(t.shownText(), QStringLiteral("Balance *** €"));
    const double maskedWidth = t.marquee()->engine()->naturalWidth();
    ASSERT_LT(maskedWidth + 10, fullWidth);
    // Wide enough for the masked string only: it stands still.
    t.setGeometry(0, 0, int(maskedWidth) + 4, 30);
    t.show();
    clock->advance(16);
    EXPECT_FALSE(t.marquee()->engine()->scrolling());
    // The widget keeps its width, so the longer string alone has to start the scrolling.
    scope->setHidden(false);
    clock->advance(16);
    EXPECT_TRUE(t.marquee()->engine()->scrolling());
}

}  // namespace
}  // namespace qw
