// The tour runner over a test window whose controls stand in for a screen's targets.
#include "onboarding_fixture.h"

#include "core/log.h"
#include "core/timer.h"
#include "features/inventory/add_inventory_screen.h"
#include "features/onboarding/tour_runner.h"
#include "ui/style/tour_style.h"
#include "ui/ui_test_support.h"

#include <QScopeGuard>
#include <QScrollArea>
#include <stdexcept>

using namespace qw;
using namespace qw::onboarding_testing;

namespace {

// Fixture for driving one tour at a time. Tests create the target controls with target(), start
// the tour with runScreenTour or ScreenTour, then wait with waitCard() until a step is on show.
// Results are read from two places: ends collects the hook names when recordingHooks() is passed,
// and progress() shows what was stored. The overlay belongs to the running tour, so it is looked
// up anew through overlay() and is null once the run has ended.
class TourRunnerTest : public OnboardingFixture {
protected:
    // A control of the screen with this layout key.
    QWidget* target(const char* key, QRect geometry) {
        // The runner finds a control by object name, so key must equal the step's target. The
        // explicit show() is needed because Qt leaves a child hidden when it is added to a parent
        // that is already visible.
        auto* w = new QWidget(screen);
        w->setObjectName(key);
        w->setGeometry(geometry);
        w->show();
        return w;
    }
    // Builds a step with predictable text keys: step("a", "ta") looks for the control "ta" and
    // uses t.a_title and t.a_body. No tab is set here; tests that need one assign tabIndex
    // themselves.
    static TourStep step(const char* key, const char* targetKey = "") {
        TourStep s;
        s.key = key;
        s.target = targetKey;
        s.titleKey = QStringLiteral("t.%1_title").arg(key);
        s.bodyKey = QStringLiteral("t.%1_body").arg(key);
        return s;
    }
    // Hooks that only note which end was reached. They take the place of the default ends that
    // write progress, so a test using them can tell "the tour ended by itself" (ends stays empty)
    // from a finish, a skip or an exit. They capture this, so the tour must not outlive the
    // fixture.
    ScreenTourHooks recordingHooks() {
        ScreenTourHooks h;
        h.onFinish = [this] { ends << "finish"; };
        h.onSkipModule = [this] { ends << "skip"; };
        h.onExitAll = [this] { ends << "exitAll"; };
        return h;
    }
    // Returns null before a tour has opened its overlay and after it has ended. Callers therefore
    // wait for a card, or check the pointer, before using it.
    TourOverlay* overlay() { return activeTourOverlayForTest(window.get()); }
    // Waits until the step is really on show. The overlay exists while a step is still being
    // prepared, and the previous step's card may still be up right after Next, so the existence of
    // a card alone would let a test go on too early; the key of the current step settles it.
    bool waitCard(const char* stepKey) {
        return settings_testing::waitUntil([&] {
            TourOverlay* o = overlay();
            return o && !o->preparing() && o->card() && o->currentStep().key == stepKey;
        });
    }
    // Runs the event loop for the whole time, because the condition is never true. Tests use it
    // before checking that something did not happen, so that a late sheet, hook or write has a
    // chance to show up.
    void settle(int ms = 100) {
        settings_testing::waitUntil([] { return false; }, ms);
    }
    QStringList ends;
};

// With no step besides the intro, the answer itself is the end of the tour: Next reports "finish",
// Skip reports "skip", and no overlay is left behind.
TEST_F(TourRunnerTest, AnIntroOnlyListAsksAndEndsAtOnce) {
    const struct {
        const char* answer;
        QStringList ends;
    } cases[] = {{"onboarding.next", {"finish"}}, {"onboarding.skip_module", {"skip"}}};
    for (const auto& c : cases) {
        startWith("{}");
        // ends is a fixture member and keeps growing, so without clearing it the second case would
        // compare {"finish", "skip"} with {"skip"}.
        ends.clear();
        runScreenTour(screen, "solo", {tourIntroStep("solo")}, true, recordingHooks());
        ASSERT_TRUE(waitSheet());
        EXPECT_TRUE(sheetText().contains(translate("onboarding.solo.intro_title")));
        ASSERT_TRUE(pressKey(c.answer));
        ASSERT_TRUE(settings_testing::waitUntil([&] { return !ends.isEmpty(); }));
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(overlay(), nullptr);
    }
}

// Covers both ways a step can be unshowable: step a names a control that does not exist, and step
// b names one that exists with a height of 0. With no step left the runner must not open anything,
// call a hook or change the stored entry.
TEST_F(TourRunnerTest, NothingShowableDoesNothing) {
    startWith(R"({"bare":{"opted_in":true,"completed":false,"last_step":null,"skipped":false}})");
    target("collapsed", QRect(10, 10, 200, 0));
    runScreenTour(screen, "bare", {step("a", "missing"), step("b", "collapsed")}, true, recordingHooks());
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_EQ(progress("bare"), (TourProgress{true, false, std::nullopt, false}));
}

// The saved step decides where the tour begins. With controls only for b and d, a saved "c" moves
// forward to d and a saved "b" starts at b, both without the intro. A saved key that is not in the
// list counts as no position: the intro is asked again, and Next leads past the missing a to b.
TEST_F(TourRunnerTest, ResumeStartsAtTheSavedOrTheNextShownStep) {
    const struct {
        const char* name;
        const char* saved;
        bool asksIntro;
        const char* first;
    } cases[] = {
        {"saved step shown", "b", false, "b"},
        {"saved step hidden now", "c", false, "d"},
        {"saved step gone from the list", "zzz", true, "b"},
        {"saved step is the first shown", "b", false, "b"},
    };
    for (const auto& c : cases) {
        startWith(QStringLiteral(R"({"walk":{"opted_in":true,"last_step":"%1"}})").arg(c.saved).toUtf8().constData());
        target("tb", QRect(20, 100, 200, 40));
        target("td", QRect(20, 300, 200, 40));
        QList<TourStep> steps{tourIntroStep("walk"), step("a", "ta-missing"), step("b", "tb"), step("c", "tc-hidden"),
                              step("d", "td")};
        runScreenTour(screen, "walk", steps, true, recordingHooks());
        if (c.asksIntro) {
            ASSERT_TRUE(waitSheet()) << c.name;
            ASSERT_TRUE(pressKey("onboarding.next"));
        }
        ASSERT_TRUE(waitCard(c.first)) << c.name;
        // A sheet that was just answered may still exist while it closes, so a closing sheet
        // counts as gone. For cases that skip the intro this also proves that no question is open.
        EXPECT_EQ(sheet() && !sheet()->isClosing(), false) << c.name;
        // Ends this case's run and waits for its overlay to go; otherwise the next round's
        // waitCard() could find the old overlay, which may well show the same step key.
        overlay()->exitAll();
        ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() == nullptr; }));
        ends.clear();
    }
}

