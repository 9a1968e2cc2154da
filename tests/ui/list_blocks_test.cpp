// The tile grid, the app's scroll area and the search field.
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/keyboard_marks.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/lists/row_list_view.h"
#include "ui/lists/search_input.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// Columns are the width less both insets, divided by 456 and rounded down, then kept between 1 and
// the maximum. The last tile's spacing counts too: 912 / 456 gives 2 and 911 gives 1, although two
// tiles and one gap would fit in 896. With insets of 16 that limit moves to 944. A width of 5000
// would give 10 and is cut to 6, 400 would give 0 and is raised to 1, and a maximum of 0 or -3
// still leaves one column.
TEST(RowListColumns, FollowTheWidthWithinOneAndTheMaximum) {
    struct Case {
        double width;
        int left, right;
        int maxColumns;
        int columns;
    };
    // Minimum tile width 440 throughout, so one column needs 456 with its spacing.
    for (const Case& c : {Case{1000, 0, 0, 6, 2}, Case{400, 0, 0, 6, 1}, Case{5000, 0, 0, 6, 6}, Case{5000, 0, 0, 0, 1},
                          Case{5000, 0, 0, -3, 1}, Case{912, 0, 0, 6, 2}, Case{911, 0, 0, 6, 1},
                          Case{944, 16, 16, 6, 2}, Case{943, 16, 16, 6, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.left << "+" << c.right << " max " << c.maxColumns);
        EXPECT_EQ(RowListView::columnsFor(c.width, c.left, c.right, 440, c.maxColumns), c.columns);
    }
}

class RowListViewTest : public UiFixture {
protected:
    // Settles the clock before returning, so callers can read finished geometry. The optional
    // counter grows with each builder call over the whole test, while builtCount() covers only the
    // tiles held at the moment.
    RowListView* makeGrid(int count, QSize size, int* built = nullptr) {
        RowListView::Options o;
        o.itemCount = count;
        o.tileHeight = 168;
        o.minTileWidth = 440;
        o.maxColumns = 6;
        o.padding = QMargins(16, 16, 16, 80);
        o.itemBuilder = [built](int i) {
            if (built) ++*built;
            auto* tile = new QWidget;
            tile->setObjectName(QString::number(i));
            tile->setFocusPolicy(Qt::StrongFocus);
            return tile;
        };
        auto* grid = new RowListView(o, window.get());
        grid->resize(size);
        grid->show();
        clock->settle();
        return grid;
    }
};

TEST_F(RowListViewTest, TilesShareTheRowAndOnlyTheVisibleOnesAreBuilt) {
    int built = 0;
    RowListView* grid = makeGrid(10000, QSize(1000, 700), &built);
    ASSERT_EQ(grid->columns(), 2);
    // 1000 px less the 8 px scroll bar and the insets, less one 16 px gap, in two columns.
    ASSERT_EQ(grid->viewport()->width(), 992);
    // The second tile starts at 16 + 472 + 16 = 504, the second row at 16 + 168 + 16 = 200.
    EXPECT_EQ(grid->tileRect(0), QRect(16, 16, 472, 168));
    EXPECT_EQ(grid->tileRect(1), QRect(504, 16, 472, 168));
    EXPECT_EQ(grid->tileRect(2), QRect(16, 200, 472, 168));
    ASSERT_NE(grid->tileAt(1), nullptr);
    EXPECT_EQ(grid->tileAt(1)->geometry(), grid->tileRect(1));
    // 700 px show four rows; one more row is kept ready below.
    EXPECT_LE(grid->builtCount(), 12);
    EXPECT_EQ(grid->tileAt(5000), nullptr);
    EXPECT_TRUE(isGridArea(grid->widget()));

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    clock->settle();
    test::AnimClock::flushDeletes();
    EXPECT_NE(grid->tileAt(9999), nullptr);
    EXPECT_EQ(grid->tileAt(0), nullptr);
    EXPECT_LE(grid->builtCount(), 12);
    // Two windowfuls of at most 12: the jump to the end must not build the thousands of tiles it
    // passes.
    EXPECT_LE(built, 24);
}

// At 600 px the tiles get 600 - 8 - 32 = 560 px, and 560 / 456 rounds down to one column. Tile 1
// then leaves the right half of the first row for a row of its own.
TEST_F(RowListViewTest, ANarrowerWidthDropsAColumnAndPlacesTheTilesAgain) {
    RowListView* grid = makeGrid(7, QSize(1000, 900));
    ASSERT_EQ(grid->columns(), 2);
    grid->resize(600, 900);
    clock->settle();
    EXPECT_EQ(grid->columns(), 1);
    EXPECT_EQ(grid->tileAt(1)->geometry(), QRect(16, 200, 600 - 8 - 32, 168));
    // Seven rows of one tile, the insets and six gaps.
    EXPECT_EQ(grid->widget()->height(), 16 + 7 * 168 + 6 * 16 + 80);
}

class SearchInputTest : public UiFixture {
protected:
    SearchInput* make(SearchInput::Options o = {}) {
        auto* s = new SearchInput(std::move(o), window.get());
        s->resize(400, s->sizeHint().height());
        s->show();
        clock->settle();
        return s;
    }
};

TEST_F(SearchInputTest, HintIsTheTranslatedSearchUnlessGiven) {
    EXPECT_EQ(make()->hint(), uiText("common.search"));
    EXPECT_EQ(make()->input()->placeholderText(), uiText("common.search"));
    SearchInput::Options o;
    o.hint = "Search stock";
    EXPECT_EQ(make(o)->input()->placeholderText(), "Search stock");
}

TEST_F(SearchInputTest, ClearButtonGrowsAndTurnsInWithTheFirstCharacter) {
    SearchInput* s = make();
    SearchClearButton* clear = s->clearButton();
    EXPECT_EQ(clear->sizeHint(), QSize(0, 0));
    s->input()->setText("a");
    EXPECT_TRUE(clear->showing());
    // The room is taken at once, before the clock moves; presence and the icon's turn run over
    // time.
    EXPECT_EQ(clear->width(), 44);
    clock->advance(100);
    EXPECT_GT(clear->presence(), 0.0);
    // The icon turns back towards 0, so after 100 ms it must already be below a quarter turn.
    EXPECT_LT(clear->iconTurns(), 0.25);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(clear->presence(), 1.0);
    EXPECT_DOUBLE_EQ(clear->iconScale(), 1.0);
    EXPECT_DOUBLE_EQ(clear->iconTurns(), 0.0);
}

TEST_F(SearchInputTest, ClearButtonShrinksOutFasterAndKeepsItsRoomMeanwhile) {
    // Shown without a run first: the driven clock takes one run per test.
    Motion::setReducedSource([] { return true; });
    SearchInput* s = make();
    s->input()->setText("a");
    // Has to come before clear(), or the button would vanish at once and there would be no
    // shrinking to look at.
    Motion::setReducedSource({});
    SearchClearButton* clear = s->clearButton();
    s->input()->clear();
    EXPECT_FALSE(clear->showing());
    // At 96 ms the button still holds its full 44 px; by 196 ms presence and width have both
    // reached 0.
    clock->advance(96);
    EXPECT_GT(clear->presence(), 0.0);
    EXPECT_EQ(clear->width(), 44);
    clock->advance(100);
    EXPECT_DOUBLE_EQ(clear->presence(), 0.0);
    EXPECT_EQ(clear->width(), 0);
}

TEST_F(SearchInputTest, UnderReducedMotionTheButtonComesAndGoesAtOnce) {
    Motion::setReducedSource([] { return true; });
    SearchInput* s = make();
    s->input()->setText("x");
    // No clock advance stands between the change and the check, so presence has to jump to its end
    // value within setText() and clear().
    EXPECT_DOUBLE_EQ(s->clearButton()->presence(), 1.0);
    s->input()->clear();
    EXPECT_DOUBLE_EQ(s->clearButton()->presence(), 0.0);
    EXPECT_EQ(s->clearButton()->width(), 0);
}

TEST_F(SearchInputTest, ClearButtonEmptiesTheFieldWithoutAnyChangeHandler) {
    int cleared = 0;
    SearchInput::Options o;
    o.onClear = [&] { ++cleared; };
    SearchInput* s = make(o);
    s->input()->setText("brake pads");
    s->input()->setCursorPosition(5);
    // Lets the button finish growing, so that the click meets it at full size.
    clock->advance(300);
    test::mouseClick(s->clearButton());
    EXPECT_EQ(s->text(), "");
    EXPECT_EQ(s->input()->cursorPosition(), 0);
    EXPECT_EQ(cleared, 1);
    // showing() turns false right away, though the button keeps its width while it shrinks. A
    // second click can therefore still reach it and has to be ignored.
    EXPECT_FALSE(s->clearButton()->showing());
    // An empty field's button does nothing.
    test::mouseClick(s->clearButton(), QPointF(0, 0));
    EXPECT_EQ(cleared, 1);
}

TEST_F(UiFixture, SidewaysScrollAreaKeepsItsContentHeightAndTurnsTheWheelSideways) {
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 20; ++i) {
        auto* tile = new QWidget;
        tile->setFixedSize(100, 100);
        row->addWidget(tile);
    }
    // On the stack, yet a child of the fixture's window: it is destroyed first, at the end of the
    // test, and so takes itself off the window's list of children.
    AppScrollArea area(strip, Qt::Horizontal, window.get());
    area.resize(400, area.sizeHint().height());
    area.show();
    clock->settle();
    EXPECT_EQ(area.sizeHint().height(), strip->sizeHint().height() + Layout::scrollBarExtent);
    EXPECT_GT(area.horizontalScrollBar()->maximum(), 0);
    // One plain wheel notch downwards: only the angle's y is set. The area has to turn it into
    // movement along the horizontal bar.
    QWheelEvent wheel(QPointF(10, 10), area.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area.viewport(), &wheel);
    EXPECT_GT(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace qw
