// The speed-dial button of the stock and client lists.
#include <QLabel>
#include <QPushButton>

#include "ui/lists/speed_dial_fab.h"
#include "ui/style/metrics.h"
#include "ui/tappable_surface.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// Lays a button over the whole window beneath the dial, so a test can tell which of the two
// received a click.
class SpeedDialTest : public test::UiFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the next lines need its window.
        UiFixture::SetUp();
        below = new QPushButton("list row", window.get());
        below->setGeometry(window->rect());
        below->show();
        QObject::connect(below, &QPushButton::clicked, [this] { ++belowClicks; });
    }
    // Places a dial of its preferred size in the bottom right corner. A second call points fab at
    // the new dial while the first one lives on, and the import action reads fab when it runs, so
    // it reports on the latest dial.
    SpeedDialFab* make(QString prefix = "fab_inventory", QWidget* extra = nullptr) {
        SpeedDialFab::Options o;
        o.mainAction = [this] { ++mainRuns; };
        o.actions = {
            SpeedDialAction{"upload", [this] { log << QString("import open=%1").arg(fab->isOpen()); }, "Import"},
            SpeedDialAction{"download", [this] { log << "export"; }, "Export"}};
        o.mainButtonKey = prefix + "_key";
        o.tagPrefix = prefix;
        o.extra = extra;
        fab = new SpeedDialFab(o, window.get());
        const QSize s = fab->sizeHint();
        fab->setGeometry(window->width() - s.width(), window->height() - s.height(), s.width(), s.height());
        fab->show();
        clock->settle();
        return fab;
    }
    // Holds 50 ms beyond the long-press time so that the press surely counts as long, then
    // releases on the same spot. That release must not count as a tap as well.
    void longPress(QWidget* w) {
        test::mousePress(w, QRectF(w->rect()).center());
        clock->advance(Durations::longPress + 50);
        test::mouseRelease(w, QRectF(w->rect()).center());
        clock->settle();
    }
    // A real click through the window: it lands on whatever is on top there.
    void clickWindowAt(QPoint at) {
        // childAt gives the deepest visible child at the point, so a hidden or closed part of the
        // dial does not get the click by mistake. The ASSERT below leaves this helper only, not
        // the calling test.
        QWidget* target = window->childAt(at);
        ASSERT_NE(target, nullptr);
        test::mouseClick(target, target->mapFrom(window.get(), at));
        clock->settle();
    }

    QPushButton* below = nullptr;
    int belowClicks = 0;
    int mainRuns = 0;
    QStringList log;
    SpeedDialFab* fab = nullptr;
};

TEST_F(SpeedDialTest, ATapRunsTheMainActionAndDoesNotOpen) {
    make();
    test::mouseClick(fab->mainButton());
    EXPECT_EQ(mainRuns, 1);
    EXPECT_FALSE(fab->isOpen());
    EXPECT_DOUBLE_EQ(fab->miniFace(0)->opacity(), 0);
}

TEST_F(SpeedDialTest, ALongPressOpens) {
    make();
    longPress(fab->mainButton());
    EXPECT_TRUE(fab->isOpen());
    // The release that ends the long press does not run the main action.
    EXPECT_EQ(mainRuns, 0);
}

TEST_F(SpeedDialTest, OpeningUnfoldsTheSmallButtonsAndTurnsThePlus) {
    make();
    fab->toggle();
    ASSERT_TRUE(fab->isOpen());
    // At the start the top button sits farthest below its place: 2 x 0.4 of its height.
    EXPECT_EQ(fab->miniButton(0)->y() - fab->miniHome(0).y(), 45);
    // The lower button starts 1 x 0.4 of its height down. A height of 56 px fits both figures:
    // 44.8 rounds to 45 and 22.4 to 22.
    EXPECT_EQ(fab->miniButton(1)->y() - fab->miniHome(1).y(), 22);
    clock->advance(96);
    EXPECT_GT(fab->miniFace(0)->opacity(), 0.3);
    EXPECT_LT(fab->miniFace(0)->opacity(), 1.0);
    clock->advance(120);
    EXPECT_DOUBLE_EQ(fab->miniFace(0)->opacity(), 1.0);
    EXPECT_EQ(fab->miniButton(0)->geometry(), fab->miniHome(0));
    // An eighth of a turn is 45 degrees, which makes a cross of the plus.
    EXPECT_DOUBLE_EQ(fab->mainFace()->turn(), 0.125);
    // The column, bottom up: 16 px, the main button, 4 px, then each small button with 8 px under it.
    EXPECT_EQ(fab->mainButton()->geometry().bottom() + 1, fab->height() - 16);
    // QRect's bottom() is the last row inside the rectangle, so + 1 gives the edge where the gap
    // begins.
    EXPECT_EQ(fab->miniHome(1).bottom() + 1 + 8 + 4, fab->mainButton()->y());
    EXPECT_EQ(fab->miniHome(0).bottom() + 1 + 8, fab->miniHome(1).y());
}

