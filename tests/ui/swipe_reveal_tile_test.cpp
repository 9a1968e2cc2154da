// The swipe tile behind list rows: thresholds, fling, full swipe, busy actions and motion.
#include <QLabel>
#include <stdexcept>

#include "support/signal_wait.h"
#include "ui/display/surface_card.h"
#include "ui/haptics.h"
#include "ui/lists/swipe_reveal_tile.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// Holds how a task ended. An empty error with done set means success.
struct Caught {
    bool done = false;
    std::exception_ptr error;
};

// Both arguments are taken by value so that they live in the coroutine's frame while it is
// suspended; the shared pointer keeps the record alive on both sides. The flag is set last, so
// once it is true the error is final.
QCoro::Task<void> capture(QCoro::Task<void> task, std::shared_ptr<Caught> out) {
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

class SwipeTileTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Haptics::setSink([this](Haptics::Kind k) { haptics.push_back(k); });
    }
    void TearDown() override {
        // The sink captures this fixture and is static, so it is cleared before the base tears
        // down; a later haptic would otherwise write into a destroyed object.
        Haptics::setSink({});
        UiFixture::TearDown();
    }

    // The counter may be null. Otherwise it is held by pointer and has to outlive the tile that
    // runs the action.
    SwipeAction action(QString label, int* runs = nullptr) {
        return SwipeAction{"delete", std::move(label), Palette::danger(), [runs]() -> QCoro::Task<void> {
                               if (runs) ++*runs;
                               co_return;
                           }};
    }
    // Gives a 400 x 72 tile with a plain label unless the test brings its own child. Errors from
    // tapped actions end up in reported.
    SwipeRevealTile* make(QList<SwipeAction> actions, bool fullSwipe = false, QWidget* child = nullptr) {
        SwipeRevealTile::Options o;
        o.child = child ? child : new QLabel("Invoice 2024-0042");
        o.actions = std::move(actions);
        o.fullSwipe = fullSwipe;
        o.onActionError = [this](std::exception_ptr e) { reported = e; };
        auto* tile = new SwipeRevealTile(o, window.get());
        tile->setGeometry(0, 0, 400, 72);
        tile->show();
        clock->settle();
        return tile;
    }
    // A slow drag in small steps.
    static void dragBy(SwipeRevealTile* tile, double distance, double step = 2) {
        // A positive distance uncovers the actions. The last step is cut to what is left, so the
        // steps add up exactly: 5 px arrive as 2, 2 and 1.
        const double sign = distance < 0 ? -1 : 1;
        for (double done = 0; done < std::abs(distance); done += step)
            tile->onDragUpdate(sign * std::min(step, std::abs(distance) - done));
    }

    std::vector<Haptics::Kind> haptics;
    std::exception_ptr reported;
};

TEST_F(SwipeTileTest, ReleaseOpensPastFortyFivePercentOrOnAFastFlingAndSettlesWithASpring) {
    // A fling needs more than 400 px/s, so from 20 px 401 opens and 400 does not. A fast fling
    // back does not close a row dragged past the threshold: 100 px at -800 px/s still opens.
    struct Case {
        double drag;
        double velocity;
        double settled;
    };
    // Two actions: W = 152, so the threshold is 68.4.
    for (const Case& c : {Case{70, 0, 152}, Case{60, 0, 0}, Case{20, 401, 152}, Case{20, 400, 0}, Case{100, -800, 152},
                          Case{150, 0, 152}}) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag << " at " << c.velocity << " px/s");
        SwipeRevealTile* tile = make({action("Delete"), action("Share")});
        ASSERT_DOUBLE_EQ(tile->panelWidth(), 152);
        dragBy(tile, c.drag);
        EXPECT_DOUBLE_EQ(tile->offset(), c.drag);
        tile->onDragEnd(c.velocity);
        clock->advance(16);
        // A spring moves over frames; it does not jump.
        EXPECT_NE(tile->offset(), c.settled);
        clock->advance(1500);
        EXPECT_FALSE(tile->settling());
        EXPECT_DOUBLE_EQ(tile->offset(), c.settled);
        // Removed so that the next case starts with a fresh closed tile in the same place.
        delete tile;
    }
}

TEST_F(SwipeTileTest, DraggingTheOtherWayGoesAtATenthAndStopsAt24) {
    SwipeRevealTile* tile = make({action("Delete")});
    tile->onDragUpdate(-10);
    EXPECT_DOUBLE_EQ(tile->offset(), -1);
    // A tenth of -1000 on top of the -1 would be -101, so it is the limit that decides here.
    dragBy(tile, -1000);
    EXPECT_DOUBLE_EQ(tile->offset(), -24);
    EXPECT_EQ(tile->child()->geometry().left(), 24);  // moved towards the reading end
}

