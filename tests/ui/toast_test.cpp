/*
 * Drives toast cards with a hand-moved animation clock, so entrance, countdown, exit and removal
 * can be checked at chosen milliseconds without real waiting. A test either calls showToast() or
 * one of its siblings and reads the card back through currentToastEntry(), or builds a ToastCard
 * itself and inserts it into the host to supply its own callbacks. Animation time moves only in
 * clock->advance(), and pending deleteLater() calls run in clock->flushDeletes(), so the order of
 * those calls is part of the checks. Mouse events go straight to the card, at points taken from
 * its own rectangles.
 */
#include <QMouseEvent>
#include <QPointer>

#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// Adds mouse gestures to the fixture. The event times in drag() are separate from the animation
// clock: a drag of 1000 ms leaves that clock where it was, so the countdown gains nothing from it.
class ToastTest : public UiFixture {
protected:
    // Press, two moves and a release on the card with explicit event times.
    void drag(ToastCard* card, QPointF from, QPointF to, ulong durationMs) {
        // Event times count from here: with durationMs 100 the press is stamped 1000, the first
        // move 1050, the last move and the release 1100.
        const ulong t0 = 1000;
        auto send = [&](QEvent::Type type, QPointF pos, ulong ts, Qt::MouseButtons buttons) {
            QMouseEvent e(type, pos, card->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            // A hand-built event has timestamp 0 until one is set, and with equal stamps a drag
            // would have no duration to take a speed from.
            e.setTimestamp(ts);
            QCoreApplication::sendEvent(card, &e);
        };
        send(QEvent::MouseButtonPress, from, t0, Qt::LeftButton);
        send(QEvent::MouseMove, from + (to - from) * 0.5, t0 + durationMs / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, t0 + durationMs, Qt::LeftButton);
        // Same place and time as the last move, so the release adds neither distance nor time. Its
        // buttons are empty because they tell the state after the event.
        send(QEvent::MouseButtonRelease, to, t0 + durationMs, Qt::NoButton);
    }
    void click(ToastCard* card, QPointF at) { test::mouseClick(card, at); }
};

TEST_F(ToastTest, SecondToastReplacesFirstAtOnceWithoutExit) {
    showToast(window.get(), "first", ToastType::info);
    // QPointer turns null when the card is deleted, which lets the test watch the deletion; a
    // plain pointer would dangle.
    QPointer<ToastCard> first = currentToastEntry();
    ASSERT_TRUE(first);
    clock->advance(100);
    showToast(window.get(), "second", ToastType::success);
    ASSERT_TRUE(currentToastEntry());
    EXPECT_EQ(currentToastEntry()->message(), "second");
    // The first is gone at once: hidden now, deleted with the next event round, never leaving.
    EXPECT_TRUE(!first || first->isHidden());
    // One frame runs queued work, then the deferred deletion is flushed by hand, as
    // processEvents() alone leaves it pending.
    clock->advance(16);
    clock->flushDeletes();
    EXPECT_FALSE(first);
    const auto cards = host->entriesOf<ToastCard>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first()->message(), "second");
    // The replaced card's exit never runs the new card's removal.
    clock->advance(500);
    // 500 ms outlasts the 400 ms exit but not the second card's 3000 ms, so a removal left over
    // from the first card would have shown by now.
    EXPECT_EQ(currentToastEntry(), cards.first());
}

struct DurationCase {
    const char* name;
    std::function<void(QWidget*)> show;
    int expectedMs;
    ToastType kind;
};

TEST_F(ToastTest, DurationsByKind) {
    const std::vector<DurationCase> cases = {
        {"error", [](QWidget* w) { showErrorToast(w, "e"); }, 4000, ToastType::error},
        {"success", [](QWidget* w) { showSuccessToast(w, "s"); }, 3000, ToastType::success},
        {"warning", [](QWidget* w) { showWarningToast(w, "w"); }, 3000, ToastType::warning},
        {"plain", [](QWidget* w) { showToast(w, "i", ToastType::info); }, 3000, ToastType::info},
        {"info", [](QWidget* w) { showInfoToast(w, "i"); }, 3000, ToastType::info},
    };
    // The cases share one window and no time passes between them, so each toast replaces the one
    // before and currentToastEntry() is the card of this case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(window.get());
        ASSERT_TRUE(currentToastEntry());
        EXPECT_EQ(currentToastEntry()->durationMs(), c.expectedMs);
        EXPECT_EQ(currentToastEntry()->kind(), c.kind);
    }
}

TEST_F(ToastTest, AutoDismissAfterDurationThenExitOf400ms) {
    showToast(window.get(), "saved", ToastType::success);
    QPointer<ToastCard> card = currentToastEntry();
    ASSERT_TRUE(card);
    // Total times against 3000 ms shown plus 400 ms of exit: 2900 is still up, 3050 is leaving,
    // 3350 is still in its exit and 3500 is past it.
    clock->advance(2900);
    EXPECT_NE(card->phase(), ToastCard::Phase::leaving);
    EXPECT_LT(card->countdownValue(), 1.0);
    clock->advance(150);
    // Time is up: the ring has closed and the card is leaving.
    EXPECT_EQ(card->phase(), ToastCard::Phase::leaving);
    EXPECT_NEAR(card->countdownValue(), 1.0, 0.02);
    EXPECT_EQ(currentToastEntry(), card.data());
    clock->advance(300);
    EXPECT_EQ(currentToastEntry(), card.data());
    clock->advance(150);
    EXPECT_EQ(currentToastEntry(), nullptr);
    clock->flushDeletes();
    EXPECT_FALSE(card);
}