TEST_F(SpeedDialTest, WhileOpenAPressOutsideOrATapOnTheMainButtonCloses) {
    make();
    longPress(fab->mainButton());
    clock->advance(250);
    clickWindowAt(QPoint(20, 20));
    EXPECT_FALSE(fab->isOpen());
    EXPECT_EQ(belowClicks, 1);  // the press still reaches what is under it
    clock->advance(250);
    EXPECT_DOUBLE_EQ(fab->mainFace()->turn(), 0);

    longPress(fab->mainButton());
    clock->advance(250);
    test::mouseClick(fab->mainButton());
    EXPECT_FALSE(fab->isOpen());
    // While the dial is open, a tap on the main button closes it and does not run the main action;
    // neither did the two long presses.
    EXPECT_EQ(mainRuns, 0);
}

TEST_F(SpeedDialTest, ASmallButtonClosesTheDialThenRunsItsAction) {
    make();
    longPress(fab->mainButton());
    clock->advance(250);
    // Taken from the button's resting place and mapped to the window, since the click goes in
    // through the window.
    const QPoint onImport = fab->mapTo(window.get(), fab->miniHome(0).center());
    clickWindowAt(onImport);
    // The action logs the state at the moment it runs; open=0 shows that the dial had closed
    // before it.
    EXPECT_EQ(log, QStringList{"import open=0"});
    EXPECT_FALSE(fab->isOpen());
}

TEST_F(SpeedDialTest, WhileClosedClicksWhereTheSmallButtonsWouldBeReachTheListBelow) {
    make();
    const QPoint onImport = fab->mapTo(window.get(), fab->miniHome(0).center());
    clickWindowAt(onImport);
    // The helper clicks whatever is on top, so a closed dial that still caught the mouse here
    // would fail this.
    EXPECT_EQ(belowClicks, 1);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(fab->isOpen());
}

// Both dials sit in the same window at once, so tags without the list's prefix would clash.
TEST_F(SpeedDialTest, TwoListsKeepDistinctTransitionTags) {
    SpeedDialFab* inventory = make("fab_inventory");
    auto* link = new QLabel("link");
    link->setFixedSize(40, 40);
    SpeedDialFab* clients = make("fab_clients", link);
    QStringList tags;
    for (SpeedDialFab* f : {inventory, clients}) {
        tags << f->mainButton()->property("transitionTag").toString();
        for (int i = 0; i < 2; ++i) tags << f->miniButton(i)->property("transitionTag").toString();
    }
    EXPECT_EQ(tags, (QStringList{"fab_inventory_main", "fab_inventory_mini_0", "fab_inventory_mini_1",
                                 "fab_clients_main", "fab_clients_mini_0", "fab_clients_mini_1"}));
    // The object name comes from mainButtonKey, separately from the tag prefix.
    EXPECT_EQ(clients->mainButton()->objectName(), "fab_clients_key");
    // The clients list's extra element sits 12 px above the 4 px gap over the main button.
    EXPECT_EQ(link->geometry().bottom() + 1 + 12 + 4, clients->mainButton()->y());
    // The small buttons move up to make room: from the bottom come the main button, 4 + 12 px, the
    // link, 8 px and then the lower small button.
    EXPECT_EQ(clients->miniHome(1).bottom() + 1 + 8, link->y());
}

}  // namespace
}  // namespace qw