// Checks the placement arithmetic without opening a window. The card needs 384 px on an 800 px
// high window, and the table puts targets on either side of that limit. A target from 100 to 140
// leaves 660 below but only 100 above, so Bottom wins even when Top is preferred; one from 700 to
// 740 leaves 60 below and 700 above, so the card goes on top.
TEST_F(TourRunnerTest, CardPlacementNumbers) {
    const TourCardRoom room = tourCardRoom(800, QSizeF(40, 56), TourShape::Circle);
    EXPECT_DOUBLE_EQ(room.need, 384);
    EXPECT_DOUBLE_EQ(room.margin, 39.6);
    // The margin depends on the target's size and shape: 39.6 for the 40 by 56 circle above, 30
    // for this 56 by 40 rounded rectangle.
    EXPECT_DOUBLE_EQ(tourCardRoom(800, QSizeF(56, 40), TourShape::RoundedRect).margin, 30);
    const struct {
        const char* name;
        QRectF target;
        TourSide preferred;
        TourCardSpot spot;
    } cases[] = {
        {"room below", QRectF(0, 100, 200, 40), TourSide::Bottom, {TourSide::Bottom, {}, {}}},
        {"no room above, room below", QRectF(0, 100, 200, 40), TourSide::Top, {TourSide::Bottom, {}, {}}},
        {"near the bottom: room above", QRectF(0, 700, 200, 40), TourSide::Bottom, {TourSide::Top, {}, {}}},
        {"neither side, more above", QRectF(0, 380, 200, 100), TourSide::Bottom, {TourSide::Custom, 64.0, {}}},
        {"neither side, more below", QRectF(0, 320, 200, 100), TourSide::Top, {TourSide::Custom, {}, 64.0}},
    };
    // The last two rows just miss the limit on both sides. The target from 380 to 480 leaves 380
    // above and 320 below; the one from 320 to 420 leaves 320 above and 380 below. Neither reaches
    // 384, so the spot becomes Custom with an offset of 64 in one field or the other, depending on
    // which side has more room.
    for (const auto& c : cases) {
        const auto spot = placeTourCard(800, c.target, TourShape::RoundedRect, c.preferred);
        ASSERT_TRUE(spot) << c.name;
        EXPECT_EQ(*spot, c.spot) << c.name;
    }
    // No spot comes back for an empty target, nor when the caller prefers Custom, which is a
    // result of the placement and not a side to ask for.
    EXPECT_FALSE(placeTourCard(800, QRectF(0, 0, 0, 0), TourShape::RoundedRect, TourSide::Bottom));
    EXPECT_FALSE(placeTourCard(800, QRectF(0, 10, 10, 10), TourShape::RoundedRect, TourSide::Custom));
}

