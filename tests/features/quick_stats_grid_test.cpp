// The quick-statistics grid on the driven clock: rows of the view mode, dragging tiles into a
// new order (left to right and right to left), the remove badge, the add button's limit, the
// picker and the jiggle. A small stand-in dashboard applies each operation and gives the grid
// its new lists, as the dashboard does.
#include "features/dashboard/quick_stats_grid.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace qw {
namespace {

namespace DM = DashboardMetrics;

constexpr int kTileHeight = 70;
constexpr int kGridWidth = 424;  // a drag area of 410: tiles 200 wide

// Every third index falls in the jobs section, so among s2 to s5 only s4 does (4 % 3 is 1). The
// picker test relies on this uneven split to tell grouping by section from plain list order.
KpiDefinition stat(int i) {
    // Two sections, the second one's first statistic at index 1.
    return {QStringLiteral("s%1").arg(i), QStringLiteral("title.s%1").arg(i), QStringLiteral("receipt"),
            i % 3 == 1 ? QStringLiteral("reports.jobs") : QStringLiteral("reports.financial")};
}

// The range is half open: stats(2, 6) gives s2 to s5, and equal bounds give an empty list.
QList<KpiDefinition> stats(int from, int to) {
    QList<KpiDefinition> out;
    for (int i = from; i < to; ++i) out << stat(i);
    return out;
}

QStringList idsOf(const QList<KpiDefinition>& list) {
    QStringList out;
    for (const KpiDefinition& k : list) out << k.id;
    return out;
}

// Keeps the shown list and applies what the grid asks, as the dashboard does.
struct StandInDashboard : QuickStatsOperations {
    // The new list follows the order of the ids, and an id that is not shown is dropped. The
    // request is recorded before it is applied, so the tests can count the calls as well as see
    // their effect.
    void setQuickStats(const QStringList& ids) override {
        saved << ids;
        QList<KpiDefinition> next;
        for (const QString& id : ids)
            for (const KpiDefinition& k : options.shown)
                if (k.id == id) next << k;
        apply(next);
    }
    void removeQuickStat(const QString& id) override {
        removed << id;
        QList<KpiDefinition> next = options.shown;
        next.removeIf([&](const KpiDefinition& k) { return k.id == id; });
        apply(next);
    }
    // The statistic is looked up among the available ones and goes to the end of the shown list.
    // options.available itself stays as it was.
    void addQuickStat(const QString& id) override {
        added << id;
        QList<KpiDefinition> next = options.shown;
        for (const KpiDefinition& k : options.available)
            if (k.id == id) next << k;
        apply(next);
    }
    // Only recorded: the options do not change, so the grid gets no new lists after a tap.
    void cycleQuickStatColor(const QString& id) override { cycled << id; }
    // This runs inside the grid's own call to the operation, so setOptions() reaches the grid
    // before that call returns. Without a grid only the list changes.
    void apply(QList<KpiDefinition> shown) {
        options.shown = std::move(shown);
        if (grid) grid->setOptions(options);
    }