TEST_F(SwipeTileTest, FullSwipeArmsBeyondThePanelPlusSixtyAndRunsOnRelease) {
    int runs = 0;
    SwipeRevealTile* tile = make({action("Done", &runs)}, true);
    ASSERT_DOUBLE_EQ(tile->panelWidth(), 76);
    double before = 0;
    while (!tile->armed() && tile->offset() < 400) {
        // Keeps the last offset at which the tile was not yet armed. Together with the offset
        // after the loop it brackets the line at 76 + 60 = 136 without relying on the step landing
        // on it.
        before = tile->offset();
        tile->onDragUpdate(2);
    }
    ASSERT_TRUE(tile->armed());
    EXPECT_LE(before, 136);
    EXPECT_GT(tile->offset(), 136);
    // The heavy haptic comes once on arming, not with every further step.
    EXPECT_EQ(std::count(haptics.begin(), haptics.end(), Haptics::Kind::heavy), 1);
    clock->advance(200);
    EXPECT_EQ(tile->button(0)->background().alpha(), 255);
    EXPECT_DOUBLE_EQ(tile->button(0)->iconScale(), 1.2);

    // Back under the line disarms; out again arms again.
    dragBy(tile, -20);
    EXPECT_FALSE(tile->armed());
    clock->advance(200);
    EXPECT_LT(tile->button(0)->background().alpha(), 255);
    while (!tile->armed()) tile->onDragUpdate(2);

    // Released without speed, so the armed state and not a fling runs the action. The tile was
    // armed twice but let go once, hence one run.
    tile->onDragEnd(0);
    clock->settle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(tile->armed());
    clock->advance(1500);
    EXPECT_DOUBLE_EQ(tile->offset(), 0);
}

TEST_F(SwipeTileTest, WithoutFullSwipeAFarDragNeverArmsAndOpensToThePanel) {
    int runs = 0;
    SwipeRevealTile* tile = make({action("Done", &runs)}, false);
    // Of 400 px dragged the row follows less than 200, yet that is beyond 136, the line at which
    // full swipe would have armed.
    dragBy(tile, 400);
    EXPECT_FALSE(tile->armed());
    EXPECT_GT(tile->offset(), 136);
    // Past the panel the row gets stiffer.
    EXPECT_LT(tile->offset(), 200);
    clock->advance(200);
    EXPECT_LT(tile->button(0)->background().alpha(), 255);
    tile->onDragEnd(0);
    clock->advance(1500);
    EXPECT_EQ(runs, 0);
    EXPECT_DOUBLE_EQ(tile->offset(), 76);
}

TEST_F(SwipeTileTest, AFailingActionClearsBusyAndItsErrorReachesTheCaller) {
    QObject gate;  // the action waits until the test renames it
    int runs = 0;
    SwipeAction failing{"delete", "Delete", Palette::danger(), [&]() -> QCoro::Task<void> {
                            ++runs;
                            // Suspends the action here, so the busy state can be examined for as
                            // long as the test needs.
                            co_await test::nextEmission(&gate, &QObject::objectNameChanged);
                            throw std::runtime_error("not allowed offline");
                        }};
    SwipeRevealTile* tile = make({failing, action("Share")});
    dragBy(tile, 152);
    tile->onDragEnd(0);
    clock->advance(1500);

    auto caught = std::make_shared<Caught>();
    auto running = capture(tile->runSwipeTileAction(0), caught);
    // The action has already started within the call; no event loop turn or clock advance is
    // needed first.
    EXPECT_TRUE(tile->busy());
    // While it runs, drags and a second run are ignored.
    tile->onDragUpdate(50);
    auto second = capture(tile->runSwipeTileAction(1), std::make_shared<Caught>());
    EXPECT_EQ(runs, 1);
    clock->advance(1500);
    // The row closes while the action is still waiting, and the 50 px drag has left no trace.
    EXPECT_DOUBLE_EQ(tile->offset(), 0);

    // Renaming emits the awaited signal, which resumes the action and lets it throw.
    gate.setObjectName("go");
    clock->settle();
    ASSERT_TRUE(caught->done);
    EXPECT_FALSE(tile->busy());
    // Whoever awaits runSwipeTileAction gets the exception itself, unlike a tap, whose error goes
    // to onActionError.
    ASSERT_TRUE(caught->error);
    try {
        std::rethrow_exception(caught->error);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not allowed offline");
    }
}

