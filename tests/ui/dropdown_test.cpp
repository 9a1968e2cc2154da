/*
 * Tests the dropdown from its geometry up to real clicks and keys. The first cases call the
 * placement, outline and row timing functions directly with plain numbers. The DropdownFlowTest
 * cases then open AppDropdown widgets in the fixture's window, either as a popover, which is
 * looked up in the host, or as an inline list, whose rows belong to the dropdown itself. Opening
 * and closing are animated, so a test advances the clock before it checks a finished state, and
 * flushes deferred deletes before it expects a closed popover to be gone.
 */
#include <QImage>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/display/display_kit.h"
#include "ui/haptics.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/inputs/dropdown_geometry.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui_test_support.h"

using namespace qw;

namespace {

// The anchor is the field's rectangle and menu the expected one, both in window coordinates. The
// insets are added to the margin at the window's edges.
struct PlacementCase {
    const char* name;
    QRectF anchor;
    int items;
    QMarginsF insets;
    bool rtl;
    QRectF menu;
    bool upward;
    bool scrolls;
};

}  // namespace

TEST(DropdownPlacement, MenuFollowsTheFieldAndTheRoomAround) {
    const QSizeF window(800, 1000);
    // Rows are 46 high; a list of n rows is n * 46 + 12.
    const PlacementCase cases[] = {
        {"narrow field widens to 224 from its left",
         {100, 100, 180, 48},
         3,
         {},
         false,
         {100, 148, 224, 150},
         false,
         false},
        {"right-to-left grows leftward", {100, 100, 180, 48}, 3, {}, true, {56, 148, 224, 150}, false, false},
        {"near the right edge stays inside and over the field",
         {610, 100, 180, 48},
         3,
         {},
         false,
         {568, 148, 224, 150},
         false,
         false},
        {"wide field keeps its width", {100, 100, 400, 48}, 3, {}, false, {100, 148, 400, 150}, false, false},
        {"no room below, more above: opens upward",
         {100, 900, 180, 48},
         10,
         {},
         false,
         {100, 428, 224, 472},
         true,
         false},
        {"too many rows below: scrolls", {100, 100, 180, 48}, 30, {}, false, {100, 148, 224, 844}, false, true},
        {"less room above than below: down and scrolls",
         {100, 400, 180, 48},
         30,
         {},
         false,
         {100, 448, 224, 544},
         false,
         true},
        {"safe insets widen the margins",
         {100, 100, 180, 48},
         30,
         {0, 0, 0, 100},
         false,
         {100, 148, 224, 744},
         false,
         true},
        {"field wider than the room keeps its left edge",
         {5, 100, 790, 48},
         1,
         {},
         false,
         {5, 148, 790, 58},
         false,
         false},
        {"a single row always fits", {100, 984, 180, 8}, 1, {0, 985, 0, 0}, false, {100, 992, 224, 46}, false, true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected numbers follow from a margin of 8 at the window's edges. Near the right
        // edge the menu may end at 792, so 792 - 224 = 568. With 30 rows below a field ending at
        // 148, the room is 992 - 148 = 844. Upward, 10 rows need 472 and start at 900 - 472 = 428.
        // Right to left, the right edges line up: 280 - 224 = 56.
        const DropdownPlacement placed = placeDropdownMenu(c.anchor, window, c.insets, c.items, 46, c.rtl);
        EXPECT_EQ(placed.menu, c.menu);
        EXPECT_EQ(placed.upward, c.upward);
        EXPECT_EQ(placed.scrolls, c.scrolls);
        // Whatever the side or direction, the menu spans the field's full width. The field at x =
        // 5 shows that this outranks the margin of 8.
        EXPECT_LE(placed.menu.left(), c.anchor.left());
        EXPECT_GE(placed.menu.right(), c.anchor.right());
    }
}

TEST(DropdownPlacement, RowHeightFollowsTheTextScale) {
    // The values fit 24 + 22 times the scale, with 46 as the least: 1.5 gives 57 and 2.0 gives 68,
    // while 0.5 would give 35 and is held at 46.
    EXPECT_DOUBLE_EQ(infoSheetHandleHeight(1.0), 46);
    EXPECT_DOUBLE_EQ(infoSheetHandleHeight(0.5), 46);
    EXPECT_DOUBLE_EQ(infoSheetHandleHeight(1.5), 57);
    EXPECT_DOUBLE_EQ(infoSheetHandleHeight(2.0), 68);
}

namespace {

// The opening value t runs from 0, only the field, to 1, field and full menu. The point uses the
// same coordinates as the two rectangles.
struct OutlineCase {
    const char* name;
    double t;
    QPointF point;
    bool inside;
};

}  // namespace

TEST(DropdownOutline, GrowsFromTheFieldIntoTheMenu) {
    // Field 180 x 48 at (100, 100), menu 224 x 150 below it, corner radius 12.
    const QRectF anchor(100, 100, 180, 48), menu(100, 148, 224, 150);
    // Points sit one or a few units from an edge, so that a rounded corner can be told from a
    // square one. At (101, 101) the distance to the corner's centre (112, 112) is about 15.6, more
    // than the radius of 12, so it is outside. The fillet curves the other way round a centre at
    // (292, 136): (281, 147) is 15.6 away and filled, (290, 140) only about 4.5 away and empty.
    const OutlineCase cases[] = {
        {"closed: field centre", 0, {190, 124}, true},
        {"closed: rounded top-left corner", 0, {101, 101}, false},
        {"closed: rounded bottom-left corner", 0, {101, 147}, false},
        {"closed: no menu yet", 0, {190, 200}, false},
        {"quarter: bottom corners square", 0.25, {101, 147}, true},
        {"quarter: top corner still round", 0.25, {101, 101}, false},
        {"quarter: menu not started", 0.25, {190, 160}, false},
        {"open: menu body", 1, {190, 250}, true},
        {"open: menu part past the field's right edge", 1, {320, 250}, true},
        {"open: field still inside", 1, {190, 124}, true},
        {"open: the fillet joins field and menu", 1, {281, 147}, true},
        {"open: inside the fillet's curve is out", 1, {290, 140}, false},
        {"open: the menu's top-right corner is round", 1, {323, 149}, false},
        {"open: nothing left of the field", 1, {99, 200}, false},
        {"open: the menu's bottom edge", 1, {190, 297}, true},
        {"open: below the menu", 1, {190, 300}, false},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildPopoverOutline(anchor, menu, false, 12, c.t).contains(c.point), c.inside);
    }
}