// On the 800 px window a control centred at x = 600 puts the card at three quarters of the
// width (alignment 0.5), on the control's side; one at the left edge puts it on the left.
TEST_F(TourRunnerTest, TheCardSitsOnTheSideOfItsControl) {
    // Animations move only when the test advances this clock, so the values read halfway through
    // the highlight's travel do not depend on how fast the machine is.
    test::AnimClock clock;
    startWith(R"({"sides":{"opted_in":true}})");
    target("right", QRect(560, 100, 80, 40));
    target("left", QRect(0, 300, 40, 40));
    runScreenTour(screen, "sides", {step("r", "right"), step("l", "left")}, true);
    ASSERT_TRUE(waitCard("r"));
    TourStepCard* card = overlay()->card();
    ASSERT_TRUE(card->alignment());
    // Alignment runs from -1 at the left edge to 1 at the right. The control spans 560 to 640, so
    // its centre is 600 and 600 / 400 - 1 = 0.5.
    EXPECT_DOUBLE_EQ(*card->alignment(), 0.5);
    EXPECT_GT(card->geometry().center().x(), 400) << "right of the middle, under the control";
    EXPECT_LE(card->geometry().right(), 800 - TourMetrics::cardSideRoom);
    card->advanceTourStep();
    ASSERT_TRUE(waitCard("l"));
    // The card is fetched again because the pointer taken for step r belongs to the step that was
    // just left.
    card = overlay()->card();
    ASSERT_TRUE(card->alignment());
    // This control spans 0 to 40, so its centre is 20 and 20 / 400 - 1 = -0.95. A card centred
    // there would stick out of the window, hence the check below that its left edge keeps the side
    // room.
    EXPECT_DOUBLE_EQ(*card->alignment(), -0.95);
    EXPECT_LT(card->geometry().center().x(), 400);
    EXPECT_GE(card->geometry().left(), TourMetrics::cardSideRoom);

    // The highlight travels from the first control to the second over 500 ms.
    const QRectF first(554, 94, 92, 52);
    // Both rectangles are the control grown by 6 px on each side: 560, 100, 80 by 40 becomes 554,
    // 94, 92 by 52, and the control at x = 0 starts at -6, which is not clipped to the window.
    const QRectF second(-6, 294, 52, 52);
    // highlight() is already the destination while shownHighlight() is what is drawn at the
    // moment. With the clock not yet advanced, the drawn one still sits on the first control.
    EXPECT_EQ(overlay()->highlight(), second);
    EXPECT_EQ(overlay()->shownHighlight(), first);
    clock.advance(250);
    const QRectF midway = overlay()->shownHighlight();
    EXPECT_LT(midway.left(), first.left());
    EXPECT_GT(midway.left(), second.left());
    // 250 + 260 = 510 ms, just past the 500 ms of the travel, so the drawn highlight must have
    // arrived exactly.
    clock.advance(260);
    EXPECT_EQ(overlay()->shownHighlight(), second);
}

