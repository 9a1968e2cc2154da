/*
 * Checks the hint bubble a badge shows on a tap or a hover: how long it stays, which events bring
 * it up, where it sits and that it dies with its badge. Each test places a badge on the fixture's
 * window, acts on the badge's inner widget and reads shownHint(), which is null while there is no
 * hint. Time moves through clock->advance(), and the ticker has to be running before that.
 */
#include <QEvent>
#include <QHelpEvent>
#include <QVariantAnimation>

#include "ui/display/record_number.h"
#include "ui/hint_bubble.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// A badge placed on the test window; a running loop keeps the driven clock's frames one step
// long (an animation started on an idle clock would otherwise jump to its end).
class RecordHintTest : public test::UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        ticker.setDuration(1000);
        ticker.setStartValue(0.0);
        ticker.setEndValue(1.0);
        // Loops without end: the first test advances 7.1 s in total, and a single 1 s run would
        // leave the clock idle long before that.
        ticker.setLoopCount(-1);
        ticker.start();
    }
    JobNumberPill* badgeAt(QPoint at) {
        auto* badge = new JobNumberPill(1234, window.get());
        badge->adjustSize();
        badge->move(at);
        badge->show();
        clock->settle();
        return badge;
    }
    // The first child widget found in the badge; mouse and tooltip events go to it, not to the
    // badge itself.
    static QWidget* box(RecordHintTooltip* badge) { return badge->findChild<QWidget*>(); }
    QRect hintRect(RecordHintTooltip* badge) const {
        HintBubble* hint = badge->shownHint();
        // A missing hint becomes an empty rectangle, so a test fails on isEmpty() instead of
        // following a null pointer.
        return hint ? hint->geometry() : QRect();
    }
    QVariantAnimation ticker;
};

TEST_F(RecordHintTest, TapShowsTheHintForFourSecondsAndATapAgainRestartsThem) {
    RecordHintTooltip* badge = badgeAt(QPoint(100, 100));
    EXPECT_EQ(badge->shownHint(), nullptr);
    test::mouseClick(box(badge));
    ASSERT_NE(badge->shownHint(), nullptr);
    EXPECT_EQ(badge->shownHint()->text(), QStringLiteral("Job number"));
    EXPECT_TRUE(badge->shownHint()->isVisible());

    clock->advance(3000);
    ASSERT_NE(badge->shownHint(), nullptr);
    test::mouseClick(box(badge));
    clock->advance(3000);  // 6 s after the first tap, 3 s after the second
    EXPECT_NE(badge->shownHint(), nullptr);
    // Now 4.1 s after the second tap, just past its four seconds.
    clock->advance(1100);
    EXPECT_EQ(badge->shownHint(), nullptr);

    // Shown once more after it went away.
    test::mouseClick(box(badge));
    EXPECT_NE(badge->shownHint(), nullptr);
}

TEST_F(RecordHintTest, OnlyALeftTapThatEndsOnTheBadgeShowsIt) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        QPoint releaseOffset;  // from the box's centre
        bool shows;
    };
    const Case cases[] = {
        {"left tap", Qt::LeftButton, QPoint(0, 0), true},
        {"right tap", Qt::RightButton, QPoint(0, 0), false},
        {"dragged off before release", Qt::LeftButton, QPoint(0, 200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordHintTooltip* badge = badgeAt(QPoint(100, 100));
        QWidget* target = box(badge);
        const QPointF centre = QRectF(target->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, target->mapToGlobal(centre), c.button, c.button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        // The release goes to the same widget even when it ends 200 px below the centre, as with
        // Qt's mouse grab, so the widget has to check the release position itself.
        const QPointF end = centre + c.releaseOffset;
        QMouseEvent release(QEvent::MouseButtonRelease, end, target->mapToGlobal(end), c.button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        EXPECT_EQ(badge->shownHint() != nullptr, c.shows);
        delete badge;
    }
}

TEST_F(RecordHintTest, HoverHintLeavesWithThePointerATappedOneStays) {
    struct Case {
        const char* what;
        bool tap, hover;
        bool shownAfterLeave;
    };
    const Case cases[] = {
        {"hover only", false, true, false},
        {"tap only", true, false, true},
        {"hover then tap", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordHintTooltip* badge = badgeAt(QPoint(100, 100));
        QWidget* target = box(badge);
        if (c.hover) {
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
            // Taken: the platform's own tooltip must not show on top of ours.
            EXPECT_TRUE(QCoreApplication::sendEvent(target, &help));
            EXPECT_NE(badge->shownHint(), nullptr);
        }
        if (c.tap) test::mouseClick(target);
        // No clock step follows, so a hover hint has to go during the Leave event itself.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(target, &leave);
        EXPECT_EQ(badge->shownHint() != nullptr, c.shownAfterLeave);
        delete badge;
    }
}

TEST_F(RecordHintTest, HintSitsUnderTheBadgeOrAboveItAndStaysInTheWindow) {
    struct Case {
        const char* what;
        QPoint at;  // the badge's place in the 800 x 1000 window
        bool below;
    };
    // At y = 975 the badge has 25 px down to the bottom edge, so the hint must flip above it; near
    // a side edge it is shifted instead.
    const Case cases[] = {
        {"room below", QPoint(300, 100), true},
        {"bottom edge", QPoint(300, 975), false},
        {"right edge", QPoint(780, 100), true},
        {"left edge", QPoint(0, 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordHintTooltip* badge = badgeAt(c.at);
        test::mouseClick(box(badge));
        const QRect hint = hintRect(badge);
        const QRect b = badge->geometry();
        ASSERT_FALSE(hint.isEmpty());
        EXPECT_TRUE(window->rect().contains(hint)) << hint.x() << "," << hint.y();
        EXPECT_FALSE(hint.intersects(b));
        if (c.below) {
            // QRect::bottom() is the last row inside (top + height - 1), so the strict comparison
            // means that no row is shared.
            EXPECT_GT(hint.top(), b.bottom());
        } else {
            EXPECT_LT(hint.bottom(), b.top());
        }
        // Centred on the badge unless an edge pushes it aside.
        if (hint.left() > 0 && hint.right() < window->width() - 1) {
            // QRect::center() rounds to whole pixels, hence the 1 px of slack.
            EXPECT_LE(std::abs(hint.center().x() - b.center().x()), 1);
        }
        delete badge;
    }
}

TEST_F(RecordHintTest, HintGoesWithTheBadge) {
    RecordHintTooltip* badge = badgeAt(QPoint(100, 100));
    test::mouseClick(box(badge));
    // QPointer turns null when the bubble is destroyed. After hide() the bubble must still exist,
    // unseen; after the delete it must be gone without a turn of the event loop.
    QPointer<HintBubble> hint = badge->shownHint();
    ASSERT_TRUE(hint);
    badge->hide();
    EXPECT_FALSE(hint->isVisible());
    delete badge;
    EXPECT_FALSE(hint);
}

}  // namespace
}  // namespace qw