TEST_F(SwipeTileTest, ATappedActionThatFailsReportsThroughTheTile) {
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // stored in the returned task instead of leaving the call at once.
    SwipeAction failing{"delete", "Delete", Palette::danger(), []() -> QCoro::Task<void> {
                            throw std::runtime_error("gone");
                            co_return;
                        }};
    SwipeRevealTile* tile = make({failing});
    dragBy(tile, 76);
    tile->onDragEnd(0);
    clock->advance(1500);
    ASSERT_TRUE(tile->button(0)->isVisible());
    test::mouseClick(tile->button(0));
    clock->settle();
    // A click has nobody awaiting the task, so the error has to come through the callback that
    // make installs.
    ASSERT_TRUE(reported);
    EXPECT_FALSE(tile->busy());
    clock->advance(1500);
    EXPECT_DOUBLE_EQ(tile->offset(), 0);
}

TEST_F(SwipeTileTest, ReducedMotionJumpsToOpenOrClosed) {
    Motion::setReducedSource([] { return true; });
    SwipeRevealTile* tile = make({action("Delete"), action("Share")});
    dragBy(tile, 70);
    tile->onDragEnd(0);
    // The clock has not moved since the release, so the row must have jumped.
    EXPECT_DOUBLE_EQ(tile->offset(), 152);
    EXPECT_FALSE(tile->settling());
    // 152 - 100 = 52 is below the 68.4 threshold, so the release closes the row.
    dragBy(tile, -100);
    tile->onDragEnd(0);
    EXPECT_DOUBLE_EQ(tile->offset(), 0);
}

TEST_F(SwipeTileTest, CardsInsideTheRowFollowTheProgress) {
    auto* card = new SurfaceCard(new QLabel("Client"), SurfaceCard::Options{});
    SwipeRevealTile* tile = make({action("Delete")}, false, card);
    tile->onDragUpdate(10);
    // easeOutCubic(10 / 20)
    EXPECT_DOUBLE_EQ(tile->progress(), 0.875);
    EXPECT_DOUBLE_EQ(card->swipeProgress(), 0.875);
    tile->onDragUpdate(30);
    // 40 px is past the 20 px at which progress is full, so it stays at 1.
    EXPECT_DOUBLE_EQ(card->swipeProgress(), 1.0);
    tile->onDragUpdate(-200);
    // Dragging beyond the closed position gives 0 and no negative progress.
    EXPECT_DOUBLE_EQ(card->swipeProgress(), 0.0);
}

TEST_F(SwipeTileTest, PointerDragOverTheRowOpensWithoutTappingItButAClickStillTaps) {
    int taps = 0;
    auto* row = new TappableSurface(new QLabel("Task: cut two keys"), [&] { ++taps; });
    SwipeRevealTile* tile = make({action("Delete")}, false, row);
    QWidget* target = row;
    // Screen positions come from the tile: the row itself moves under the pointer.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons, quint64 ms) {
        // The timestamp supplies the time for the release speed, so the speed does not depend on
        // how fast the test runs.
        QMouseEvent e(type, at, tile->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        e.setTimestamp(ms);
        QCoreApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(300, 30), Qt::LeftButton, 1000);
    // Six moves of 10 px, 40 ms apart, give 60 px in 240 ms. Moving left uncovers the actions, so
    // the offset grows as x falls.
    for (int i = 1; i <= 6; ++i) send(QEvent::MouseMove, QPointF(300 - 10 * i, 30), Qt::LeftButton, 1000 + 40 * i);
    send(QEvent::MouseButtonRelease, QPointF(240, 30), Qt::NoButton, 1240);
    EXPECT_EQ(taps, 0);
    // 60 px at 250 px/s: slower than a fling, but past 45 % of 76, so it opens.
    EXPECT_DOUBLE_EQ(tile->offset(), 60);
    clock->advance(1500);
    EXPECT_DOUBLE_EQ(tile->offset(), 76);

    // A press and release without a drag between them reaches the row's own handler, even with the
    // row standing open.
    test::mouseClick(row, QPointF(100, 30));
    EXPECT_EQ(taps, 1);
}

// With no actions there is no panel to open, so neither the 100 px drag nor the 2000 px/s fling
// moves the child.
TEST_F(SwipeTileTest, ATileWithoutActionsIsJustItsChild) {
    SwipeRevealTile* tile = make({});
    tile->onDragUpdate(100);
    tile->onDragEnd(2000);
    clock->advance(500);
    EXPECT_DOUBLE_EQ(tile->offset(), 0);
    EXPECT_EQ(tile->child()->geometry(), tile->rect());
}

}  // namespace
}  // namespace qw