// Every step's card fades in over 300 ms on top of its own entrance; under reduced motion it
// shows at once.
TEST_F(TourRunnerTest, EachStepsContentFadesIn) {
    test::AnimClock clock;
    startWith(R"({"fade":{"opted_in":true}})");
    target("fa", QRect(20, 100, 200, 40));
    target("fb", QRect(20, 300, 200, 40));
    runScreenTour(screen, "fade", {step("a", "fa"), step("b", "fb")}, true);
    ASSERT_TRUE(waitCard("a"));
    // The clock has not moved since the card appeared, so the content is still close to
    // transparent. Ranges are used up to the end of the fade, so the test does not fix the easing
    // curve; after 150 + 170 = 320 ms the value must be exactly 1.
    EXPECT_LT(overlay()->card()->contentOpacity(), 0.2);
    clock.advance(150);
    EXPECT_GT(overlay()->card()->contentOpacity(), 0.3);
    EXPECT_LT(overlay()->card()->contentOpacity(), 0.7);
    clock.advance(170);
    EXPECT_DOUBLE_EQ(overlay()->card()->contentOpacity(), 1.0);
    overlay()->card()->advanceTourStep();
    ASSERT_TRUE(waitCard("b"));
    // The second step starts its own fade from near 0 instead of inheriting the finished one.
    EXPECT_LT(overlay()->card()->contentOpacity(), 0.2);
    clock.advance(320);
    EXPECT_DOUBLE_EQ(overlay()->card()->contentOpacity(), 1.0);
}

TEST_F(TourRunnerTest, UnderReducedMotionTheContentShowsAtOnce) {
    Motion::setReducedSource([] { return true; });
    // The reduced-motion source is global. The guard resets it even when an ASSERT leaves the test
    // early, so that later tests do not run without animations.
    const auto restore = qScopeGuard([] { Motion::setReducedSource({}); });
    startWith(R"({"still":{"opted_in":true}})");
    target("sa", QRect(20, 100, 200, 40));
    runScreenTour(screen, "still", {step("a", "sa")}, true);
    ASSERT_TRUE(waitCard("a"));
    EXPECT_DOUBLE_EQ(overlay()->card()->contentOpacity(), 1.0);
}

// Next pressed twice moves one step and saves the step the user is about to see; finishing
// writes no step and, without hooks of the screen, records the tour completed.
TEST_F(TourRunnerTest, NextTwiceAdvancesOnceAndFinishCompletes) {
    startWith(R"({"steps":{"opted_in":true}})");
    target("ta", QRect(20, 100, 200, 40));
    target("tb", QRect(20, 300, 200, 40));
    runScreenTour(screen, "steps", {step("a", "ta"), step("b", "tb")}, true);
    ASSERT_TRUE(waitCard("a"));
    TourStepCard* card = overlay()->card();
    EXPECT_EQ(card->nextLabel(), translate("onboarding.next"));
    // Both calls go to the card of step a. The second must do nothing; if it counted, the tour
    // would run past b, its last step, and finish.
    card->advanceTourStep();
    card->advanceTourStep();
    ASSERT_TRUE(waitCard("b"));
    EXPECT_EQ(overlay()->currentIndex(), 1);
    // The step is saved in the background, so the stored value is polled and not read right after
    // the card appears.
    ASSERT_TRUE(settings_testing::waitUntil([&] { return progress("steps").lastStep == QStringLiteral("b"); }));
    EXPECT_EQ(overlay()->card()->nextLabel(), translate("onboarding.finish"));
    overlay()->card()->advanceTourStep();
    ASSERT_TRUE(settings_testing::waitUntil([&] { return progress("steps").completed; }));
    // Completing clears last_step: the "b" saved above is gone, so a later run has no position to
    // resume from.
    EXPECT_EQ(progress("steps"), (TourProgress{true, true, std::nullopt, false}));
    EXPECT_EQ(overlay(), nullptr);
}

