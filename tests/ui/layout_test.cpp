/*
 * Checks layout helpers, painters and action sheets against numbers worked out by hand. Placement,
 * scale and duration functions are called directly, painters draw into a QImage whose pixels are
 * then read, and the HelpersTest cases use a window with adjustable safe insets and a manual
 * clock. The theme is a singleton shared by the tests, so those that switch it in a plain TEST
 * reset it before and after.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTabBar>

#include "core/json.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/bottom_sheet.h"
#include "ui/focus_ring.h"
#include "ui/layout_helpers.h"
#include "ui/painters.h"
#include "ui/pinned_tab_bar_header.h"
#include "ui/tappable_surface.h"
#include "ui/two_column_flow_layout.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// The arguments are the total width, the left and right heights, the third block's height at
// column width and at full width, and the direction. Without a third block both of its heights are
// nullopt.
TEST(TwoColumnFlow, Placement) {
    // 820 wide: columns of 400 at 0 and 420.
    auto two = twoColumnFlow(820, 100, 150, std::nullopt, std::nullopt, Qt::LeftToRight);
    // A 20 px gap is taken off first: (820 - 20) / 2 = 400.
    EXPECT_DOUBLE_EQ(two.columnWidth, 400);
    // The left block asked for 100 but gets 150: both columns stretch to the taller one.
    EXPECT_EQ(two.rects[0], QRectF(0, 0, 400, 150));
    EXPECT_EQ(two.rects[1], QRectF(420, 0, 400, 150));
    EXPECT_DOUBLE_EQ(two.height, 150);

    auto rtl = twoColumnFlow(820, 100, 150, std::nullopt, std::nullopt, Qt::RightToLeft);
    // Right to left only swaps the columns: the first block now starts at 420.
    EXPECT_DOUBLE_EQ(rtl.rects[0].x(), 420);
    EXPECT_DOUBLE_EQ(rtl.rects[1].x(), 0);

    // Left 300, right 120, third 100: 300 >= 16 + 120 + 100, so it flows into the right column.
    auto flows = twoColumnFlow(820, 300, 120, 100, 60, Qt::LeftToRight);
    EXPECT_TRUE(flows.thirdInRightColumn);
    // The right block grows from 120 to fill what the third leaves: 300 - 100 - 16 = 184. The
    // third then starts at 184 + 16 = 200 and ends level with the left column.
    EXPECT_EQ(flows.rects[1], QRectF(420, 0, 400, 184));
    EXPECT_EQ(flows.rects[2], QRectF(420, 200, 400, 100));
    EXPECT_DOUBLE_EQ(flows.height, 300);

    // Left 200: the third spans the full width below at 216, with its full-width height.
    auto below = twoColumnFlow(820, 200, 120, 100, 60, Qt::LeftToRight);
    // 200 is less than 16 + 120 + 100 = 236, so the third does not fit beside the left block.
    EXPECT_FALSE(below.thirdInRightColumn);
    EXPECT_EQ(below.rects[0], QRectF(0, 0, 400, 200));
    EXPECT_EQ(below.rects[2], QRectF(0, 216, 820, 60));
    // 200 for the columns, 16 for the gap and 60 for the third at full width; its column height of
    // 100 is not used here.
    EXPECT_DOUBLE_EQ(below.height, 276);

    // Below 20 px the columns are 0 wide.
    EXPECT_DOUBLE_EQ(twoColumnFlow(12, 10, 10, std::nullopt, std::nullopt, Qt::LeftToRight).columnWidth, 0);
}

// A fixed height makes the layout's result depend on the width alone. The widget has no parent
// until a layout on a host adopts it.
QWidget* block(int height) {
    auto* w = new QWidget();
    w->setFixedHeight(height);
    return w;
}

// Repeats the 300, 120, 100 case from Placement with real widgets, to show that the layout hands
// its children's heights to the same rule.
TEST(TwoColumnFlow, LayoutPlacesWidgets) {
    QWidget host;
    auto* lay = new TwoColumnFlowLayout(&host);
    QWidget* a = block(300);
    QWidget* b = block(120);
    QWidget* c = block(100);
    lay->addWidget(a);
    lay->addWidget(b);
    lay->addWidget(c);
    EXPECT_TRUE(lay->hasHeightForWidth());
    EXPECT_EQ(lay->heightForWidth(820), 300);
    // Called directly, so the geometries are set without showing the host.
    lay->setGeometry(QRect(0, 0, 820, 300));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(c->geometry().topLeft(), QPoint(420, 200));
    // One child: nothing is laid out and the box is empty.
    QWidget single;
    auto* one = new TwoColumnFlowLayout(&single);
    one->addWidget(block(50));
    EXPECT_EQ(one->sizeHint(), QSize(0, 0));
}

// The scale moves linearly with progress p: 200 x 40 loses 0.12 at p = 1 and 0.06 at p = 0.5. A
// width or height of 0 gives 1, so an unsized widget is not scaled.
TEST(FocusRingScale, Table) {
    struct Case {
        double w, h, p, scale;
    };
    for (const Case& c : {Case{200, 40, 1, 0.88}, Case{200, 40, 0.5, 0.94}, Case{400, 200, 1, 0.96},
                          Case{400, 200, 0, 1}, Case{0, 40, 1, 1}, Case{200, 0, 1, 1},
                          // A 42 px button 200 wide, a 48 px one 300 wide, a 40 px square icon button.
                          Case{200, 42, 1, 0.88}, Case{300, 48, 1, 0.92}, Case{40, 40, 1, 0.88}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "@" << c.p);
        EXPECT_NEAR(focusRingScale(c.w, c.h, c.p), c.scale, 1e-9);
    }
}

TEST(FocusRingScaleBox, ScalesWhatItIsSetOn) {
    QWidget w;
    w.resize(200, 40);
    auto* box = new FocusRingScaleBox();
    // The widget takes ownership of the effect, so box is not deleted here. The scale is computed
    // from the widget's size, 200 x 40, as in the table above.
    w.setGraphicsEffect(box);
    EXPECT_DOUBLE_EQ(box->scale(), 1.0);
    box->setProgress(1.0);
    EXPECT_NEAR(box->scale(), 0.88, 1e-9);
    box->setProgress(0.5);
    EXPECT_NEAR(box->scale(), 0.94, 1e-9);
}

TEST(PinnedTabBarHeader, TabBarHeightAndThemeStrip) {
    ThemeService::resetInstance();
    auto* bar = new QTabBar();
    bar->addTab("Keys");
    bar->addTab("Transponders");
    // Read before the header takes the bar, so the expected height is the bar's own.
    const int wanted = bar->sizeHint().height();
    // With a height of 0 the comparison below could pass without showing anything.
    ASSERT_GT(wanted, 0);
    PinnedTabBarHeader header(bar);
    EXPECT_EQ(header.sizeHint().height(), wanted);
    EXPECT_EQ(header.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(header.stripColor(), QColor("#111827"));
    ThemeService::instance().setMode(ThemeMode::light);
    // The same header object reports the new colour, so the strip follows the theme without being
    // rebuilt.
    EXPECT_EQ(header.stripColor(), QColor("#FFFFFF"));
    ThemeService::resetInstance();
}

TEST(AppButtonStyleSheet, OnlyWhatIsGiven) {
    EXPECT_EQ(appButtonStyle(8), "QPushButton, QToolButton { border-radius: 8px; }");
    // QMargins lists left, top, right, bottom, while a style sheet's padding goes top, right,
    // bottom, left; 16, 8, 16, 8 therefore turns into 8, 16, 8, 16. The colour is written with its
    // alpha byte first.
    EXPECT_EQ(appButtonStyle(12, QColor("#2563EB"), QMargins(16, 8, 16, 8)),
              "QPushButton, QToolButton { border-radius: 12px; background: #ff2563eb; padding: 8px 16px 8px 16px; }");
}

// The times fit a constant 170 px per second, rounded to whole milliseconds: closed 200 x 100 has
// a perimeter of 600, and 600 / 0.17 = 3529. Open, the same box takes 400 / 0.17 = 2353. Sizes
// that are zero, infinite or not a number fall back to 3000.
TEST(RunningBorder, LoopDuration) {
    struct Case {
        double w, h;
        bool closed;
        int ms;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{200, 100, true, 3529}, Case{200, 100, false, 2353}, Case{100, 50, true, 1765},
                          Case{100, 50, false, 1176}, Case{inf, inf, false, 3000}, Case{0, 100, true, 3000},
                          Case{inf, 100, true, 3000}, Case{std::nan(""), 100, true, 3000}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.closed);
        EXPECT_EQ(runningBorderDuration(c.w, c.h, c.closed), c.ms);
    }
}

TEST(Painters, CountdownRingSweep) {
    const QColor ring("#10B981");
    EXPECT_DOUBLE_EQ((CountdownRingPainter{0, ring, ring}.sweepDegrees()), 0);
    EXPECT_DOUBLE_EQ((CountdownRingPainter{0.25, ring, ring}.sweepDegrees()), 90);
    // Progress above 1 is capped at a full circle; uncapped it would give 432 degrees.
    EXPECT_DOUBLE_EQ((CountdownRingPainter{1.2, ring, ring}.sweepDegrees()), 360);
    EXPECT_TRUE((CountdownRingPainter{0.5, ring, ring}.shouldRepaint(CountdownRingPainter{0.4, ring, ring})));
    EXPECT_FALSE((CountdownRingPainter{0.5, ring, ring}.shouldRepaint(CountdownRingPainter{0.5, ring, ring})));
}

TEST(Painters, StrikeThroughGrowsFromTheTextStart) {
    StrikeThroughPainter p;
    p.text = "Buy keys";
    p.style = AppTextStyles::bodyMedium();
    p.lineColor = QColor("#4B5563");
    p.progress = 0.5;
    const QSizeF canvas(300, 24);
    const QLineF ltr = p.line(canvas);
    EXPECT_DOUBLE_EQ(ltr.x1(), 0);
    EXPECT_GT(ltr.x2(), 0);
    // Half of the 300 px canvas is 150. Staying below it at progress 0.5 shows that the line is
    // measured on the text, not on the canvas.
    EXPECT_LT(ltr.x2(), 150);
    p.direction = Qt::RightToLeft;
    const QLineF rtl = p.line(canvas);
    EXPECT_DOUBLE_EQ(rtl.x1(), 300);
    // Right to left starts at the canvas's right edge and covers the same length; the tolerance
    // allows for small differences in text measurement.
    EXPECT_NEAR(300 - rtl.x2(), ltr.x2(), 0.5);
    // A new colour alone does not repaint; new progress does.
    StrikeThroughPainter q = p;
    q.lineColor = Qt::red;
    EXPECT_FALSE(q.shouldRepaint(p));
    q.progress = 0.6;
    EXPECT_TRUE(q.shouldRepaint(p));
}

TEST(Painters, CheckerboardCellsFollowWidth) {
    QImage img(40, 80, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    CheckerboardPainter{}.paint(painter, QSizeF(40, 80));
    // Ends painting before the pixels are read from the image.
    painter.end();
    const QColor grey("#BDBDC2");
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));    // row 0, col 0
    EXPECT_EQ(img.pixelColor(15, 5), grey);                // row 0, col 1
    EXPECT_EQ(img.pixelColor(5, 15), grey);                // row 1, col 0
    // The samples fit 10 px cells that are grey where row plus column is odd. Here that would be
    // row 6, column 1, a grey cell, so white proves the grid has stopped.
    EXPECT_EQ(img.pixelColor(15, 60), QColor(Qt::white));  // below the grid: white only
}

TEST(Painters, RunningBorderReportsSizeAndSkipsEmpty) {
    QImage img(50, 30, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    QSizeF seen;
    RunningBorderPainter p;
    p.colors = {QColor("#2563EB")};
    p.borderRadius = CornerRadii::all(8);
    // Writes to a local by reference, so p and its copies must not paint after this test returns.
    p.onSize = [&](QSizeF s) { seen = s; };
    p.paint(painter, QSizeF(50, 30));
    EXPECT_EQ(seen, QSizeF(50, 30));
    EXPECT_FALSE(p.outline(QSizeF(50, 30)).isEmpty());
    // Too small a box yields an empty path, not an inverted or degenerate one.
    EXPECT_TRUE(p.outline(QSizeF(2, 2)).isEmpty());
    RunningBorderPainter moved = p;
    moved.progress = 0.1;
    EXPECT_TRUE(moved.shouldRepaint(p));
    EXPECT_FALSE(p.shouldRepaint(p));
}

// The lifted shape casts its shadow only while it is lifted; the shape itself is filled and
// outlined either way.
TEST(Painters, BubbleShapeShadowFollowsProgress) {
    // Covers x from 20 to 80 and y from 20 to 40, which leaves a margin in the image for the
    // shadow.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(20, 20, 60, 20), 6, 6);
    const QColor fill("#111827");
    const auto render = [&](double progress) {
        QImage img(100, 80, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter painter(&img);
        BubbleShapePainter{shape, fill, QColor("#1F2937"), progress}.paint(painter, QSizeF(100, 80));
        painter.end();
        return img;
    };
    const QImage flat = render(0);
    const QImage lifted = render(1);
    EXPECT_EQ(flat.pixelColor(50, 30), fill);
    EXPECT_EQ(lifted.pixelColor(50, 30), fill);
    // Just below the shape's bottom edge.
    EXPECT_EQ(flat.pixelColor(50, 44).alpha(), 0);
    // y = 44 lies 4 px below the edge, outside the filled shape, so alpha there can only come from
    // the shadow.
    EXPECT_GT(lifted.pixelColor(50, 44).alpha(), 0);
    EXPECT_LT(lifted.pixelColor(50, 44).lightness(), 40);
}

class HelpersTest : public UiFixture {};

TEST_F(HelpersTest, SheetPaddingAndBottomInset) {
    // Top and bottom default to 16 when only the side padding is given.
    EXPECT_EQ(sheetPadding(window.get(), 20), QMargins(20, 16, 20, 16));
    EXPECT_EQ(bottomInsetAtLeast(window.get(), 12), 12);
    host->setSafeInsets(QMargins(0, 0, 0, 34));
    // The larger value wins, 34 over 12; they are not added up to 46.
    EXPECT_EQ(bottomInsetAtLeast(window.get(), 12), 34);
    // An explicit bottom of 40 stays 40 although the safe inset is 34 now.
    EXPECT_EQ(sheetPadding(window.get(), 20, 8, 40), QMargins(20, 8, 20, 40));
}

TEST(Helpers, ReceiptPreviewWidth) {
    EXPECT_EQ(receiptPreviewWidth(Json{{"document_type", "receipt"}}), std::optional<int>(320));
    EXPECT_EQ(receiptPreviewWidth(Json{{"document_type", "invoice"}}), std::nullopt);
    EXPECT_EQ(receiptPreviewWidth(Json::object()), std::nullopt);
    // A key that is present but null counts like a missing one.
    EXPECT_EQ(receiptPreviewWidth(Json{{"document_type", nullptr}}), std::nullopt);
}

TEST(Helpers, LightCardShadowFollowsTheme) {
    ThemeService::resetInstance();
    // Alpha 102 is 40 percent of 255. The light theme's 20 is about 8 percent, and a new call
    // picks it up after the switch.
    EXPECT_EQ(lightCardShadow().color, QColor(0, 0, 0, 102));
    ThemeService::instance().setMode(ThemeMode::light);
    EXPECT_EQ(lightCardShadow().color, QColor(0, 0, 0, 20));
    EXPECT_EQ(lightCardShadow().offset, QPointF(0, 2));
    EXPECT_DOUBLE_EQ(lightCardShadow().blur, 4);
    ThemeService::resetInstance();
}

TEST(ActionSheet, AccentRules) {
    ActionSheetItem plain{"share", "Share", {}, {}, false, std::nullopt, nullptr};
    ActionSheetItem destructive{"delete", "Delete", {}, {}, true, std::nullopt, nullptr};
    ActionSheetItem brand{"send", "WhatsApp", {}, {}, true, QColor("#25D366"), nullptr};
    EXPECT_EQ(actionSheetAccent(plain), QColor("#2563EB"));
    EXPECT_EQ(actionSheetAccent(destructive), QColor("#EF4444"));
    // This item is also marked destructive; its own colour takes precedence over the red.
    EXPECT_EQ(actionSheetAccent(brand), QColor("#25D366"));
}

TEST_F(HelpersTest, ActionSheetClosesThenRunsTheAction) {
    QStringList order;
    // The first action records whether a sheet is still open at the moment it runs, so running it
    // too early would show up as another string in order.
    QList<ActionSheetItem> items = {
        {"email", "E-mail", "Send as PDF", [&] { order << (topSheet(window.get()) ? "tap-while-open" : "tap"); }, false,
         std::nullopt, nullptr},
        {"delete", "Delete", {}, [&] { order << "delete"; }, true, std::nullopt, nullptr},
    };
    auto out = test::track(showActionSheet(items, window.get(), ActionSheetHeader{"share", "Share invoice", {}}));
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->findChild<QWidget*>("actionSheetHeader"), nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>("sheetDivider"), nullptr);
    const auto rows = sheet->findChildren<TappableSurface*>("actionRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->property("titleColor").value<QColor>(), QColor("#EF4444"));
    test::mouseClick(rows[0]);
    clock->advance(16);
    ASSERT_TRUE(out->done);
    // One entry means that the tapped action ran exactly once, after the sheet was gone, and that
    // delete did not run.
    EXPECT_EQ(order, QStringList{"tap"});
}

// Rows span the sheet: 20 px in to the 40 px leading box, 14 px to the title, 2 px above and
// below; under the last row the larger of 12 px and the bottom safe area.
TEST_F(HelpersTest, ActionSheetRowGeometry) {
    const QList<ActionSheetItem> items = {
        {"share", "Share", {}, {}, false, std::nullopt, nullptr},
        {"delete", "Delete", {}, {}, true, std::nullopt, nullptr},
    };
    struct InsetCase {
        int safeBottom;
        int gapBelow;
    };
    for (const InsetCase& c : {InsetCase{0, 12}, InsetCase{34, 34}}) {
        SCOPED_TRACE(c.safeBottom);
        // Set before the content is built, so that the bottom gap is computed from this inset.
        host->setSafeInsets(QMargins(0, 0, 0, c.safeBottom));
        QWidget* sheet = makeActionSheetContent(items, {}, window.get(), [](int) {});
        sheet->setParent(window.get());
        // The height comes from the size hint; any extra height would distort the gap measured
        // under the last row.
        sheet->resize(400, sheet->sizeHint().height());
        sheet->show();
        // Lets pending layout work run, since the positions below are read straight from the
        // widgets.
        QCoreApplication::processEvents();
        const auto rows = sheet->findChildren<TappableSurface*>("actionRow");
        ASSERT_EQ(rows.size(), 2);
        for (TappableSurface* row : rows) {
            EXPECT_EQ(row->x(), 0);
            EXPECT_EQ(row->width(), 400);
            // The 40 px leading box plus 2 px above and 2 px below.
            EXPECT_EQ(row->height(), 44);
            auto* title = row->findChild<QLabel*>("actionTitle");
            ASSERT_TRUE(title);
            EXPECT_EQ(title->mapTo(row, QPoint(0, 0)).x(), 20 + 40 + 14);
        }
        // QRect::bottom() is y + height - 1, so adding 1 gives the first pixel below the row: the
        // rows touch without a gap.
        EXPECT_EQ(rows[1]->y(), rows[0]->geometry().bottom() + 1);
        EXPECT_EQ(sheet->height() - (rows[1]->geometry().bottom() + 1), c.gapBelow);
        // The window is the parent and would keep this sheet until the end; deleting it leaves the
        // next inset case a clean window.
        delete sheet;
    }
}

TEST_F(HelpersTest, ActionSheetWithoutTitleHasNoDivider) {
    QList<ActionSheetItem> items = {{"share", "Share", {}, {}, false, std::nullopt, nullptr}};
    auto out = test::track(showActionSheet(items, window.get()));
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    EXPECT_EQ(sheet->findChild<QWidget*>("actionSheetHeader"), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>("sheetDivider"), nullptr);
    // Closing without a choice must also complete the result, or a caller would wait forever.
    sheet->closeWithoutValue();
    clock->advance(16);
    EXPECT_TRUE(out->done);
}

}  // namespace
}  // namespace qw
