/*
 * Checks the scrolling and stepping parts that fill pages and sheets: pulling down to refresh,
 * scrolling to a failed form field, message layouts whose parts cross-fade, and the status tabs.
 * Each test puts real widgets into the fixture's window, sends them mouse or key events, and moves
 * a driven clock between checks so that animations can be read midway. Tabs can share a
 * TabController with pages, and then every change passes through it. The refresh tests use
 * coroutines, one of them held open by a signal until the test lets it go.
 */
#include <QCoroSignal>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <optional>
#include <stdexcept>

#include "support/mouse_drag.h"
#include "ui/display/app_text.h"
#include "ui/focus_ring.h"
#include "ui/pull_to_refresh.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/palette.h"
#include "ui/tab_controller.h"
#include "ui_test_support.h"

namespace qw {
namespace {

class PageBodiesTest : public test::UiFixture {};

// The box has no parent yet, so whatever it is handed to has to take it over.
QWidget* box(int h) {
    auto* w = new QWidget;
    w->setFixedHeight(h);
    return w;
}

// Drags straight down when toY is larger; x stays at 50, so the viewport has to be wider than
// that.
void drag(QWidget* viewport, double fromY, double toY) {
    test::mouseDrag(viewport, QPointF(50, fromY), QPointF(50, toY));
}

TEST_F(PageBodiesTest, ShortContentCanStillBePulledToRefresh) {
    struct Case {
        const char* name;
        int contentHeight;
        double pull;
        bool scrolledDown;
        int refreshes;
    };
    // The pull needed lies above 30 px and at most at 45 px. The last two rows pull equally far
    // and differ only in the scroll position: away from the top, a drag must not refresh.
    const std::vector<Case> cases = {
        {"short content, 50 px", 100, 50, false, 1},
        {"short content, 30 px is not enough", 100, 30, false, 0},
        {"long content at the top", 3000, 45, false, 1},
        {"long content scrolled down", 3000, 45, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int refreshes = 0;
        CenteredScrollBodyOptions o;
        // Finishes without ever suspending, so the refresh is over by the time the clock has
        // settled and only the count is left to check.
        o.onRefresh = [&refreshes]() -> QCoro::Task<void> {
            ++refreshes;
            co_return;
        };
        auto* body = new CenteredScrollBody({box(c.contentHeight)}, o, window.get());
        body->setGeometry(0, 0, 600, 500);
        body->show();
        clock->settle();
        if (c.scrolledDown) body->verticalScrollBar()->setValue(500);
        drag(body->viewport(), 20, 20 + c.pull);
        clock->settle();
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_EQ(body->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Removed before the next case, so that only one body at a time lies in the window.
        delete body;
    }
}

TEST_F(PageBodiesTest, APullRefreshesOnceAtATimeAndEndsAlsoWhenTheRefreshFails) {
    auto* area = new QScrollArea(window.get());
    area->setWidget(box(100));
    area->setGeometry(0, 0, 600, 500);
    area->show();
    QObject gate;
    int starts = 0;
    auto* pull = new PullToRefresh(area, [&]() -> QCoro::Task<void> {
        ++starts;
        // Holds the refresh open until the test renames gate. The exception comes only after that,
        // so the failure hits a refresh already under way and not its start.
        co_await qCoro(&gate, &QObject::objectNameChanged);
        throw std::runtime_error("offline");
    });
    clock->settle();
    drag(area->viewport(), 20, 70);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(pull->refreshing());
    // Stops the test here if there is no indicator, since the following lines use the pointer.
    ASSERT_NE(pull->indicator(), nullptr);
    EXPECT_TRUE(pull->indicator()->isVisible());
    drag(area->viewport(), 20, 70);
    EXPECT_EQ(starts, 1) << "a pull while the refresh runs starts nothing";
    gate.setObjectName(QStringLiteral("go"));
    clock->settle();
    EXPECT_FALSE(pull->refreshing());
    EXPECT_FALSE(pull->indicator()->isVisible());
    drag(area->viewport(), 20, 70);
    EXPECT_EQ(starts, 2);
    // It has to be a different name: QObject emits objectNameChanged only when the name really
    // changes. This also ends the second refresh while gate and starts, which the coroutine uses
    // by reference, still exist.
    gate.setObjectName(QStringLiteral("again"));
    clock->settle();
}

TEST_F(PageBodiesTest, FloatingButtonRoomAndMaximumWidth) {
    CenteredScrollBodyOptions o;
    o.padding = QMargins(16, 16, 16, 16);
    o.hasFloatingButton = true;
    o.maxWidth = 300;
    auto* body = new CenteredScrollBody({box(50)}, o, window.get());
    body->setGeometry(0, 0, 800, 500);
    body->show();
    clock->settle();
    EXPECT_EQ(body->widget()->layout()->contentsMargins().bottom(), 16 + 80);
    EXPECT_EQ(body->column()->width(), 300);
    const int centre = body->column()->geometry().center().x();
    // Allows for whole pixels: QRect's right edge is left + width - 1, so a 300 px column at x =
    // 250 has its centre at 399, not 400.
    EXPECT_NEAR(centre, body->widget()->width() / 2, 2);
}

// A failed form check lifts the flagged field to its share of the visible height, over 350 ms;
// without a field the form goes back to its top.
TEST_F(PageBodiesTest, AFormErrorScrollsItsFieldToTheAskedHeight) {
    struct Case {
        const char* name;
        bool withTarget;
        std::optional<double> alignment;  // none: the default
        int expected;                     // field at 1200, viewport 400 high
    };
    // The alignment is the share of the viewport left above the field. 0.3 of 400 px is 120, so
    // the bar ends at 1080; the default leaves 60 px, a share of 0.15, and ends at 1140.
    const Case cases[] = {
        {"default alignment", true, std::nullopt, 1200 - 60},
        {"payment alignment", true, 0.3, 1200 - 120},
        {"no field", false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* scroll = new QScrollArea(window.get());
        auto* content = new QWidget;
        content->setFixedSize(300, 3000);
        auto* field = box(40);
        field->setParent(content);
        // Comes after setParent(), which puts the widget at (0, 0) in its new parent.
        field->move(0, 1200);
        scroll->setWidget(content);
        // 320 px leave 20 beside the 300 px content for the vertical bar. A horizontal bar would
        // take height from the viewport, and the expected values rest on exactly 400.
        scroll->setGeometry(0, 0, 320, 400);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->show();
        clock->settle();
        // Starts away from each expected value, so every case has a way to go, the one back to the
        // top included.
        scroll->verticalScrollBar()->setValue(500);
        ASSERT_EQ(scroll->viewport()->height(), 400);
        QWidget* target = c.withTarget ? field : nullptr;
        // Two calls, so that the first case really runs on the function's own default alignment.
        if (c.alignment)
            scrollToFormError(scroll, target, *c.alignment);
        else
            scrollToFormError(scroll, target);
        // 170 ms is about halfway through the 350 ms; the 200 ms after it reach 370 and so pass
        // the end.
        clock->advance(170);
        EXPECT_NE(scroll->verticalScrollBar()->value(), c.expected);
        clock->advance(200);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), c.expected);
        delete scroll;
    }
}

TEST_F(PageBodiesTest, LongMessageScrollsWhileTitleAndActionsStay) {
    SheetBodyLayout::Options o;
    o.title = QStringLiteral("Remove the job?");
    o.message =
        QString(QStringLiteral("The job, its photos and its history are removed on all devices. ")).repeated(40);
    o.actions = box(42);
    auto* layout = new SheetBodyLayout(o, window.get());
    layout->setGeometry(0, 0, 480, 320);
    layout->show();
    clock->settle();
    // The long message overflows 320 px, and the overflow has to end up in the inner scroll area.
    // The title and the actions keep 24 px from the top and bottom edges.
    EXPECT_GT(layout->extraScroll()->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(layout->titleText()->geometry().top(), 24);
    EXPECT_LE(o.actions->geometry().bottom(), layout->height() - 24);
    EXPECT_GT(o.actions->geometry().top(), layout->extraScroll()->geometry().bottom());
}

TEST_F(PageBodiesTest, AStepChangeCrossFadesTheExtraPartAndActionsButKeepsTheTitle) {
    SheetBodyLayout::Options o;
    o.title = QStringLiteral("Collect payment");
    o.message = QStringLiteral("Choose how the customer pays.");
    o.actions = box(42);
    o.step = 0;
    auto* layout = new SheetBodyLayout(o, window.get());
    layout->setGeometry(0, 0, 480, 600);
    layout->show();
    clock->settle();
    AppText* title = layout->titleText();
    layout->setStep(1, QString(), box(120), box(42));
    EXPECT_TRUE(layout->extraSwitcher()->switching());
    EXPECT_TRUE(layout->actionsSwitcher()->switching());
    clock->advance(400);
    EXPECT_FALSE(layout->extraSwitcher()->switching());
    // The same object as before, not just the same words: a step change must not rebuild the
    // title.
    EXPECT_EQ(layout->titleText(), title);
    // 18 px above the new extra part.
    EXPECT_EQ(layout->extraSwitcher()->heightForWidth(400), 120 + 18);
}

TEST_F(PageBodiesTest, StatusTabsGrowInAfterTheFirstFrameOrShowAtOnce) {
    TodoStatusTabs now(false, window.get());
    EXPECT_EQ(now.sizeHint().height(), TodoStatusTabs::fullHeight());

    TodoStatusTabs grow(true, window.get());
    EXPECT_EQ(grow.sizeHint().height(), 0);
    // The first frame only sets the growth going, so the 360 ms are counted from there. Until then
    // the tabs ask for no height at all.
    clock->advance(16);
    clock->advance(360);
    const int mid = grow.sizeHint().height();
    EXPECT_GT(mid, TodoStatusTabs::fullHeight() / 2);  // ease-out: past half at half time
    EXPECT_LT(mid, TodoStatusTabs::fullHeight());
    clock->advance(400);
    EXPECT_EQ(grow.sizeHint().height(), TodoStatusTabs::fullHeight());
    EXPECT_EQ(TodoStatusTabs::fullHeight(), 24 + 4 + 44 + 4 + 24);

    // A press on the second tab selects it.
    now.resize(400, now.sizeHint().height());
    QSignalSpy changed(&now, &TodoStatusTabs::currentChanged);
    test::mouseClick(&now, now.tabRect(1).center());
    EXPECT_EQ(now.current(), 1);
    ASSERT_EQ(changed.size(), 1);
    // The first argument of the first signal caught, the new index.
    EXPECT_EQ(changed.front().front().toInt(), 1);
    EXPECT_GT(now.tabRect(1).left(), now.tabRect(0).left());
}

// The tabs and the pages they switch share one controller: either side moves it and the
// other follows; taps land on the tab under the pointer in either writing direction.
TEST_F(PageBodiesTest, StatusTabsFollowAndSetASharedController) {
    TabController controller(2);
    QList<int> pagesSaw;
    QObject::connect(&controller, &TabController::indexChanged, [&](int i) { pagesSaw << i; });
    QPointer<TabController> alive(&controller);
    {
        // Lives in an inner block, so that the tabs are destroyed while the controller is still
        // there to be checked.
        TodoStatusTabs tabs(&controller, false, window.get());
        tabs.resize(400, tabs.sizeHint().height());
        QSignalSpy tabsChanged(&tabs, &TodoStatusTabs::currentChanged);

        controller.setIndex(1);  // the pages moved
        EXPECT_EQ(tabs.current(), 1);
        EXPECT_EQ(tabsChanged.size(), 1);
        // Setting the index it already has tells nobody. With two tabs, 7 is clamped to 1, which
        // is the current index again.
        controller.setIndex(1);
        controller.setIndex(7);  // clamped to the last tab: no change
        EXPECT_EQ(tabsChanged.size(), 1);

        struct Case {
            Qt::LayoutDirection direction;
            bool leftHalf;
            int expected;
        };
        // The tabs are 400 px wide, so x = 100 and x = 300 fall in different halves. The index is
        // 1 at the start and goes to 0, 1, 1 and 0. The third click hits the tab already chosen
        // and sends no signal, so with the earlier setIndex(1) the pages hear 1, 0, 1, 0.
        const Case cases[] = {
            {Qt::LeftToRight, true, 0},
            {Qt::LeftToRight, false, 1},
            {Qt::RightToLeft, true, 1},
            {Qt::RightToLeft, false, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (c.direction == Qt::RightToLeft ? "rtl " : "ltr ") << (c.leftHalf ? "left" : "right"));
            tabs.setLayoutDirection(c.direction);
            test::mouseClick(&tabs, QPointF(c.leftHalf ? 100 : 300, tabs.height() / 2.0));
            EXPECT_EQ(controller.index(), c.expected);
            EXPECT_EQ(tabs.current(), c.expected);
        }
    }
    // The pages heard every change once, and the controller outlives the tabs.
    EXPECT_EQ(pagesSaw, (QList<int>{1, 0, 1, 0}));
    // The QPointer would have turned null if the tabs had deleted the controller they were lent.
    EXPECT_TRUE(alive);
}

// From the keyboard the arrows move between the tabs (mirrored right to left), and the chosen
// tab wears the focus ring while the tabs hold keyboard focus.
TEST_F(PageBodiesTest, StatusTabsMoveWithArrowKeysAndShowTheFocusRing) {
    auto* tabs = new TodoStatusTabs(false, window.get());
    tabs->setGeometry(0, 0, 400, TodoStatusTabs::fullHeight());
    tabs->show();
    window->activateWindow();
    tabs->setFocus(Qt::TabFocusReason);
    clock->settle();
    // Skips before the highlight mode is touched, so there is nothing to put back on this way out.
    if (!tabs->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);

    struct Case {
        Qt::LayoutDirection direction;
        Qt::Key key;
        int expected;
    };
    // The cases build on each other: each starts on the tab the one before it chose, so the order
    // matters and every press has to move.
    const Case cases[] = {
        {Qt::LeftToRight, Qt::Key_Right, 1},
        {Qt::LeftToRight, Qt::Key_Left, 0},
        {Qt::RightToLeft, Qt::Key_Left, 1},
        {Qt::RightToLeft, Qt::Key_Right, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.direction == Qt::RightToLeft ? "rtl " : "ltr ") << c.key);
        tabs->setLayoutDirection(c.direction);
        test::keyPress(tabs, c.key);
        EXPECT_EQ(tabs->current(), c.expected);
    }

    // The ring's accent line lies on the chosen tab's outer edge.
    const auto edge = [&] {
        // Gives the ring time to finish fading in or out before the picture is taken.
        clock->advance(200);
        const QImage img = tabs->grab().toImage();
        const QRectF sel = tabs->tabRect(tabs->current());
        return img.pixelColor(int(sel.left()) + 1, int(sel.center().y()));
    };
    const QColor accent = Palette::primary();
    // The three channel differences together must stay below 30, which leaves room for smoothed
    // edges.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
    };
    EXPECT_TRUE(near(edge(), accent)) << edge().name().toStdString();
    // The mode stays on keyboard, so if the ring goes, it goes because of the lost focus alone.
    tabs->clearFocus();
    EXPECT_FALSE(near(edge(), accent)) << edge().name().toStdString();
    // The highlight is one shared instance, so its mode would carry over into later tests. The
    // checks above are EXPECTs, which go on after a failure, so this line is still reached.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
}

}  // namespace
}  // namespace qw