// A target that vanishes while the tour runs ends the run without recording anything: the
// tour resumes at that step next time.
TEST_F(TourRunnerTest, AVanishedTargetEndsTheRunAndKeepsTheSavedStep) {
    startWith(R"({"gone":{"opted_in":true}})");
    target("ta", QRect(20, 100, 200, 40));
    // A QPointer, because the control is deleted by hand below while its parent also owns it; the
    // pointer turns null as soon as the widget is gone.
    QPointer<QWidget> second = target("tb", QRect(20, 300, 200, 40));
    target("tc", QRect(20, 500, 200, 40));
    runScreenTour(screen, "gone", {step("a", "ta"), step("b", "tb"), step("c", "tc")}, true, recordingHooks());
    ASSERT_TRUE(waitCard("a"));
    delete second.data();
    // Next saves "b" before the runner finds that its control is missing. That is why b is stored
    // below although its card was never shown.
    overlay()->card()->advanceTourStep();
    ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() == nullptr; }));
    settle();
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_EQ(progress("gone"), (TourProgress{true, false, QString("b"), false}));

    // The same when the highlighted control goes away on a resize.
    target("tb", QRect(20, 300, 200, 40));
    // This run starts straight at b, the step saved by the first half. All three controls exist
    // again, so only the hiding below can end it.
    runScreenTour(screen, "gone", {step("a", "ta"), step("b", "tb"), step("c", "tc")}, true, recordingHooks());
    ASSERT_TRUE(waitCard("b"));
    screen->findChild<QWidget*>("tb")->hide();
    // Hiding the control alone is not what the test relies on; the resize makes the overlay look
    // for its target again, and it then finds a hidden one.
    window->resize(700, 900);
    ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() == nullptr; }));
    settle();
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_EQ(progress("gone"), (TourProgress{true, false, QString("b"), false}));
}

