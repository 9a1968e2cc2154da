/*
 * Exercises two widgets on the fixture's window: a light that runs round an outline, and a notice
 * card laid over content until it is acknowledged. The border tests read the loop period after
 * size changes and after the reduced-motion source is switched, stepping the clock so that pending
 * sizes are applied. The banner tests look at opacity, mouse and keyboard access, the card's
 * painted edge, and the order of hiding and running the owner's action. That action is a coroutine
 * on real time, so its test waits with waitUntil rather than the test clock.
 */
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "support/shown_opacity.h"
#include "support/wait_until.h"
#include "ui/notice_banner.h"
#include "ui/running_border.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

class RunningBorderTest : public UiFixture {};

// The expected period matches about 170 px of outline a second: 2 * (200 + 100) = 600 px gives
// 3529 ms. The corner radius does not enter into that figure.
TEST_F(RunningBorderTest, LoopFollowsSizeByWholePixels) {
    auto* b = new RunningBorder({QColor("#2563EB")}, CornerRadii::all(12), true, window.get());
    b->resize(200, 100);
    b->show();
    clock->advance(16);
    EXPECT_TRUE(b->running());
    EXPECT_EQ(b->loopPeriod(), 3529);

    // Half a pixel keeps the loop; a whole pixel changes it after the frame.
    b->updateSize(QSizeF(200.5, 100));
    clock->advance(16);
    EXPECT_EQ(b->loopPeriod(), 3529);
    b->updateSize(QSizeF(201.5, 100));
    EXPECT_EQ(b->loopPeriod(), 3529);
    clock->advance(16);
    EXPECT_EQ(b->loopPeriod(), runningBorderDuration(201.5, 100, true));
}

// Width plus two heights, 200 + 100 + 100 = 400 px, at the same pace as the closed outline gives
// 2353 ms.
TEST_F(RunningBorderTest, OpenOutlineUsesThreeSides) {
    auto* b = new RunningBorder({QColor("#2563EB")}, CornerRadii::all(12), false, window.get());
    b->resize(200, 100);
    b->show();
    clock->advance(16);
    EXPECT_EQ(b->loopPeriod(), 2353);
}

TEST_F(RunningBorderTest, ReducedMotionStopsTheLight) {
    Motion::setReducedSource([] { return true; });
    auto* b = new RunningBorder({QColor("#2563EB")}, CornerRadii::all(12), true, window.get());
    b->resize(200, 100);
    b->show();
    clock->advance(100);
    EXPECT_FALSE(b->running());
    const int before = b->loopPeriod();
    b->updateSize(QSizeF(400, 100));
    clock->advance(16);
    EXPECT_EQ(b->loopPeriod(), before);
}

TEST_F(RunningBorderTest, SwitchingAnimationsOffHoldsTheLightAndOnRunsItAgain) {
    auto* b = new RunningBorder({QColor("#2563EB")}, CornerRadii::all(12), true, window.get());
    b->resize(200, 100);
    b->show();
    clock->advance(16);
    // 1000 of 3529 ms is about 0.28 of a loop, which clears the 0.2 asked for below and gives a
    // position worth holding.
    clock->advance(1000);
    ASSERT_TRUE(b->running());
    const double held = b->progress();
    ASSERT_GT(held, 0.2);

    Motion::setReducedSource([] { return true; });
    // No clock step comes between the switch and this check: the border must react to the change
    // itself, not at the next frame.
    EXPECT_FALSE(b->running());
    b->updateSize(QSizeF(200, 100));
    b->updateSize(QSizeF(400, 100));  // painted while still: not applied yet
    clock->advance(500);
    EXPECT_DOUBLE_EQ(b->progress(), held);
    EXPECT_EQ(b->loopPeriod(), 3529);

    Motion::setReducedSource([] { return false; });
    EXPECT_TRUE(b->running());
    // The size that came in while the light was still is applied on restart, again without a frame
    // in between.
    EXPECT_EQ(b->loopPeriod(), runningBorderDuration(400, 100, true));
    clock->advance(100);
    EXPECT_NE(b->progress(), held);
}

TEST_F(RunningBorderTest, AFixedPeriodHoldsAtEverySizeAndThroughTheAnimationSwitch) {
    auto* b = new RunningBorder({QColor("#2563EB")}, CornerRadii::all(12), true, window.get());
    b->setFixedDuration(3000);
    for (const QSize size : {QSize(640, 52), QSize(640, 400), QSize(100, 40)}) {
        SCOPED_TRACE(size.height());
        b->resize(size);
        b->show();
        b->updateSize(QSizeF(size));
        clock->advance(16);
        EXPECT_TRUE(b->running());
        EXPECT_EQ(b->loopPeriod(), 3000);
    }
    Motion::setReducedSource([] { return true; });
    // A size given while the light is still is taken up on restart, so this tries to displace the
    // fixed period at that moment.
    b->updateSize(QSizeF(900, 300));
    Motion::setReducedSource([] { return false; });
    clock->advance(16);
    EXPECT_EQ(b->loopPeriod(), 3000);
}