TEST_F(ToastTest, CloseButtonTwiceDismissesOnce) {
    int dismissed = 0;
    auto* card = new ToastCard("hello", ToastType::info, 3000, {}, {}, [&] { ++dismissed; });
    host->insert(card);
    clock->advance(500);
    ASSERT_EQ(card->phase(), ToastCard::Phase::shown);
    click(card, card->closeButtonRect().center());
    // 100 ms falls inside the 400 ms exit, so the second click lands on a card that is already
    // leaving.
    clock->advance(100);
    click(card, card->closeButtonRect().center());
    clock->advance(1000);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(card->phase(), ToastCard::Phase::gone);
}

TEST_F(ToastTest, RightToLeftRowStartsAtTheRightEdge) {
    window->setLayoutDirection(Qt::RightToLeft);
    int actions = 0;
    int dismissed = 0;
    auto* card = new ToastCard(
        QString::fromUtf8("تم الحفظ"), ToastType::success, 3000, QString::fromUtf8("تراجع"), [&] { ++actions; },
        [&] { ++dismissed; });
    host->insert(card);
    clock->advance(500);
    ASSERT_EQ(card->layoutDirection(), Qt::RightToLeft);
    const QRectF c = card->cardRect();
    // Icon at the start (right), then the message, the action, and the close button at the left.
    EXPECT_NEAR(card->iconBoxRect().right(), c.right() - 16, 0.5);
    EXPECT_NEAR(card->closeButtonRect().left(), c.left() + 16, 0.5);
    EXPECT_LT(card->messageRect().right(), card->iconBoxRect().left());
    EXPECT_LT(card->actionButtonRect().right(), card->messageRect().left() + 1);
    EXPECT_LE(card->closeButtonRect().right(), card->actionButtonRect().left());
    // Hit tests follow the mirrored places.
    click(card, card->actionButtonRect().center());
    EXPECT_EQ(actions, 1);
    clock->advance(1000);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(ToastTest, ActionRunsThenDismisses) {
    int actions = 0;
    int dismissed = 0;
    auto* card = new ToastCard(
        "Undo?", ToastType::warning, 3000, "UNDO", [&] { ++actions; }, [&] { ++dismissed; });
    host->insert(card);
    clock->advance(500);
    ASSERT_TRUE(card->hasActionButton());
    click(card, card->actionButtonRect().center());
    // The action has run by the time the click returns; the dismiss callback is checked only after
    // the 400 ms exit.
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(card->phase(), ToastCard::Phase::leaving);
    clock->advance(500);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(ToastTest, TapOnTheCardDismissesIt) {
    showToast(window.get(), "tap me", ToastType::info);
    ToastCard* card = currentToastEntry();
    clock->advance(500);
    click(card, card->messageRect().center());
    EXPECT_EQ(card->phase(), ToastCard::Phase::leaving);
    clock->advance(450);
    EXPECT_EQ(currentToastEntry(), nullptr);
}

TEST_F(ToastTest, WithoutActionLabelNoButton) {
    showToast(window.get(), "x", ToastType::info);
    EXPECT_FALSE(currentToastEntry()->hasActionButton());
    EXPECT_TRUE(currentToastEntry()->actionButtonRect().isNull());
}

TEST_F(ToastTest, SlowDragKeepsCardFastFlingDismisses) {
    showToast(window.get(), "drag me", ToastType::info);
    ToastCard* card = currentToastEntry();
    clock->advance(500);
    const QPointF c = card->messageRect().center();
    // 40 px over 1 s: 40 px/s.
    drag(card, c, c + QPointF(40, 0), 1000);
    // Moving 40 px also has to keep the press and release from counting as a tap, which would
    // dismiss the card. The second drag needs the card still shown.
    EXPECT_EQ(card->phase(), ToastCard::Phase::shown);
    // 60 px over 100 ms: 600 px/s.
    drag(card, c, c - QPointF(60, 0), 100);
    EXPECT_EQ(card->phase(), ToastCard::Phase::leaving);
}

TEST_F(ToastTest, CardWidthFollowsWindow) {
    struct Case {
        double window, width;
    };
    // The card is 32 px narrower than the window, at most 500 and never negative: 531 gives 499,
    // 532 reaches 500, and 20 would give -12 but yields 0.
    for (const Case& c : {Case{400, 368}, Case{531, 499}, Case{532, 500}, Case{1400, 500}, Case{20, 0}}) {
        SCOPED_TRACE(c.window);
        EXPECT_DOUBLE_EQ(toastCardWidth(c.window), c.width);
    }
    window->resize(1200, 800);
    showToast(window.get(), "centred", ToastType::info);
    clock->advance(500);
    ToastCard* card = currentToastEntry();
    // cardRect() is in the card widget's own coordinates; adding pos() makes it comparable with
    // the window, whose middle is 1200 / 2 = 600.
    const QRectF inWindow = card->cardRect().translated(card->pos());
    EXPECT_NEAR(inWindow.width(), 500, 0.5);
    EXPECT_NEAR(inWindow.center().x(), 600, 1.0);
    EXPECT_NEAR(inWindow.top(), 16, 1.0);
}

TEST_F(ToastTest, SafeAreaPushesCardDown) {
    host->setSafeInsets(QMargins(0, 30, 0, 0));
    showToast(window.get(), "inset", ToastType::info);
    clock->advance(500);
    ToastCard* card = currentToastEntry();
    // The inset of 30 adds to the usual top margin of 16.
    EXPECT_NEAR(card->cardRect().translated(card->pos()).top(), 46, 1.0);
}

TEST_F(ToastTest, LongMessageShowsThreeLinesWithEllipsis) {
    const QString longText =
        QString("This sentence is long enough to wrap over several lines of the card. ").repeated(5);
    showToast(window.get(), longText, ToastType::info);
    ToastCard* card = currentToastEntry();
    EXPECT_EQ(card->messageLineCount(), 3);
    // The first card is replaced here, so its pointer is not used again and the new card is
    // fetched.
    showToast(window.get(), "short", ToastType::info);
    EXPECT_EQ(currentToastEntry()->messageLineCount(), 1);
}

TEST_F(ToastTest, ReducedMotionFillsRingAtOnceButStillSlides) {
    // This source is static state; the fixture's SetUp() clears it before the next test.
    Motion::setReducedSource([] { return true; });
    showToast(window.get(), "calm", ToastType::info);
    ToastCard* card = currentToastEntry();
    clock->advance(16);
    EXPECT_DOUBLE_EQ(card->countdownValue(), 1.0);
    EXPECT_LT(card->entranceValue(), 1.0);
    clock->advance(450);
    EXPECT_DOUBLE_EQ(card->entranceValue(), 1.0);
}

TEST_F(ToastTest, EntranceStartsAboveAndFadesIn) {
    showToast(window.get(), "in", ToastType::info);
    ToastCard* card = currentToastEntry();
    clock->advance(16);
    EXPECT_LT(card->slideOffset(), 0);
    EXPECT_LT(card->opacity(), 0.2);
    clock->advance(450);
    EXPECT_NEAR(card->slideOffset(), 0, 0.01);
    EXPECT_DOUBLE_EQ(card->opacity(), 1.0);
}

TEST_F(ToastTest, DismissRemovesTheCurrentToastAndNothingWithoutOne) {
    dismissToast();
    EXPECT_EQ(currentToastEntry(), nullptr);
    EXPECT_TRUE(host->entriesOf<ToastCard>().isEmpty());
    showToast(window.get(), "first", ToastType::info);
    showToast(window.get(), "second", ToastType::info);
    clock->advance(16);
    clock->flushDeletes();
    ASSERT_EQ(host->entriesOf<ToastCard>().size(), 1);
    dismissToast();
    // The entry is cleared at once, with no exit to wait for; the widget itself goes with the next
    // frame and flush.
    EXPECT_EQ(currentToastEntry(), nullptr);
    clock->advance(16);
    clock->flushDeletes();
    EXPECT_TRUE(host->entriesOf<ToastCard>().isEmpty());
}

TEST_F(ToastTest, NoOverlayShowsNothing) {
    OverlayHost::setRoot(nullptr);
    QWidget lonely;
    showToast(&lonely, "nowhere", ToastType::info);
    EXPECT_EQ(currentToastEntry(), nullptr);
    // Puts back the root that SetUp() chose, since it is static state and not part of this test's
    // locals.
    OverlayHost::setRoot(host);
}

// The row: icon box, 12, the message, then only with an action 8 and the action button, then
// the close button right after.
TEST_F(ToastTest, RowGapsFollowTheActionLabel) {
    struct RowCase {
        const char* name;
        QString action;
    };
    const RowCase cases[] = {{"with action", QStringLiteral("Undo")}, {"without action", QString()}};
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* card = new ToastCard("Saved", ToastType::success, 3000, c.action, {}, [] {});
        host->insert(card);
        clock->advance(500);
        const QRectF card_ = card->cardRect();
        EXPECT_NEAR(card->messageRect().left(), card->iconBoxRect().right() + 12, 0.5);
        EXPECT_NEAR(card->closeButtonRect().right(), card_.right() - 16, 0.5);
        if (c.action.isEmpty()) {
            EXPECT_NEAR(card->messageRect().right(), card->closeButtonRect().left(), 0.5);
        } else {
            EXPECT_NEAR(card->actionButtonRect().left(), card->messageRect().right() + 8, 0.5);
            EXPECT_NEAR(card->actionButtonRect().right(), card->closeButtonRect().left(), 0.5);
        }
        card->disarm();
        card->deleteLater();
        // Without the flush the card would still sit in the host when the next case inserts its
        // own.
        clock->flushDeletes();
    }
}

}  // namespace
}  // namespace qw