// The waits before a step run on the tour's timers and are bounded: a tab switch that never
// settles gets 600 ms, a control not laid out yet 12 frames of 16 ms.
class TourStepWaitTest : public TourRunnerTest {
protected:
    // Puts the tour's waits on a manual clock. The source is installed after the base set-up and
    // removed before the base tear-down, and it must be removed, since timers dies with this
    // fixture while the setting is a global pointer.
    void SetUp() override {
        TourRunnerTest::SetUp();
        setTourTimersForTest(&timers);
    }
    void TearDown() override {
        setTourTimersForTest(nullptr);
        TourRunnerTest::TearDown();
    }
    // Moves the tour's time on and lets the released waits resume.
    void tick(int ms) {
        timers.advance(std::chrono::milliseconds(ms));
        // A wait released by the timer continues through the event loop, and handling one event
        // can post the next. Several passes let the tour get as far as it can before the test
        // looks.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    // The same conditions as waitCard(), checked once without running the event loop, so a test
    // can say what holds at an exact tick.
    bool showing(const char* key) {
        TourOverlay* o = overlay();
        return o && !o->preparing() && o->card() && o->currentStep().key == key;
    }
    ManualTimerSource timers;
};

TEST_F(TourStepWaitTest, ATabThatNeverSettlesHoldsTheStepFor600Ms) {
    startWith(R"({"tabs":{"opted_in":true}})");
    target("ta", QRect(20, 100, 200, 40));
    QList<int> tabs;
    ScreenTourHooks hooks = recordingHooks();
    // The hook notes the tab but never calls the callback it is given, which is how a tab switch
    // that does not settle looks to the runner.
    hooks.onShowTab = [&](int tab, std::function<void()>) { tabs << tab; };
    TourStep onTab = step("a", "ta");
    onTab.tabIndex = 2;
    runScreenTour(screen, "tabs", {onTab}, true, hooks);
    ASSERT_TRUE(settings_testing::waitUntil([&] { return !tabs.isEmpty(); }));
    EXPECT_EQ(tabs, QList<int>{2});
    // The manual clock stands still during the wait above, so the full 600 ms are still ahead: at
    // 599 the step must still be held, and one more millisecond releases it.
    tick(599);
    ASSERT_TRUE(overlay());
    EXPECT_TRUE(overlay()->preparing());
    tick(1);
    EXPECT_TRUE(showing("a"));
    // No timer may stay behind once the step shows.
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(TourStepWaitTest, AControlLaidOutLateIsWaitedForTwelveFrames) {
    // The values sit around the limit of 12 frames: 3 is well inside, 12 is the last that counts,
    // 13 is one too late.
    for (const int framesLate : {3, 12, 13}) {
        SCOPED_TRACE(framesLate);
        startWith(R"({"late":{"opted_in":true}})");
        ends.clear();
        ScreenTourHooks hooks = recordingHooks();
        // Reports the tab as settled at once, so the only wait left is the one for the control.
        // The step needs a tab here: its control does not exist at the start, and without a tab
        // such a step is dropped from the list.
        hooks.onShowTab = [](int, std::function<void()> done) { done(); };
        TourStep onTab = step("a", "ta");
        onTab.tabIndex = 1;
        runScreenTour(screen, "late", {onTab}, true, hooks);
        // One active timer means the runner has begun waiting for a frame. Ticking earlier would
        // spend frames it never counted.
        ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() && timers.activeCount() == 1; }));
        QPointer<QWidget> control;
        for (int frame = 1; frame <= 13 && overlay(); ++frame) {
            // The control is created before the tick of its frame, so with 12 it is there when the
            // twelfth and last look happens, 12 * 16 = 192 ms in.
            if (frame == framesLate) control = target("ta", QRect(20, 100, 200, 40));
            tick(16);
        }
        if (framesLate <= 12) {
            EXPECT_TRUE(showing("a"));
            overlay()->exitAll();
            ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() == nullptr; }));
        } else {
            // Never laid out in time: the run ends and records nothing.
            EXPECT_EQ(overlay(), nullptr);
            EXPECT_TRUE(ends.isEmpty());
            EXPECT_EQ(progress("late"), (TourProgress{true, false, std::nullopt, false}));
        }
        // Deleting is harmless if the run ended before the control was made, because the QPointer
        // is then null.
        delete control.data();
    }
}

// A control below the fold is scrolled to first; a scroll that does not end (its frames do not
// come) still shows the step once its 700 ms are up.
TEST_F(TourStepWaitTest, AScrollThatNeverEndsHoldsTheStepFor700Ms) {
    test::AnimClock frames;  // never advanced: the scroll animation stands still
    startWith(R"({"scroll":{"opted_in":true}})");
    auto* area = new QScrollArea(screen);
    area->setGeometry(0, 0, 400, 300);
    auto* content = new QWidget;
    // The content is 2000 px high in a 300 px area and the control sits at 1500, so it cannot be
    // shown without scrolling. setWidget() hands the content over to the scroll area, which
    // deletes it.
    content->resize(380, 2000);
    auto* below = new QWidget(content);
    below->setObjectName("below");
    below->setGeometry(20, 1500, 200, 40);
    area->setWidget(content);
    area->show();
    runScreenTour(screen, "scroll", {step("a", "below")}, true, recordingHooks());
    ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() && timers.activeCount() == 1; }));
    tick(699);
    EXPECT_TRUE(overlay()->preparing());
    tick(1);
    EXPECT_TRUE(showing("a"));
    overlay()->exitAll();
    ASSERT_TRUE(settings_testing::waitUntil([&] { return overlay() == nullptr; }));
}

