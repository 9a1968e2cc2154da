// Arrow keys inside the tile grid, through the app's keyboard layer.
#include "app/keyboard_layer.h"
#include "ui/lists/row_list_view.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Drives arrow keys through a shown window that holds a 40-tile grid and checks which tile ends up
// with the focus. SetUp has to finish with an active window, because press sends its key to the
// application's focus widget and then returns the name of whichever widget has the focus. Tiles
// are named after their index, so a returned string is directly a position in the grid.
class RowListKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        RowListView::Options o;
        o.itemCount = 40;
        o.tileHeight = 100;
        o.minTileWidth = 200;
        o.maxColumns = 3;
        o.itemBuilder = [](int i) {
            auto* tile = new QPushButton(QString::number(i));
            tile->setObjectName(QString::number(i));
            tile->setFocusPolicy(Qt::StrongFocus);
            return tile;
        };
        grid = new RowListView(o, &window);
        col->addWidget(grid);
        registerKeyboardZone(&window, KeyboardZoneKind::ekran);
        layer.setScrollDurationMs(0);
        window.resize(760, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QString press(int key) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QApplication::processEvents();
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }

    QWidget window;
    RowListView* grid;
    KeyboardLayer layer;
};

TEST_F(RowListKeysTest, UpAndDownGoToTheTileAboveOrBelowLeftAndRightToTheNeighbour) {
    ASSERT_EQ(grid->columns(), 3);
    grid->tileAt(1)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(press(Qt::Key_Down), "4");
    EXPECT_EQ(press(Qt::Key_Right), "5");
    EXPECT_EQ(press(Qt::Key_Right), "6");  // the next tile, on the next row
    EXPECT_EQ(press(Qt::Key_Left), "5");
    EXPECT_EQ(press(Qt::Key_Up), "2");
}

TEST_F(RowListKeysTest, GoingDownPastTheViewScrollsAndBuildsTheNextRows) {
    grid->tileAt(0)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // With three columns each Down adds 3 to the index, so the nine presses visit 3, 6 and so on
    // to 27. Row 9 starts at least 900 px down, with tiles 100 px high in a window of 400 px, so
    // the view has to scroll to reach it.
    for (int row = 1; row < 10; ++row) EXPECT_EQ(press(Qt::Key_Down), QString::number(row * 3));
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->tileAt(0), nullptr);
}

}  // namespace
}  // namespace qw