class NoticeBannerTest : public UiFixture {
public:
    // The content is a QPushButton, which lets a test cast content() back and listen for clicks.
    // An empty action is allowed.
    NoticeBanner* make(bool acknowledged, std::function<QCoro::Task<void>()> action) {
        auto* content = new QPushButton("list");
        auto* banner = new NoticeBanner(content, "vehicles.db_notice_title", "vehicles.db_notice_body",
                                        "common.understood", acknowledged, std::move(action), "info", window.get());
        banner->resize(600, 400);
        banner->show();
        return banner;
    }
};

TEST_F(NoticeBannerTest, AcknowledgedShowsOnlyTheContent) {
    NoticeBanner* b = make(true, {});
    EXPECT_FALSE(b->card()->isVisible());
    EXPECT_DOUBLE_EQ(test::shownOpacity(b->content()), 1.0);
    EXPECT_FALSE(b->content()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(NoticeBannerTest, PendingNoticeDimsContentAndBlocksInput) {
    int clicks = 0;
    NoticeBanner* b = make(false, {});
    QObject::connect(static_cast<QPushButton*>(b->content()), &QPushButton::clicked, [&] { ++clicks; });
    EXPECT_TRUE(b->card()->isVisible());
    EXPECT_DOUBLE_EQ(test::shownOpacity(b->content()), 0.35);
    EXPECT_TRUE(b->content()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The card covers the content: what is under the pointer is the notice, not the list.
    const QPoint centre = b->rect().center();
    QWidget* hit = b->childAt(centre);
    EXPECT_NE(hit, b->content());
}

// The card's frame is the full amber of the warning, not a tint of it, in both themes.
TEST_F(NoticeBannerTest, TheCardIsFramedInAmber) {
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(int(mode));
        ThemeService::instance().setMode(mode);
        NoticeBanner* b = make(false, {});
        const QImage shot = b->card()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QColor amber("#F59E0B");
        // Middle of the top and of the left edge, away from the corners. Taking the points from
        // the image size keeps them on the outermost pixels at any device pixel ratio.
        for (const QPoint at : {QPoint(shot.width() / 2, 0), QPoint(0, shot.height() / 2)}) {
            const QColor edge = shot.pixelColor(at);
            EXPECT_NEAR(edge.red(), amber.red(), 3) << at.x() << "," << at.y();
            EXPECT_NEAR(edge.green(), amber.green(), 3) << at.x() << "," << at.y();
            EXPECT_NEAR(edge.blue(), amber.blue(), 3) << at.x() << "," << at.y();
        }
        delete b;
    }
}

TEST_F(NoticeBannerTest, AcknowledgeHidesAtOnceBeforeTheActionCompletes) {
    struct State {
        bool started = false;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    NoticeBanner* b = make(false, [state]() -> QCoro::Task<void> {
        // A lambda's captures live in the lambda object and not in the coroutine frame, so the
        // copy has to be made before the first co_await.
        auto s = state;  // the frame keeps its own copy
        s->started = true;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        s->done = true;
    });
    test::mouseClick(b->acknowledgeButton());
    // The click runs the coroutine up to its first co_await, so started is set and done is not.
    EXPECT_TRUE(state->started);
    EXPECT_FALSE(state->done);
    EXPECT_TRUE(b->acknowledged());
    EXPECT_FALSE(b->card()->isVisible());
    EXPECT_DOUBLE_EQ(test::shownOpacity(b->content()), 1.0);
    // Let the owner's action finish before the banner goes away.
    EXPECT_TRUE(test::waitUntil([&] { return state->done; }, 2000));
}

TEST_F(NoticeBannerTest, TheKeyboardReachesTheCoveredContentOnlyOnceAcknowledged) {
    auto* content = new QWidget();
    auto* edit = new QLineEdit(content);
    (new QVBoxLayout(content))->addWidget(edit);
    auto* banner = new NoticeBanner(content, "invoices.fiscal_notice_title", "invoices.fiscal_notice_body",
                                    "invoices.fiscal_notice_ack", false, {}, "info", window.get());
    banner->resize(600, 400);
    banner->show();
    window->activateWindow();
    // focusWidget() is null while no window of the application is active, and the key clicks below
    // need a widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    banner->acknowledgeButton()->setFocus();
    // Tab through the whole window, typing at each stop: the field is never reached.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), edit);
        QTest::keyClicks(QApplication::focusWidget(), "x");
    }
    QTest::keyClicks(edit, "y");  // keys sent to the field itself
    EXPECT_EQ(edit->text(), "");
    // Neither Tab nor a typed x may count as acknowledging.
    ASSERT_FALSE(banner->acknowledged());

    test::mouseClick(banner->acknowledgeButton());
    // Stops as soon as the field has focus, since one more Tab would leave it again.
    for (int i = 0; i < 8 && QApplication::focusWidget() != edit; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), "abc");
}

}  // namespace
}  // namespace qw