// The rows are clipped to the growing outline with soft edges: a solid list, clipped midway
// through the opening, keeps its inside, drops its outside and blends along the rounded corners.
TEST(DropdownOutline, TheListClipHasSoftEdges) {
    const QRectF anchor(0, 0, 180, 48), menu(0, 48, 224, 150);
    QWidget list;
    list.setGeometry(menu.toRect());
    list.setAutoFillBackground(true);
    QPalette pal = list.palette();
    pal.setColor(QPalette::Window, Qt::red);
    list.setPalette(pal);
    auto* clip = new RoundedClipEffect(0, {}, &list);
    list.setGraphicsEffect(clip);
    // The outline is built in the coordinates shared by field and menu, but the effect clips in
    // the list's own, where the menu's top-left corner is the origin. Without the shift the clip
    // would sit 48 too low.
    const QPainterPath outline = buildPopoverOutline(anchor, menu, false, 12, 0.7).translated(-menu.topLeft());
    clip->setShape(outline);
    const QImage shot = list.grab().toImage();
    int inside = 0, outside = 0, soft = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int alpha = shot.pixelColor(x, y).alpha();
            const QPointF centre(x + 0.5, y + 0.5);
            if (alpha > 0 && alpha < 255) ++soft;
            // A pixel counts as inside by its centre, but as outside only if the outline does not
            // touch it at all. Partly covered edge pixels can therefore be blended without failing
            // the check for leaks.
            if (outline.contains(centre) && alpha > 0) ++inside;
            if (!outline.intersects(QRectF(x, y, 1, 1)) && alpha > 0) ++outside;
        }
    // The list has 224 x 150 = 33600 pixels, so this is a loose lower bound that catches a clip
    // which removes nearly everything.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(soft, 4) << "the rounded corners blend instead of stepping";
}