// No hooks are passed, so the default ends write to the store. "reports" stands for the tours that
// were never started; "clients" was completed before and must stay completed without becoming
// skipped.
TEST_F(TourRunnerTest, ExitAllSkipsThisTourAndEveryOther) {
    startWith(R"({"leave":{"opted_in":true},"clients":{"opted_in":true,"completed":true}})");
    target("ta", QRect(20, 100, 200, 40));
    runScreenTour(screen, "leave", {step("a", "ta")}, true);
    ASSERT_TRUE(waitCard("a"));
    // The only step is also the last one, so its button already says Finish.
    EXPECT_EQ(overlay()->card()->nextLabel(), translate("onboarding.finish"));
    click(overlay(), overlay()->exitArea().center());
    ASSERT_TRUE(settings_testing::waitUntil([&] { return progress("leave").skipped && progress("reports").skipped; }));
    EXPECT_TRUE(progress("clients").completed);
    EXPECT_FALSE(progress("clients").skipped);
}

// A screen's tour over the stock item form's own step table: checked once per opening, only
// while the screen is shown and never for an existing record; the invoice form's order sets the
// flag before it looks at the mode.
TEST_F(TourRunnerTest, AScreenTourStartsOncePerOpeningAndNeverInEditMode) {
    // shown, edit, editCheckAfterStart and active are the inputs; started and ran are the results.
    // The two edit rows differ only in started: by default edit mode is refused before the flag is
    // set, while the other order uses up the one start and then refuses.
    const struct {
        const char* name;
        bool shown, edit, editCheckAfterStart, active;
        bool started, ran;
    } cases[] = {
        {"new record", true, false, false, true, true, true},
        {"edit mode", true, true, false, true, false, false},
        {"edit checked after the start", true, true, true, true, true, false},
        {"no longer shown", false, false, false, true, false, false},
        {"tour not active", true, false, false, false, true, false},
    };
    const QList<TourStepRow> rows = inventoryAddTourRows();
    for (const auto& c : cases) {
        QStringList asked;
        QList<QList<TourStep>> runs;
        int closed = 0;
        ScreenTourDeps deps;
        deps.isTourActive = [&](const QString& id) {
            asked << id;
            return c.active;
        };
        deps.runTour = [&](QWidget*, QList<TourStep> steps, std::function<void()> close) {
            runs << steps;
            // Closes at once, as if the tour had ended, so closed must equal the number of runs.
            close();
        };
        ScreenTour tour(kInventoryAddTour, rows, deps);
        if (c.editCheckAfterStart) tour.checkEditModeAfterStart();
        screen->setVisible(c.shown);
        EXPECT_EQ(tour.maybeStartTour(screen, c.edit, [&] { ++closed; }), c.ran) << c.name;
        // A second attempt on the same object never runs, whatever the first one did. The checks
        // after it also show that isTourActive was not asked twice.
        EXPECT_FALSE(tour.maybeStartTour(screen, c.edit, [&] { ++closed; })) << c.name;
        EXPECT_EQ(tour.started(), c.started) << c.name;
        // The active check comes last: it is reached only by a shown screen that is not in edit
        // mode. "tour not active" is therefore asked once, and still counts as started.
        EXPECT_EQ(asked, c.started && !c.edit ? QStringList{kInventoryAddTour} : QStringList{}) << c.name;
        ASSERT_EQ(runs.size(), c.ran ? 1 : 0) << c.name;
        EXPECT_EQ(closed, runs.size()) << c.name;
        if (c.ran) {
            QStringList keys;
            for (const TourStep& s : runs.first()) keys << s.key;
            QStringList expected{kTourIntroKey};
            for (const TourStepRow& r : rows) expected << r.key;
            EXPECT_EQ(keys, expected);
            // Index 0 is the intro, so index 7 is the seventh row of the table. This pins the form
            // of the text keys: onboarding, the tour, then the step's key with _title.
            EXPECT_EQ(runs.first().at(7).titleKey, "onboarding.inventory_add.tax_rate_title");
        }
    }
    screen->show();
}