    QuickStatsGridOptions options;
    // Not owned: the window is the grid's parent, and tests that build several grids delete each
    // one themselves. make() writes the options directly, not through apply(), so a pointer left
    // from a deleted grid is not followed.
    QuickStatsGrid* grid = nullptr;
    // One entry for each setQuickStats() call: an empty list means nothing was saved, and a single
    // entry means it was saved exactly once.
    QList<QStringList> saved;
    QStringList removed, added, cycled;
};

class QuickStatsGridTest : public test::UiFixture {
protected:
    QuickStatsGrid* make(int shown, bool editing, Qt::LayoutDirection direction = Qt::LeftToRight,
                         bool reduced = false) {
        dash.options.shown = stats(0, shown);
        dash.options.available = stats(shown, shown + 4);
        dash.options.editing = false;  // measured in view mode first, as the dashboard opens
        dash.options.reducedMotion = reduced;
        dash.options.jiggle = &jiggle;
        dash.options.operations = &dash;
        // The fixed height gives the grid a known value to measure. The tap callback goes to the
        // surface, so a short press on a tile comes back to the grid and from there to the
        // operations.
        dash.options.tileBuilder = [](const KpiDefinition& k, std::function<void()> onTap) -> QWidget* {
            auto* label = new QLabel(k.id);
            label->setFixedHeight(kTileHeight);
            return new TappableSurface(label, std::move(onTap));
        };
        // Set on the window before the grid exists, so that the grid inherits the direction as its
        // child.
        window->setLayoutDirection(direction);
        dash.grid = new QuickStatsGrid(dash.options, window.get());
        // No layout manages the grid here, so it takes the height it asks for by hand, and edit()
        // does this again because the mode changes that height.
        dash.grid->resize(kGridWidth, dash.grid->heightForWidth(kGridWidth));
        dash.grid->show();
        clock->settle();
        if (editing) edit(true);
        return dash.grid;
    }
    void edit(bool on) {
        dash.options.editing = on;
        dash.grid->setOptions(dash.options);
        dash.grid->resize(kGridWidth, dash.grid->heightForWidth(kGridWidth));
        clock->advance(DM::statPopInMs + 20);
    }
    // The id must be among the edit tiles, since the result of the lookup is used unchecked.
    QWidget* tileOf(const QString& id) const { return dash.grid->editTile(id)->tile(); }
    // The centre of a drag-area point, in grid coordinates.
    QPointF inArea(double fx, double fy) const {
        // fx is a share of the width but fy is in pixels: with an area 410 wide, inArea(0.75, 35)
        // lies 307.5 right of its left edge and 35 below its top. Left is the physical left in
        // both layout directions.
        const QRect a = dash.grid->dragArea();
        return QPointF(a.left() + fx * a.width(), a.top() + fy);
    }
    void moveTo(QWidget* pressed, QPointF gridPos) {
        // The point goes through global coordinates because the event needs it relative to the
        // pressed tile, which need not stay in one place in the grid.
        const QPointF global = dash.grid->mapToGlobal(gridPos);
        // As in Qt's own move events, the changed button is none and the left one is listed as
        // held. The event goes to the pressed widget, wherever the pointer is, as it would during
        // a real mouse grab.
        QMouseEvent e(QEvent::MouseMove, pressed->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(pressed, &e);
        clock->advance(DM::statMoveMs + 20);
    }
    // Presses the tile at its centre and holds it long enough to drag it.
    QWidget* pickUp(const QString& id) {
        QWidget* tile = tileOf(id);
        test::mousePress(tile, QRectF(tile->rect()).center());
        clock->advance(DM::statDragDelayMs + 20);
        return tile;
    }
    void drop(QWidget* tile, QPointF gridPos) {
        const QPointF global = dash.grid->mapToGlobal(gridPos);
        test::mouseRelease(tile, tile->mapFromGlobal(global));
        clock->advance(DM::statMoveMs + 20);
    }
    // The whole edit tile, which is wider than the visible tile by the remove badge's outset on
    // each side; tileRect() gives the visible part.
    QRect placeOf(const QString& id) const { return dash.grid->editTile(id)->geometry(); }

    void SetUp() override {
        UiFixture::SetUp();
        // One turn from 0 to 1 takes a second and repeats without end. It is not started here, so
        // tiles stay still except in the test that starts it.
        jiggle.setStartValue(0.0);
        jiggle.setEndValue(1.0);
        jiggle.setDuration(1000);
        jiggle.setLoopCount(-1);
    }

    QVariantAnimation jiggle;
    StandInDashboard dash;
};

TEST_F(QuickStatsGridTest, ViewModeLaysTilesInRowsOfTwoWithAnOddLastTileAcross) {
    struct Case {
        int shown;
        QList<QRect> rects;
    };
    const int tw = (kGridWidth - DM::statGap) / 2;  // 207
    // 424 - 207 = 217, which leaves the gap of 10 between the columns; rows follow every 80
    // pixels.
    const int second = kGridWidth - tw;
    const int row2 = kTileHeight + DM::statGap;
    const std::vector<Case> cases{
        {0, {}},
        {1, {QRect(0, 0, kGridWidth, kTileHeight)}},
        {5,
         {QRect(0, 0, tw, kTileHeight), QRect(second, 0, tw, kTileHeight), QRect(0, row2, tw, kTileHeight),
          QRect(second, row2, tw, kTileHeight), QRect(0, 2 * row2, kGridWidth, kTileHeight)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        QuickStatsGrid* grid = make(c.shown, false);
        QList<QRect> rects;
        for (QWidget* t : grid->viewTiles()) rects << t->geometry();
        EXPECT_EQ(rects, c.rects);
        // QRect::bottom() is the last pixel inside, hence the + 1: with five tiles the last row
        // starts at 160 and the height is 230.
        EXPECT_EQ(grid->heightForWidth(kGridWidth), c.rects.isEmpty() ? 0 : c.rects.last().bottom() + 1);
        if (c.shown > 0) {
            EXPECT_EQ(grid->tileHeight(), kTileHeight);  // measured from the first tile
        }
        delete grid;
    }
}

TEST_F(QuickStatsGridTest, EditModeSlotsMirrorInRightToLeft) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "rtl" : "ltr");
        QuickStatsGrid* grid = make(3, true, dir);
        const QRect area = grid->dragArea();
        // tileRect() is relative to its edit tile, so it is moved by that tile's place to compare
        // it with the drag area in grid coordinates.
        const QRect first = grid->editTile("s0")->tileRect().translated(placeOf("s0").topLeft());
        const QRect second = grid->editTile("s1")->tileRect().translated(placeOf("s1").topLeft());
        const QRect third = grid->editTile("s2")->tileRect().translated(placeOf("s2").topLeft());
        const int tw = (area.width() - DM::statGap) / 2;
        EXPECT_EQ(first.width(), tw);
        // In right to left the first tile takes the right column. right() is also the last pixel
        // inside, so right() + 1 - tw is the left edge of a tile that ends flush with the area.
        EXPECT_EQ(first.left(), dir == Qt::RightToLeft ? area.right() + 1 - tw : area.left());
        EXPECT_EQ(second.left(), dir == Qt::RightToLeft ? area.left() : area.right() + 1 - tw);
        EXPECT_EQ(first.top(), second.top());
        EXPECT_EQ(third, QRect(area.left(), area.top() + kTileHeight + DM::statGap, area.width(), kTileHeight));
        delete grid;
    }
}

TEST_F(QuickStatsGridTest, DraggingTheFirstOfTwoTilesOverTheOtherColumnSwapsThemAndSavesOnDrop) {
    struct Case {
        const char* name;
        Qt::LayoutDirection dir;
        double overX;  // where the tile is held, as a share of the drag area's width
        QStringList whileHeld;
        QList<QStringList> saved;
    };
    // In right to left the left half is index 1, so the same swap needs 0.25 instead of 0.75. A
    // drop that leaves the order unchanged must save nothing.
    const std::vector<Case> cases{
        {"ltr, right half", Qt::LeftToRight, 0.75, {"s1", "s0"}, {{"s1", "s0"}}},
        {"ltr, its own half", Qt::LeftToRight, 0.25, {"s0", "s1"}, {}},
        {"rtl, left half", Qt::RightToLeft, 0.25, {"s1", "s0"}, {{"s1", "s0"}}},
        {"rtl, its own half", Qt::RightToLeft, 0.75, {"s0", "s1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the recorded calls of the case before, so that each case counts its own saves;
        // make() fills in the options again.
        dash = {};
        QuickStatsGrid* grid = make(2, true, c.dir);
        const QRect firstPlace = placeOf("s0");
        const QRect secondPlace = placeOf("s1");
        QWidget* tile = pickUp("s0");
        ASSERT_NE(grid->dragCopy(), nullptr);
        EXPECT_TRUE(grid->editTile("s0")->isPlaceholder());
        moveTo(tile, inArea(c.overX, kTileHeight / 2.0));
        EXPECT_EQ(grid->dragOrder(), c.whileHeld);
        // The other tile has already glided into the place the held one left.
        EXPECT_EQ(placeOf("s1"), c.whileHeld.first() == "s1" ? firstPlace : secondPlace);
        drop(tile, inArea(c.overX, kTileHeight / 2.0));
        EXPECT_EQ(dash.saved, c.saved);
        EXPECT_TRUE(grid->dragOrder().isEmpty());
        EXPECT_EQ(grid->dragCopy(), nullptr);
        EXPECT_FALSE(grid->editTile("s0")->isPlaceholder());
        EXPECT_TRUE(dash.cycled.isEmpty());  // a drag is not a tap
        // The tiles end in the shown order's places.
        if (!c.saved.isEmpty()) {
            EXPECT_EQ(placeOf("s0"), secondPlace);
        }
        delete grid;
    }
}

TEST_F(QuickStatsGridTest, DraggingAcrossRowsMovesTheTileToTheIndexUnderItsCentre) {
    QuickStatsGrid* grid = make(5, true);
    QWidget* tile = pickUp("s0");
    // x is 307.5 and y is 115, so row 1 and column 1 give index 1 * 2 + 1 = 3. s0 is taken out
    // first and then put in at 3, behind s1, s2 and s3.
    moveTo(tile, inArea(0.75, kTileHeight + DM::statGap + kTileHeight / 2.0));  // row 1, second column
    EXPECT_EQ(grid->dragOrder(), QStringList({"s1", "s2", "s3", "s0", "s4"}));
    moveTo(tile, inArea(0.25, 10 * kTileHeight));  // far below: the last row, a single tile
    EXPECT_EQ(grid->dragOrder(), QStringList({"s1", "s2", "s3", "s4", "s0"}));
    // The last tile of an odd count spans the row while the others close up.
    EXPECT_EQ(grid->editTile("s0")->geometry().width(), grid->dragArea().width() + 2 * DM::removeOutset);
    drop(tile, inArea(0.25, 10 * kTileHeight));
    EXPECT_EQ(dash.saved, QList<QStringList>({{"s1", "s2", "s3", "s4", "s0"}}));
}

TEST_F(QuickStatsGridTest, AShortPressIsATapThatCyclesTheColour) {
    QuickStatsGrid* grid = make(2, true);
    QWidget* tile = tileOf("s1");
    test::mousePress(tile, QRectF(tile->rect()).center());
    clock->advance(DM::statDragDelayMs - 50);
    test::mouseRelease(tile, QRectF(tile->rect()).center());
    // The press was released 50 ms before the drag delay. Going 100 ms on passes the moment the
    // drag would have begun, which shows that the release called it off.
    clock->advance(100);
    EXPECT_EQ(dash.cycled, QStringList({"s1"}));
    EXPECT_EQ(grid->dragCopy(), nullptr);
    EXPECT_TRUE(dash.saved.isEmpty());
}

TEST_F(QuickStatsGridTest, TenShownHideTheAddButtonAndRemovingOneBringsItBack) {
    QuickStatsGrid* grid = make(10, true);
    // isVisibleTo() tells whether the button itself is hidden within the grid, whatever the state
    // of the window.
    EXPECT_FALSE(grid->addButton()->isVisibleTo(grid));
    EXPECT_FALSE(grid->picker()->parentWidget()->isVisibleTo(grid));
    const int tall = grid->heightForWidth(kGridWidth);

    test::mouseClick(grid->editTile("s3")->removeButton());
    clock->advance(DM::statMoveMs + 20);
    EXPECT_EQ(dash.removed, QStringList({"s3"}));
    EXPECT_EQ(grid->editTiles().size(), 9);
    EXPECT_TRUE(grid->addButton()->isVisibleTo(grid));
    // Nine tiles keep five rows; the add button comes below them.
    EXPECT_EQ(grid->heightForWidth(kGridWidth), tall + DM::statGap + DM::addHeight);

    // Back to ten from the picker: the button goes again.
    test::mouseClick(grid->addButton());
    clock->advance(DM::pickerRevealMs + 20);
    ASSERT_FALSE(grid->picker()->findChildren<QuickStatChip*>().isEmpty());
    test::mouseClick(grid->picker()->findChildren<QuickStatChip*>().first());
    EXPECT_EQ(dash.added.size(), 1);
    EXPECT_FALSE(grid->addButton()->isVisibleTo(grid));
    // The tenth closed the picker: taking one away again brings the button back, closed.
    EXPECT_FALSE(grid->pickerOpen());
    test::mouseClick(grid->editTiles().first()->removeButton());
    clock->advance(DM::statMoveMs + 20);
    EXPECT_TRUE(grid->addButton()->isVisibleTo(grid));
    EXPECT_FALSE(grid->pickerOpen());
    EXPECT_EQ(grid->pickerReveal(), 0.0);
    EXPECT_EQ(grid->heightForWidth(kGridWidth), tall + DM::statGap + DM::addHeight);
}

TEST_F(QuickStatsGridTest, LeavingEditModePutsThePickerAway) {
    QuickStatsGrid* grid = make(2, true);
    test::mouseClick(grid->addButton());
    clock->advance(DM::pickerRevealMs + 20);
    ASSERT_TRUE(grid->pickerOpen());
    // The same grid leaves and enters edit mode again, so an open picker could only come from
    // state it kept.
    edit(false);
    edit(true);
    EXPECT_FALSE(grid->pickerOpen());
    EXPECT_EQ(grid->pickerReveal(), 0.0);
    EXPECT_NE(grid->addButton()->turn(), DM::addTurnOpen);
}

TEST_F(QuickStatsGridTest, TheAddButtonOpensAPickerGroupedBySection) {
    QuickStatsGrid* grid = make(2, true);
    EXPECT_EQ(grid->pickerReveal(), 0.0);
    const int closed = grid->heightForWidth(kGridWidth);
    test::mouseClick(grid->addButton());
    clock->advance(DM::pickerRevealMs + 20);
    EXPECT_TRUE(grid->pickerOpen());
    EXPECT_EQ(grid->pickerReveal(), 1.0);
    EXPECT_EQ(grid->addButton()->turn(), DM::addTurnOpen);
    EXPECT_GT(grid->heightForWidth(kGridWidth), closed);

    // Available s2..s5: sections financial (s2, s3, s5) then jobs (s4), in order of first appearance.
    QStringList headings;
    for (QLabel* l : grid->picker()->findChildren<QLabel*>()) headings << l->text();
    EXPECT_EQ(headings.size(), 2);
    QStringList chipIds;
    for (QuickStatChip* chip : grid->picker()->findChildren<QuickStatChip*>()) chipIds << chip->id();
    EXPECT_EQ(chipIds, QStringList({"s2", "s3", "s5", "s4"}));

    // Chip 3 is s4, the last in grouped order though not in the available list. Three tiles are
    // below the limit, so the picker stays open and the next click on the add button closes it.
    test::mouseClick(grid->picker()->findChildren<QuickStatChip*>().at(3));
    EXPECT_EQ(dash.added, QStringList({"s4"}));
    EXPECT_EQ(idsOf(dash.options.shown), QStringList({"s0", "s1", "s4"}));
    EXPECT_NE(grid->editTile("s4"), nullptr);

    test::mouseClick(grid->addButton());
    clock->advance(DM::pickerRevealMs + 20);
    EXPECT_EQ(grid->pickerReveal(), 0.0);
    EXPECT_EQ(grid->heightForWidth(kGridWidth), closed + kTileHeight + DM::statGap);  // s4 opened a row
}

TEST_F(QuickStatsGridTest, TilesJiggleUnlessReducedMotionIsAsked) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        dash = {};
        QuickStatsGrid* grid = make(4, true, Qt::LeftToRight, reduced);
        // Ten steps of 37 ms cover 370 ms, over a third of a turn, which is enough for every phase
        // to change its angle.
        jiggle.start();
        QList<double> seen[4];
        for (int step = 0; step < 10; ++step) {
            clock->advance(37);
            for (int i = 0; i < 4; ++i) seen[i] << grid->editTile(QStringLiteral("s%1").arg(i))->rotation();
        }
        jiggle.stop();
        for (int i = 0; i < 4; ++i) {
            const auto [lo, hi] = std::minmax_element(seen[i].begin(), seen[i].end());
            if (reduced) {
                EXPECT_EQ(*lo, 0.0);
                EXPECT_EQ(*hi, 0.0);
            } else {
                EXPECT_LT(*lo, *hi);  // it turns back and forth
                // The larger of -lo and hi is the widest turn to either side, so one check bounds
                // both directions.
                EXPECT_LE(std::max(-*lo, *hi), DM::jiggleAmplitude);
            }
        }
        delete grid;
    }
}

TEST(QuickStatsGridMaths, JiggleIsOutOfStepBetweenNeighbours) {
    // At value 0 tile 2 starts level (phase 0); the others are a quarter-step apart.
    EXPECT_NEAR(quickStatJiggle(0, 2), 0, 1e-12);
    // Tile 3 is 0.27 of a turn ahead of tile 2, about 97 degrees, so it starts near its full swing
    // while tile 2 is level.
    EXPECT_NEAR(quickStatJiggle(0, 3), DM::jiggleAmplitude * std::sin(2 * M_PI * 0.27), 1e-12);
    EXPECT_NEAR(quickStatJiggle(0, 6), quickStatJiggle(0, 2), 1e-12);  // four phases
    // A quarter of the way through, tile 2's sine is at its peak.
    EXPECT_NEAR(quickStatJiggle(0.25, 2), DM::jiggleAmplitude, 1e-12);
}

// The index is row * 2 + column, with the row held within the existing rows and the column
// mirrored in right to left. For example (300, 115) is row 1, column 1, so 3; at (300, -50) the
// row becomes 0 and the index 1. With three tiles (300, 900) would give 3 and is cut to 2.
TEST(QuickStatsGridMaths, DropIndexFromTheTilesCentre) {
    struct Case {
        QPointF centre;
        int count;
        bool rtl;
        int index;
    };
    // Width 410: tiles 200 wide, the column boundary at 205; tiles 70 high, rows 80 apart.
    const Case
        cases[] =
            {
                {{100, 35}, 4, false, 0},  {{204, 35}, 4, false, 0},  {{205, 35}, 4, false, 1},
                {{300, 115}, 4, false, 3}, {{300, -50}, 4, false, 1}, {{100, 900}, 4, false, 2},
                {{300, 900}, 3, false, 2},  // only three: clamped to the last
                {{100, 35}, 4, true, 1},   {{300, 35}, 4, true, 0},   {{204, 35}, 4, true, 1},
            };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x() << "," << c.centre.y() << (c.rtl ? " rtl" : ""));
        // The centre is relative to the drag area, not the grid. An x of exactly 205 already
        // counts as the right column.
        EXPECT_EQ(quickStatDropIndex(c.centre, c.count, 410, 70, c.rtl), c.index);
    }
}

}  // namespace
}  // namespace qw