TEST(DropdownOutline, OpeningUpwardMirrorsTheMenuAboveTheField) {
    // The menu ends at y = 800, exactly where the field begins, so the two corners that turn
    // square first are now the field's top ones, while its bottom corners stay round.
    const QRectF anchor(100, 800, 180, 48), menu(100, 500, 224, 300);
    const OutlineCase cases[] = {
        {"closed: field centre", 0, {190, 824}, true},
        {"closed: nothing above", 0, {190, 700}, false},
        {"quarter: corners toward the menu square", 0.25, {101, 801}, true},
        {"quarter: far corners round", 0.25, {101, 847}, false},
        {"open: menu above", 1, {190, 600}, true},
        {"open: field", 1, {190, 824}, true},
        {"open: nothing below the field", 1, {190, 870}, false},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildPopoverOutline(anchor, menu, true, 12, c.t).contains(c.point), c.inside);
    }
}

TEST(DropdownRows, FadeInOverStaggeredWindows) {
    // Windows start 0.05 later per row and last 0.4: row 0 runs from 0.2 to 0.6, row 3 from 0.35
    // to 0.75. Late rows are capped; row 20 would start at 1.2 but is held at 0.7, and its end at
    // 1.0, so even a long list is fully shown when the opening ends.
    EXPECT_DOUBLE_EQ(dropdownRowWindow(0).begin, 0.2);
    EXPECT_DOUBLE_EQ(dropdownRowWindow(0).end, 0.6);
    EXPECT_DOUBLE_EQ(dropdownRowWindow(20).begin, 0.7);
    EXPECT_DOUBLE_EQ(dropdownRowWindow(20).end, 1.0);
    EXPECT_DOUBLE_EQ(dropdownRowProgress(0, 0.2), 0.0);
    EXPECT_DOUBLE_EQ(dropdownRowProgress(0, 0.6), 1.0);
    EXPECT_DOUBLE_EQ(dropdownRowProgress(3, 0.3), 0.0);  // row 3 starts at 0.35
    EXPECT_GT(dropdownRowProgress(3, 0.5), 0.0);
    EXPECT_LT(dropdownRowProgress(3, 0.5), 1.0);
}

namespace {

class DropdownFlowTest : public test::UiFixture {
public:
    QList<AppDropdownItem> items() const {
        return {{QStringLiteral("a"), QStringLiteral("Alpha")},
                {QStringLiteral("b"), QStringLiteral("Beta")},
                {QStringLiteral("c"), QStringLiteral("Gamma")}};
    }
    // Without a parent the dropdown goes into the window at a fixed place that other tests aim
    // their clicks at. With a parent it gets no geometry here, so the caller's layout has to place
    // it.
    AppDropdown* make(std::optional<QVariant> selected, bool inlineMode = false, QWidget* parent = nullptr) {
        AppDropdownOptions o;
        o.items = items();
        o.selected = std::move(selected);
        o.inlineMode = inlineMode;
        o.header = dropdownLabelHeader(QStringLiteral("Sort"));
        o.onSelected = [this](const QVariant& v) { reported << v.toString(); };
        auto* d = new AppDropdown(o, parent ? parent : window.get());
        if (!parent) d->setGeometry(100, 100, 180, d->headerHeight());
        d->show();
        clock->settle();
        return d;
    }
    // Returns the first popover in the host, or null. A closed popover can still be found until
    // its deferred delete has run.
    DropdownPopover* popover() const {
        const auto list = host->entriesOf<DropdownPopover>();
        return list.isEmpty() ? nullptr : list.first();
    }
    // Some platforms do not let a test window become active, and then no widget in it can hold the
    // focus. Tests that depend on focus ask this first and skip themselves if the answer is no.
    bool focusable() {
        window->activateWindow();
        clock->settle();
        return QApplication::activeWindow() == window.get();
    }
    // Collects the chosen values in order for the whole test, across the dropdowns it makes.
    QStringList reported;
};

}  // namespace