// The real ends of an add screen's tour: the outcome is written first, then the screen closes
// while it is still shown.
TEST_F(TourRunnerTest, AnAddScreenTourRecordsItsEndThenClosesTheScreen) {
    enum class Way { Decline, Finish, ExitAll };
    const struct {
        const char* name;
        Way way;
        bool completed, skipped, othersSkipped;
    } cases[] = {
        {"intro declined", Way::Decline, false, true, false},
        {"finished", Way::Finish, true, false, false},
        {"exit all", Way::ExitAll, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(R"({"inventory_add":{"opted_in":true}})");
        auto* form = new QWidget(screen);
        form->resize(screen->size());
        form->show();
        auto* photo = new QWidget(form);
        // Only the first row of the step table gets a control, so the tour shrinks to the intro
        // and the photo step, and a single Next on that card finishes it.
        photo->setObjectName(inventoryAddTourRows().first().target);
        photo->setGeometry(20, 100, 200, 120);
        photo->show();
        int closed = 0;
        QList<TourProgress> seenAtClose;
        // Empty dependencies leave the real active check and the real runner in place, unlike the
        // test above.
        ScreenTour tour(kInventoryAddTour, inventoryAddTourRows(), {});
        ASSERT_TRUE(tour.maybeStartTour(form, false, [&] {
            ++closed;
            // Progress is read inside the callback, since reading it afterwards could not show
            // whether the outcome was written before the screen closed.
            seenAtClose << progress("inventory_add");
            form->hide();
        }));
        ASSERT_TRUE(waitSheet());
        ASSERT_TRUE(pressKey(c.way == Way::Decline ? "onboarding.skip_module" : "onboarding.next"));
        if (c.way != Way::Decline) {
            ASSERT_TRUE(waitCard("photo"));
            if (c.way == Way::Finish)
                overlay()->card()->advanceTourStep();
            else
                overlay()->exitAll();
        }
        ASSERT_TRUE(settings_testing::waitUntil([&] { return closed > 0; }));
        // Leaves time for a second close, which the exact count below would catch.
        settle();
        EXPECT_EQ(closed, 1);
        ASSERT_EQ(seenAtClose.size(), 1);
        EXPECT_EQ(seenAtClose.first().completed, c.completed);
        EXPECT_EQ(seenAtClose.first().skipped, c.skipped);
        EXPECT_EQ(progress("todo").skipped, c.othersSkipped);
        delete form;
    }
}

}  // namespace

// End actions that run in the background log their failure under the end they belong to.
TEST(TourEndLogTest, AFailedBackgroundEndIsLoggedUnderItsEnd) {
    const struct {
        TourEndKind end;
        bool fails;
        QStringList lines;
    } cases[] = {
        {TourEndKind::finish, true, {"[TOUR] settings onFinish error: offline"}},
        {TourEndKind::skip, true, {"[TOUR] settings onSkip error: offline"}},
        {TourEndKind::exitAll, true, {"[TOUR] settings exit-all error: offline"}},
        {TourEndKind::finish, false, {}},
    };
    for (const auto& c : cases) {
        QStringList lines;
        // The sink is global and writes into a local list, so it has to be removed before the list
        // goes out of scope at the end of the round.
        log::setSink([&](const QString& line) { lines << line; });
        bool ran = false;
        // The values are passed as parameters because a coroutine copies those into its frame,
        // whereas captures stay in the lambda object. The task never suspends and QCoro tasks
        // start at once, so the failure is logged by the time detachTourEnd returns.
        auto task = [](bool fails, bool* ran) -> QCoro::Task<void> {
            *ran = true;
            if (fails) throw std::runtime_error("offline");
            co_return;
        };
        detachTourEnd(task(c.fails, &ran), QStringLiteral("settings"), c.end);
        log::setSink({});
        EXPECT_TRUE(ran);
        // value(0) gives an empty string for the successful case, where the list has no first
        // line.
        EXPECT_EQ(lines, c.lines) << c.lines.value(0).toStdString();
    }
}
