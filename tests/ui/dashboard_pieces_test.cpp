/*
 * Puts the dashboard's small widgets into a test window and steps the fixture's clock by hand, so
 * counting and bar animations are read at chosen moments. A widget is built, shown and given time
 * with advance or settle before its text, fill or size is checked; the few checks made earlier pin
 * what stands there before the first frame. Sizes are compared with the layout or with reference
 * texts rather than fixed pixel counts, apart from one loose upper bound.
 */
#include "ui/display/dashboard_pieces.h"
#include "ui/display/display_kit.h"
#include "ui_test_support.h"

#include <QHBoxLayout>

namespace qw {
namespace {

// Formatter handed to the counting widgets. It rounds to the nearest whole number, so a count at
// 199.6 already reads "200"; checks that need the exact position use shownValue() instead.
QString whole(double v) { return QString::number(qRound(v)); }

class DashboardPiecesTest : public test::UiFixture {};

// The count starts when shown, eases out (ahead of linear half-way) and lands exactly on the
// target, where it stays; a figure that replaces it counts on from the value shown, not from 0.
TEST_F(DashboardPiecesTest, CountUpRunsFromZeroThenFromTheShownValue) {
    // Built without a parent, so the text can be read before anything is shown: it stands at 0,
    // not at its target.
    auto* text = new CountUpText(200, whole, AppTextStyles::bodyMedium(), 1);
    EXPECT_EQ(text->text(), QStringLiteral("0"));
    text->setParent(window.get());
    text->show();
    clock->advance(600);
    // Half-way gives 1 - 0.5^3 = 0.875 of 200, which is 175. Linear counting would be at 100, so a
    // bound of 150 tells the two apart.
    EXPECT_GT(text->shownValue(), 150.0);  // ease-out cubic is at 87.5 % half-way
    EXPECT_LT(text->shownValue(), 200.0);
    // 600 + 700 = 1300 is past the full run of twice 600, so the count has ended.
    clock->advance(700);
    EXPECT_EQ(text->text(), QStringLiteral("200"));
    clock->advance(600);
    // Compares the raw value, because the rounded text would hide a small overshoot or a count
    // that stopped just short.
    EXPECT_DOUBLE_EQ(text->shownValue(), 200.0);

    auto* next = new CountUpText(100, whole, AppTextStyles::bodyMedium(), 1);
    // Seeded before it is shown, so the replacement already reads 200 and there is no jump back to
    // 0 between the two widgets.
    next->startFrom(text->shownValue());
    EXPECT_EQ(next->text(), QStringLiteral("200"));
    next->setParent(window.get());
    next->show();
    // After one short step the value must have left 200 without reaching 100, which proves that it
    // counts downwards.
    clock->advance(16);
    EXPECT_GT(next->shownValue(), 100.0);  // coming down from 200
    EXPECT_LT(next->shownValue(), 200.0);
    clock->advance(1300);
    EXPECT_EQ(next->text(), QStringLiteral("100"));
}

TEST_F(DashboardPiecesTest, CountUpJumpsUnderReducedMotion) {
    // Reduced motion is switched on before the widget exists, so the count never gets a chance to
    // begin.
    Motion::setReducedSource([] { return true; });
    auto* text = new CountUpText(42, whole, AppTextStyles::bodyMedium(), 1, window.get());
    text->show();
    // No frame has run yet: the target is shown at once.
    EXPECT_EQ(text->text(), QStringLiteral("42"));
    clock->settle();
    EXPECT_EQ(text->text(), QStringLiteral("42"));
}

// Rates and shares outside their range: the bar clamps, the number does not.
TEST_F(DashboardPiecesTest, BarsClampWhileNumbersCountToTheirValue) {
    // The rate is a percentage, so 150 would fill 1.5 of the bar and is held at 1.0. The rows
    // below take a fraction for the bar and a separate figure to count to, so a share of -0.5
    // gives an empty bar while its text still reaches 3.
    auto* rate = new CompletionRateBar(QStringLiteral("Completed"), 150, window.get());
    auto* share = new ShareBarRow(QStringLiteral("Cash"), 0, Palette::success, 0, whole, window.get());
    auto* over = new ShareBarRow(QStringLiteral("Card"), -0.5, Palette::success, 3, whole, window.get());
    rate->show();
    share->show();
    over->show();
    clock->advance(1300);
    EXPECT_DOUBLE_EQ(rate->bar()->fill(), 1.0);
    EXPECT_EQ(rate->valueText()->text(), CompletionRateBar::percentText(150));
    // Looks for the parts of the text only, which leaves open what stands between the number and
    // its percent sign.
    EXPECT_TRUE(rate->valueText()->text().contains(QStringLiteral("150.0")));
    EXPECT_TRUE(rate->valueText()->text().contains(QLatin1Char('%')));
    EXPECT_DOUBLE_EQ(share->bar()->fill(), 0.0);
    EXPECT_EQ(share->valueText()->text(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(over->bar()->fill(), 0.0);
    EXPECT_EQ(over->valueText()->text(), QStringLiteral("3"));
}

TEST_F(DashboardPiecesTest, SectionCardWithoutAccentIsBlueIconAndPlainTitle) {
    // Neither card gets a parent here, so the test owns both and deletes them at the end.
    auto* plain = new DashboardSectionCard(QStringLiteral("Recent"), QStringLiteral("work"), nullptr);
    auto* alert = new DashboardSectionCard(QStringLiteral("Alerts"), QStringLiteral("notifications"), nullptr, nullptr,
                                           Palette::danger);
    EXPECT_EQ(plain->iconView()->color().current(), Palette::primary());
    EXPECT_EQ(plain->titleText()->style().color, Palette::textPrimary());
    EXPECT_EQ(alert->titleText()->style().color, Palette::danger());
    ThemeService::instance().setPlatformDarkSource([] { return false; });
    ThemeService::instance().setMode(ThemeMode::light);
    clock->settle();
    // Compared with the light value itself, not with the colour of the current theme: the title
    // that was already built must have followed the change of mode.
    EXPECT_EQ(plain->titleText()->style().color, Palette::textPrimary.light);
    delete plain;
    delete alert;
}

TEST_F(DashboardPiecesTest, FullWidthChipSpansTheRowOtherChipsWrapTheirContent) {
    auto* row = new QWidget(window.get());
    auto* layout = new QVBoxLayout(row);
    auto* wide =
        new StatChip(QStringLiteral("trending_up"), QStringLiteral("Potential"), Palette::brandViolet, true, 5, whole);
    auto* narrow = new StatChip(QStringLiteral("people"), QStringLiteral("Clients"), Palette::primary, false, 5, whole);
    layout->addWidget(wide);
    // The alignment lets this chip keep its own width; the wide one is added without it and may
    // take the whole row.
    layout->addWidget(narrow, 0, Qt::AlignLeft);
    row->resize(600, 200);
    row->show();
    clock->settle();
    EXPECT_EQ(wide->width(),
              row->contentsRect().width() - layout->contentsMargins().left() - layout->contentsMargins().right());
    // Half of the 600 wide row is a loose limit, so the check does not hang on the font's exact
    // measures.
    EXPECT_LT(narrow->width(), 300);
}

TEST_F(DashboardPiecesTest, LongStatTileTextsStopAtTwoLinesWithAnEllipsis) {
    const QString longText = QStringLiteral("A very long client label that keeps going well past two lines of a tile");
    auto* column = new QWidget(window.get());
    auto* layout = new QVBoxLayout(column);
    auto* tile = new ClientStatTile(QStringLiteral("work"), longText, longText, Palette::primary);
    layout->addWidget(tile);
    // The stretch takes the height left over in the column, so the tile is not pulled to 600 and
    // its texts get the height they ask for.
    layout->addStretch(1);
    column->setGeometry(0, 0, 240, 600);
    column->show();
    clock->settle();
    for (AppText* text : {tile->valueText(), tile->labelText()}) {
        EXPECT_EQ(text->maxLines(), 2);
        const int width = text->width();
        // Two reference texts in the same style: one held to two lines, one without a limit.
        // Needing as much as the first and less than the second shows that the text really was cut
        // at this width.
        const AppText twoLines(longText, text->style(), 2);
        const AppText uncut(longText, text->style(), 0);
        const int needed = text->heightForWidth(width);
        EXPECT_EQ(needed, twoLines.heightForWidth(width));
        EXPECT_LT(needed, uncut.heightForWidth(width));
        // The layout must also grant that height, or the second line would be clipped.
        EXPECT_GE(text->height(), needed);
    }
}

TEST_F(DashboardPiecesTest, ContactRowCopyButtonIsThereWithOrWithoutAnAction) {
    int copies = 0;
    ContactInfoRow withCopy(QStringLiteral("phone"), QStringLiteral("Phone"), QStringLiteral("+1 555"),
                            [&] { ++copies; });
    ContactInfoRow without(QStringLiteral("phone"), QStringLiteral("Phone"), QStringLiteral("+1 555"));
    ASSERT_NE(withCopy.copyButton(), nullptr);
    ASSERT_NE(without.copyButton(), nullptr);
    withCopy.resize(400, 60);
    without.resize(400, 60);
    withCopy.show();
    without.show();
    clock->settle();
    test::mouseClick(withCopy.copyButton());
    // A click on the row without an action must pass quietly, and the counter stays at the one
    // click made on the other row.
    test::mouseClick(without.copyButton());
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace qw