TEST_F(DropdownFlowTest, KeyboardOpenedPopupFocusesTheSelectedRowOrTheFirst) {
    if (!focusable()) GTEST_SKIP() << "the platform gives no focus to this window";
    struct Case {
        std::optional<QVariant> selected;
        // The row expected to have the focus on opening. The value "zzz" matches no item, so it
        // falls back to row 0 just like having no selection.
        int focused;
    } cases[] = {{QStringLiteral("b"), 1}, {std::nullopt, 0}, {QStringLiteral("zzz"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        AppDropdown* d = make(c.selected);
        d->header()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::keyPress(d->header(), Qt::Key_Return));
        clock->advance(400);
        DropdownPopover* p = popover();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(d->isOpen());
        ASSERT_EQ(p->rows().size(), 3);
        EXPECT_TRUE(p->rows()[c.focused]->hasFocus());
        // Down moves on; Enter chooses what has the focus, and the header gets its focus back.
        test::keyPress(QApplication::focusWidget(), Qt::Key_Down);
        test::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        clock->advance(400);
        // The popover is removed by a deferred delete, so without this step the host could still
        // list it although it has closed.
        test::AnimClock::flushDeletes();
        EXPECT_EQ(popover(), nullptr);
        EXPECT_FALSE(d->isOpen());
        // Down moved the focus one row on: from "b" at index 1 to "c", and from index 0 to "b". No
        // case starts on the last row, so the index stays within the list.
        EXPECT_EQ(reported.last(), items()[c.focused + 1].value.toString());
        EXPECT_TRUE(d->header()->hasFocus());
        // The next round places its dropdown at the same spot, so this one has to be gone first.
        delete d;
    }
}

TEST_F(DropdownFlowTest, PointerOpenedPopupFocusesNoRow) {
    AppDropdown* d = make(QStringLiteral("b"));
    test::mouseClick(d->header());
    clock->advance(400);
    ASSERT_NE(popover(), nullptr);
    // Even the selected row stays without focus, so a pointer user sees no keyboard highlight.
    for (DropdownMenuRow* row : popover()->rows()) EXPECT_FALSE(row->hasFocus());
}

TEST_F(DropdownFlowTest, ChoosingTheSelectedEntryStillReportsIt) {
    AppDropdown* d = make(QStringLiteral("b"));
    test::mouseClick(d->header());
    clock->advance(400);
    ASSERT_NE(popover(), nullptr);
    DropdownMenuRow* row = popover()->rows()[1];
    EXPECT_TRUE(row->isSelected());
    test::mouseClick(row);
    clock->advance(400);
    // The dropdown does not filter out a choice equal to the current one, so a callback has to
    // cope with being given the value it already has.
    EXPECT_EQ(reported, QStringList{"b"});
    EXPECT_FALSE(d->isOpen());
}

TEST_F(DropdownFlowTest, DismissedPopupReportsNothing) {
    struct Case {
        const char* name;
        // The clicks go to the popover, not to the widgets beneath it. The field covers x 100 to
        // 280 and y 100 to 148, so (150, 120) falls on it, while (700, 900) is well clear of both
        // field and list.
        std::function<void(DropdownPopover*, AppDropdown*)> dismiss;
    } cases[] = {
        {"escape", [](DropdownPopover* p, AppDropdown*) { test::keyPress(p, Qt::Key_Escape); }},
        {"barrier", [](DropdownPopover* p, AppDropdown*) { test::mouseClick(p, QPointF(700, 900)); }},
        {"field copy", [](DropdownPopover* p, AppDropdown*) { test::mouseClick(p, QPointF(150, 120)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppDropdown* d = make(QStringLiteral("a"));
        test::mouseClick(d->header());
        clock->advance(400);
        ASSERT_NE(popover(), nullptr);
        c.dismiss(popover(), d);
        clock->advance(400);
        test::AnimClock::flushDeletes();
        EXPECT_EQ(popover(), nullptr);
        EXPECT_FALSE(d->isOpen());
        // The list is shared by all rounds, so a value reported by any earlier dismissal would
        // fail here as well.
        EXPECT_TRUE(reported.isEmpty());
        delete d;
    }
}

TEST_F(DropdownFlowTest, OutlineAndRowsAnimateInUnlessMotionIsReduced) {
    AppDropdown* d = make(std::nullopt);
    test::mouseClick(d->header());
    clock->advance(32);
    ASSERT_NE(popover(), nullptr);
    EXPECT_LT(popover()->openValue(), 1.0);
    // The last row has the latest fade window, which makes it the one certain to be unfinished
    // this early.
    EXPECT_LT(popover()->rows().last()->reveal(), 1.0);
    // The first popover has to be closed and deleted before the second opening, or popover() could
    // return the old one.
    test::keyPress(popover(), Qt::Key_Escape);
    clock->advance(400);
    test::AnimClock::flushDeletes();

    // From here on the clock is not advanced: with reduced motion the open state, and later the
    // closed one, has to be reached within the input call itself.
    Motion::setReducedSource([] { return true; });
    test::mouseClick(d->header());
    ASSERT_NE(popover(), nullptr);
    EXPECT_DOUBLE_EQ(popover()->openValue(), 1.0);
    for (DropdownMenuRow* row : popover()->rows()) EXPECT_DOUBLE_EQ(row->reveal(), 1.0);
    EXPECT_TRUE(popover()->outline().contains(popover()->menuRect().center()));
    // Closing is immediate too.
    test::keyPress(popover(), Qt::Key_Escape);
    test::AnimClock::flushDeletes();
    EXPECT_EQ(popover(), nullptr);
}

TEST_F(DropdownFlowTest, OpeningIsFeltInBothModesButAnEmptyListGivesNothing) {
    std::vector<Haptics::Kind> felt;
    Haptics::setSink([&](Haptics::Kind k) { felt.push_back(k); });
    // The sink refers to a local vector, so it has to be removed even when a failed assertion
    // leaves the test early. The guard runs on every way out.
    const auto restore = qScopeGuard([] { Haptics::setSink({}); });
    AppDropdown* popup = make(std::nullopt);
    test::mouseClick(popup->header());
    clock->advance(300);
    ASSERT_NE(popover(), nullptr);
    EXPECT_EQ(felt.size(), 1u);
    AppDropdown* inlined = make(std::nullopt, true);
    inlined->expand();
    inlined->expand();  // already open: nothing more
    // One count from the popup and one from the first expand(); the second call finds the list
    // open and adds nothing.
    EXPECT_EQ(felt.size(), 2u);
    AppDropdownOptions o;
    o.header = dropdownLabelHeader(QStringLiteral("Nothing"));
    o.inlineMode = true;
    auto* empty = new AppDropdown(o, window.get());
    empty->expand();
    EXPECT_EQ(felt.size(), 2u);
}

// A ghost field on a light page grows its fill from the light surface at 0 %: midway through the
// opening the field stays light instead of passing through grey.
TEST_F(DropdownFlowTest, GhostFieldOpensWithoutTurningGreyOnALightPage) {
    ThemeService::instance().setMode(ThemeMode::light);
    AppDropdownOptions o;
    o.items = items();
    o.plain = true;
    o.header = dropdownLabelHeader(QStringLiteral("Sort"));
    auto* d = new AppDropdown(o, window.get());
    d->setGeometry(100, 100, 180, d->headerHeight());
    d->show();
    clock->settle();
    test::mouseClick(d->header());
    const QColor page(0xF8FAFC);
    bool sampled = false;
    for (int step = 0; step < 12; ++step) {
        clock->advance(16);
        DropdownPopover* p = popover();
        ASSERT_NE(p, nullptr);
        const double t = p->openValue();
        // Only the middle of the opening matters, where a fill blended from transparent black
        // would look grey. Frames outside 0.3 to 0.7 are passed over.
        if (t < 0.3 || t > 0.7) continue;
        QImage img(p->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(page);
        // Drawing only the popover's content, without its window background, onto an image filled
        // with the page colour shows how the half-transparent fill looks on a light page.
        p->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // Between the label and the arrow: only the field's fill (and the shadow under it).
        const QPoint at = p->mapFrom(window.get(), d->header()->mapTo(window.get(), d->header()->rect().center()));
        // The page colour has a lightness of 250 out of 255, so 215 leaves room for the shadow but
        // not for a grey fill.
        EXPECT_GT(img.pixelColor(at).lightness(), 215) << "t = " << t;
        sampled = true;
    }
    // Without this the test would pass even if no frame had fallen into the range and nothing had
    // been measured.
    EXPECT_TRUE(sampled);
}

TEST_F(DropdownFlowTest, EmptyOrDisabledDropdownDoesNotOpen) {
    AppDropdownOptions o;
    o.header = dropdownLabelHeader(QStringLiteral("Nothing"));
    auto* empty = new AppDropdown(o, window.get());
    empty->show();
    test::mouseClick(empty->header());
    o.items = items();
    o.enabled = false;
    auto* disabled = new AppDropdown(o, window.get());
    disabled->show();
    test::mouseClick(disabled->header());
    test::keyPress(disabled->header(), Qt::Key_Return);
    // Gives an opening that was wrongly started time to appear before the checks below.
    clock->advance(300);
    EXPECT_EQ(popover(), nullptr);
    EXPECT_FALSE(empty->isOpen());
    EXPECT_FALSE(disabled->isOpen());
    o.inlineMode = true;
    o.enabled = true;
    o.items.clear();
    auto* emptyInline = new AppDropdown(o, window.get());
    // Calls expand() directly, so the refusal is checked in the dropdown itself and not just in
    // how the header handles input.
    emptyInline->expand();
    EXPECT_FALSE(emptyInline->isOpen());
}

TEST_F(DropdownFlowTest, InlineListUnfoldsAndClosesOnEscapeOrOutsideClick) {
    if (!focusable()) GTEST_SKIP() << "the platform gives no focus to this window";
    auto* outside = new QWidget(window.get());
    outside->setGeometry(600, 600, 100, 100);
    outside->show();
    AppDropdown* d = make(QStringLiteral("c"), true);
    // The closed height is the base for the later checks, as it includes only the header.
    const int closed = d->height();
    d->header()->setFocus(Qt::TabFocusReason);
    test::keyPress(d->header(), Qt::Key_Space);
    clock->advance(100);
    EXPECT_GT(d->height(), closed);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(d->expansion(), 1.0);
    // Three rows of 46 and 6 more make the dropdown 144 higher than when closed.
    EXPECT_EQ(d->height(), closed + 3 * 46 + 6);
    ASSERT_EQ(d->panelRows().size(), 3);
    EXPECT_TRUE(d->panelRows()[2]->hasFocus());  // keyboard-opened: the selected row
    // Escape closes and gives the header its focus back.
    test::keyPress(QApplication::focusWidget(), Qt::Key_Escape);
    clock->advance(400);
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(d->height(), closed);
    EXPECT_TRUE(d->header()->hasFocus());

    // Opened by pointer: no row highlighted; a click outside closes and the header does not
    // take the focus.
    outside->setFocusPolicy(Qt::StrongFocus);
    // The header still has the focus from the Escape step. Moving it away first makes the later
    // check meaningful, as the header could otherwise hold the focus without having taken it.
    outside->setFocus();
    test::mouseClick(d->header());
    clock->advance(300);
    for (DropdownMenuRow* row : d->panelRows()) EXPECT_FALSE(row->hasFocus());
    test::mouseClick(outside);
    clock->advance(400);
    EXPECT_FALSE(d->isOpen());
    EXPECT_FALSE(d->header()->hasFocus());
    // Neither Escape nor the outside click may count as a choice, so the list is still empty
    // before a row is picked.
    EXPECT_TRUE(reported.isEmpty());

    // A row choice closes and reports.
    test::mouseClick(d->header());
    clock->advance(300);
    test::mouseClick(d->panelRows()[0]);
    clock->advance(400);
    EXPECT_EQ(reported, QStringList{"a"});
    EXPECT_FALSE(d->isOpen());
}

TEST_F(DropdownFlowTest, ReducedMotionShowsTheInlineListAtOnce) {
    Motion::setReducedSource([] { return true; });
    AppDropdown* d = make(std::nullopt, true);
    const int closed = d->height();
    // The clock is not advanced after this click, nor after collapse() below, so both heights have
    // to change within the call.
    test::mouseClick(d->header());
    EXPECT_DOUBLE_EQ(d->expansion(), 1.0);
    EXPECT_EQ(d->height(), closed + 3 * 46 + 6);
    d->collapse();
    EXPECT_DOUBLE_EQ(d->expansion(), 0.0);
    EXPECT_EQ(d->height(), closed);
}

// The open inline list lifts off the page: a soft shadow falls below its bottom edge, beyond
// the field's own rectangle, and goes with the list.
TEST_F(DropdownFlowTest, InlineListCastsAShadowBelowItWhileOpen) {
    ThemeService::instance().setMode(ThemeMode::light);
    Motion::setReducedSource([] { return true; });
    AppDropdown* d = make(std::nullopt, true);
    // Returns the lightness just below the dropdown and that of the page 120 below it as a
    // reference. The whole window is grabbed because the shadow falls outside the dropdown's own
    // rectangle, and the geometry is read anew on each call because the bottom edge moves when the
    // list opens.
    const auto shade = [&](int dy) {
        const QImage img = window->grab().toImage();
        const int x = d->geometry().center().x();
        return std::pair{img.pixelColor(x, d->geometry().bottom() + dy).lightness(),
                         img.pixelColor(x, d->geometry().bottom() + 120).lightness()};
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool shadow;
    };
    const std::vector<Step> steps = {
        {"closed", [] {}, false},
        {"open", [&] { test::mouseClick(d->header()); }, true},
        {"closed again", [&] { d->collapse(); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        clock->settle();
        const auto [below, page] = shade(8);
        // Open, the spot must be more than 3 levels darker than the page, which rules out rounding
        // noise. Closed, the two must be equal, so no trace of the shadow may remain.
        if (s.shadow)
            EXPECT_LT(below, page - 3);
        else
            EXPECT_EQ(below, page);
    }
}

TEST_F(DropdownFlowTest, InlineListNearTheBottomScrollsIntoView) {
    auto* area = new QScrollArea(window.get());
    area->setGeometry(0, 0, 400, 300);
    area->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    auto* spacer = new QWidget;
    spacer->setFixedHeight(240);
    col->addWidget(spacer);
    area->setWidget(body);
    // With the scroll area's content as parent, make() leaves the geometry to the column layout,
    // and the spacer pushes the header close to the bottom of the 300 high area.
    AppDropdown* d = make(std::nullopt, true, body);
    col->addWidget(d);
    col->addStretch(1);
    area->show();
    clock->settle();
    // Nothing is scrolled beforehand, so a value above 0 later comes from opening the list.
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    test::mouseClick(d->header());
    clock->advance(200);  // unfolded; the scroll starts now
    clock->settle();
    clock->advance(250);
    const int bottom = d->mapTo(body, QPoint(0, d->height())).y();
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    // The list's bottom edge has to meet the bottom of the visible area exactly: the page scrolls
    // as far as needed to show the last row and no further.
    EXPECT_EQ(bottom - area->verticalScrollBar()->value(), area->viewport()->height());
}
