// Guided tours of the screens against a recording engine, and the step card's rules.
#include "core/log.h"
#include "features/framework/screen_tour.h"
#include "ui/tour_step_card.h"

#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace qw {
namespace {

// Each call the tests care about becomes a short text in log, such as "save:inventory_add:sku", so
// one list comparison checks both which calls were made and their order. lastStep and
// isTargetLaidOut only answer from the fields and leave no entry.
class RecordingEngine : public TourEngine {
public:
    bool active = true;
    // No value means nothing was saved. An empty string is a separate case, which the resume test
    // expects to behave like no saved step.
    std::optional<QString> saved;
    // Targets named here report as not laid out and every other target as laid out, so an empty
    // set means the whole screen is visible.
    QSet<QString> unlaid;
    bool acceptIntro = true;
    QStringList log;
    QStringList overlaySteps;
    // Filled by showOverlay. Until then its callbacks are empty, so a test may call finished,
    // skipped or exitAll only after the tour has got as far as the overlay.
    OverlayCallbacks overlay;

    bool isTourActive(const QString& id) override {
        log << "active:" + id;
        return active;
    }
    std::optional<QString> lastStep(const QString&) override { return saved; }
    void saveLastStep(const QString& id, const QString& key) override { log << "save:" + id + ":" + key; }
    bool isTargetLaidOut(const QString& target) override { return !unlaid.contains(target); }
    // The answer is given inside the call, so a decline or the opening of the overlay has already
    // happened when runScreenTour returns. The tests rely on this and read the log straight away,
    // without an event loop.
    void askIntro(const TourStep& intro, std::function<void(bool)> answer) override {
        log << "intro:" + intro.titleKey;
        answer(acceptIntro);
    }
    void showOverlay(const QString& id, const QList<TourStep>& steps, OverlayCallbacks cb) override {
        log << "overlay:" + id;
        // Only the keys are kept, in the order shown. The intro step does not belong here: the
        // expected lists start with the first real control.
        for (const auto& s : steps) overlaySteps << s.key;
        overlay = std::move(cb);
    }
    void markCompleted(const QString& id) override { log << "completed:" + id; }
    void markSkipped(const QString& id) override { log << "skipped:" + id; }
    // When set, an exit-all's skip mark stays in flight until the test answers it.
    bool holdMark = false;
    // Holds the continuation of a pending mark. Calling it with a null exception_ptr reports
    // success, with a set one a failed write.
    std::function<void(std::exception_ptr)> markAnswer;
    // With holdMark off the base class does the work, and the exit-all tests expect a "skipped:"
    // entry from that path. With it on, nothing is written or continued: the log gets "marking:"
    // instead, and the test decides when and how the mark ends.
    void markSkippedThen(const QString& id, std::function<void(std::exception_ptr)> then) override {
        if (!holdMark) return TourEngine::markSkippedThen(id, std::move(then));
        log << "marking:" + id;
        markAnswer = std::move(then);
    }
    void skipAllTours() override { log << "skipAll"; }
    void finishModuleTour(const QString& module, bool completed, const QString& addTour,
                          std::function<void()> open) override {
        log << QStringLiteral("module:%1:%2:%3").arg(module, completed ? "done" : "skip", addTour);
        // open may be empty, and calling an empty std::function throws, hence the check.
        if (open) open();
    }
};

// The first three rows leave shape and side to their defaults and the last sets both, so one list
// covers either case. Together with the intro it gives five steps, and the save control is the
// last of them.
const QList<TourStepRow> kInventoryRows{
    {"name", "t_name"}, {"sku", "t_sku"}, {"taxRate", "t_tax"}, {"save", "t_save", TourShape::Circle, TourSide::Top}};

// The ends a screen hands to the engine, as recorded calls.
struct Ends {
    QStringList log;
    // The lambdas capture this, so the Ends object must stay alive and in place for as long as one
    // of the returned actions can still run. Passing false leaves onExitAll empty.
    TourEndActions actions(bool withExitAll = true) {
        TourEndActions a;
        a.onFinish = [this] { log << "finish"; };
        a.onSkip = [this] { log << "skip"; };
        if (withExitAll) a.onExitAll = [this] { log << "exitAll"; };
        return a;
    }
};

void run(RecordingEngine& engine, const TourEndActions& actions, const QString& tourId = "inventory_add") {
    runScreenTour(engine, tourId, buildTourSteps(tourId, kInventoryRows), true, actions);
}

// Checks how row keys turn into text keys. Index 0 is the intro, so the row at position n of the
// list is step n + 1: taxRate is the third row and step 3.
TEST(ScreenTourTest, StepListHasIntroAndSnakeCaseTextKeys) {
    const auto steps = buildTourSteps("inventory_add", kInventoryRows);
    ASSERT_EQ(steps.size(), 5);
    const struct {
        int index;
        const char* key;
        const char* title;
        const char* body;
        bool intro;
    } cases[] = {
        {0, "_intro", "onboarding.inventory_add.intro_title", "onboarding.inventory_add.intro_body", true},
        {2, "sku", "onboarding.inventory_add.sku_title", "onboarding.inventory_add.sku_body", false},
        {3, "taxRate", "onboarding.inventory_add.tax_rate_title", "onboarding.inventory_add.tax_rate_body", false},
    };
    for (const auto& c : cases) {
        const TourStep& s = steps.at(c.index);
        // The key keeps the spelling of the row while the text keys use the snake case form:
        // "taxRate" stays as the key, but its title is looked up under "tax_rate_title". Saved
        // steps are matched by key, so changing its spelling would lose them.
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.titleKey, c.title);
        EXPECT_EQ(s.bodyKey, c.body);
        EXPECT_EQ(s.intro, c.intro) << c.key;
    }
    // The intro points at no control, so its target is empty.
    EXPECT_TRUE(steps.first().target.isEmpty());
    EXPECT_EQ(steps.last().shape, TourShape::Circle);
    EXPECT_EQ(steps.last().side, TourSide::Top);
    EXPECT_EQ(steps.at(1).shape, TourShape::RoundedRect);
    EXPECT_EQ(steps.at(1).side, TourSide::Bottom);
    // A capital becomes an underscore and its small letter. A name already in snake case comes
    // back unchanged, so either style may be used for a row key.
    EXPECT_EQ(tourTextName("dateFilter"), "date_filter");
    EXPECT_EQ(tourTextName("date_filter"), "date_filter");
    // A step whose texts go by another name keeps its key; the others keep theirs.
    QList<TourStep> named = buildTourSteps("inbound", {{"view_toggle", "t_view"}, {"add", "t_add"}});
    nameTourStepTexts(named, "inbound", "view_toggle", "view");
    EXPECT_EQ(named.at(1).key, "view_toggle");
    EXPECT_EQ(named.at(1).titleKey, "onboarding.inbound.view_title");
    EXPECT_EQ(named.at(1).bodyKey, "onboarding.inbound.view_body");
    EXPECT_EQ(named.at(2).titleKey, "onboarding.inbound.add_title");
}

// Covers the choice of the first step. A tour resumes without the intro only when the saved key is
// in the list and a laid-out step remains at or after it; otherwise it starts over with the intro
// and all laid-out steps. For example, saved "taxRate" with t_tax unlaid drops name and sku as
// already seen and taxRate as not visible, which leaves save.
TEST(ScreenTourTest, RunKeepsLaidOutStepsAndResumes) {
    const struct {
        const char* name;
        std::optional<QString> saved;
        QSet<QString> unlaid;
        bool asksIntro;
        QStringList overlay;
    } cases[] = {
        {"fresh", std::nullopt, {}, true, {"name", "sku", "taxRate", "save"}},
        {"resume at sku skips the intro", QString("sku"), {}, false, {"sku", "taxRate", "save"}},
        {"unlaid target dropped", std::nullopt, {"t_tax"}, true, {"name", "sku", "save"}},
        {"saved step no longer laid out resumes at the next shown one", QString("taxRate"), {"t_tax"}, false, {"save"}},
        {"saved step gone from the list", QString("barcode"), {}, true, {"name", "sku", "taxRate", "save"}},
        {"nothing shown after the saved step", QString("save"), {"t_save"}, true, {"name", "sku", "taxRate"}},
        {"empty saved step", QString(), {}, true, {"name", "sku", "taxRate", "save"}},
    };
    for (const auto& c : cases) {
        RecordingEngine engine;
        engine.saved = c.saved;
        engine.unlaid = c.unlaid;
        Ends ends;
        run(engine, ends.actions());
        // Asking the intro and the steps shown are checked apart, because a resumed tour must skip
        // the question and still open the overlay.
        EXPECT_EQ(engine.log.contains("intro:onboarding.inventory_add.intro_title"), c.asksIntro) << c.name;
        EXPECT_EQ(engine.overlaySteps, c.overlay) << c.name;
        // Starting or resuming a tour must not run an end; that waits for the user to leave the
        // overlay.
        EXPECT_TRUE(ends.log.isEmpty()) << c.name;
    }
}

// Which end runs for each way out, and what the engine itself records first. A screen without
// ends of its own leaves them to the engine's defaults.
TEST(ScreenTourTest, EachWayOutReachesItsEnd) {
    // NoStepLeft is not something the user presses: it stands for a screen on which none of the
    // targets is laid out, so the tour ends without an overlay.
    enum class End { DeclineIntro, Finish, Skip, ExitAll, NoStepLeft };
    const struct {
        const char* name;
        bool screenEnds;
        End end;
        QStringList engineCalls;  // after the overlay / intro
        QStringList ends;
    } cases[] = {
        {"decline", true, End::DeclineIntro, {}, {"skip"}},
        {"finish", true, End::Finish, {}, {"finish"}},
        {"skip", true, End::Skip, {}, {"skip"}},
        {"exit all: the tour is marked skipped first", true, End::ExitAll, {"skipped:inventory_add"}, {"exitAll"}},
        {"nothing laid out finishes at once", true, End::NoStepLeft, {}, {"finish"}},
        {"default finish", false, End::Finish, {"completed:inventory_add"}, {}},
        {"default decline", false, End::DeclineIntro, {"skipped:inventory_add"}, {}},
        {"default exit all", false, End::ExitAll, {"skipped:inventory_add", "skipAll"}, {}},
    };
    for (const auto& c : cases) {
        RecordingEngine engine;
        engine.acceptIntro = c.end != End::DeclineIntro;
        if (c.end == End::NoStepLeft) engine.unlaid = {"t_name", "t_sku", "t_tax", "t_save"};
        Ends ends;
        // An empty TourEndActions leaves every end to the engine. The expected calls then move
        // from the ends list to the engine's log: a finish gives "completed:inventory_add" there
        // instead of "finish".
        run(engine, c.screenEnds ? ends.actions() : TourEndActions{});
        // Taken once the tour has started, so that the entries for the intro and the overlay are
        // not counted as part of the way out.
        const qsizetype before = engine.log.size();
        if (c.end == End::Finish) engine.overlay.finished();
        if (c.end == End::Skip) engine.overlay.skipped();
        if (c.end == End::ExitAll) engine.overlay.exitAll();
        // A decline or an empty screen has already ended by the time before is taken, so the cut
        // is made after the first entry instead. A default decline logs the intro and then
        // "skipped:inventory_add"; dropping the first leaves just the skip.
        const QStringList after = engine.log.mid(c.end == End::DeclineIntro || c.end == End::NoStepLeft ? 1 : before);
        EXPECT_EQ(after, c.engineCalls) << c.name;
        EXPECT_EQ(ends.log, c.ends) << c.name;
    }
}

TEST(ScreenTourTest, MovingOnSavesTheNextStepAndErrorsOfActionsAreCaught) {
    RecordingEngine engine;
    TourEndActions actions;
    // Only the exit-all action is given, and it throws, to show that the failure neither escapes
    // the callback nor undoes the mark made before it.
    actions.onExitAll = [] { throw std::runtime_error("closing failed"); };
    runScreenTour(engine, "vault_add", buildTourSteps("vault_add", {{"title", "t_title"}, {"secret", "t_secret"}}),
                  true, actions);
    // movedOn is given the key of the step being entered, not the one being left, so a tour broken
    // off here would resume at secret.
    engine.overlay.movedOn("secret");
    EXPECT_TRUE(engine.log.contains("save:vault_add:secret"));
    EXPECT_NO_THROW(engine.overlay.exitAll());
    // The tour is marked skipped before the failing action.
    EXPECT_TRUE(engine.log.contains("skipped:vault_add"));
}

// The three ends are logged under different names: onFinish and onSkip by their field, but
// exit-all by the step as a whole, since a failed skip mark is reported with the same words.
TEST(ScreenTourTest, AFailingEndActionIsLoggedWithItsName) {
    enum class End { Finish, Skip, ExitAll };
    const struct {
        End end;
        const char* line;
    } cases[] = {
        {End::Finish, "[TOUR] vault_add onFinish error: boom"},
        {End::Skip, "[TOUR] vault_add onSkip error: boom"},
        {End::ExitAll, "[TOUR] vault_add exit-all error: boom"},
    };
    for (const auto& c : cases) {
        QStringList lines;
        // The sink holds a reference to lines, which lives for one round of the loop, so it has to
        // be taken out again before the round ends.
        log::setSink([&](const QString& line) { lines << line; });
        RecordingEngine engine;
        TourEndActions actions;
        // All three actions throw, so the logged name can come only from the callback that was
        // called.
        actions.onFinish = actions.onSkip = actions.onExitAll = [] { throw std::runtime_error("boom"); };
        runScreenTour(engine, "vault_add", buildTourSteps("vault_add", {{"title", "t_title"}}), true, actions);
        engine.overlay.movedOn("title");
        const std::function<void()>& end = c.end == End::Finish ? engine.overlay.finished
                                           : c.end == End::Skip ? engine.overlay.skipped
                                                                : engine.overlay.exitAll;
        EXPECT_NO_THROW(end());
        log::setSink({});
        // The whole list is compared: a second line about the same failure, or any other line
        // logged while the tour ran, fails the test too.
        EXPECT_EQ(lines, QStringList{c.line}) << c.line;
        // What was written before the failure stays.
        EXPECT_TRUE(engine.log.contains("save:vault_add:title")) << c.line;
    }
}

// Here the mark is held open to check the order: between the press on exit-all and the answer to
// the mark, neither the screen's own action nor skipAllTours may run. If the write fails, they
// must not run at all.
TEST(ScreenTourTest, ExitAllEndsTheOtherToursOnlyOnceTheSkipIsWritten) {
    const struct {
        const char* name;
        bool screenEnds;
        bool writeFails;
        QStringList engineAfter;  // engine calls once the mark is answered
        QStringList ends;
        QStringList lines;
    } cases[] = {
        {"own exit-all after the mark", true, false, {}, {"exitAll"}, {}},
        {"default skips all after the mark", false, false, {"skipAll"}, {}, {}},
        {"a failed mark is logged and ends nothing else", true, true, {}, {}, {"[TOUR] todo_add exit-all error: disk"}},
    };
    for (const auto& c : cases) {
        RecordingEngine engine;
        engine.holdMark = true;
        Ends ends;
        run(engine, c.screenEnds ? ends.actions() : TourEndActions{}, "todo_add");
        engine.overlay.exitAll();
        // Asserted rather than expected, because calling an empty markAnswer further down would
        // throw.
        ASSERT_TRUE(engine.markAnswer) << c.name;
        EXPECT_EQ(engine.log.last(), "marking:todo_add") << c.name;
        EXPECT_TRUE(ends.log.isEmpty()) << c.name;
        const qsizetype before = engine.log.size();
        QStringList lines;
        log::setSink([&](const QString& line) { lines << line; });
        engine.markAnswer(c.writeFails ? std::make_exception_ptr(std::runtime_error("disk")) : nullptr);
        log::setSink({});
        EXPECT_EQ(engine.log.mid(before), c.engineAfter) << c.name;
        EXPECT_EQ(ends.log, c.ends) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// The alignment runs from -1 at the left edge over 0 in the middle to 1 at the right, that is 2 *
// centre / width - 1, clamped. For 800 wide and centre 600 this is 1.5 - 1 = 0.5; centre 1200
// would give 2 and is cut to 1. No value means the card is not realigned, which differs from 0.0,
// the centred card for a target that is not laid out.
TEST(TourStepCardTest, PlacementAlignsUnderTheTargetOnWideLayouts) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double width;
        std::optional<double> centre;
        std::optional<double> alignment;
    } cases[] = {
        {"800 wide, centre 600", 800, 600.0, 0.5},          {"600 wide not realigned", 600, 150.0, std::nullopt},
        {"narrow not realigned", 400, 100.0, std::nullopt}, {"unbounded width", inf, 600.0, std::nullopt},
        {"unlaid target centred", 800, std::nullopt, 0.0},  {"left edge", 1000, 0.0, -1.0},
        {"beyond the right edge clamps", 800, 1200.0, 1.0}, {"left of the screen clamps", 800, -40.0, -1.0},
    };
    for (const auto& c : cases) {
        const auto a = tourCardPlacement(c.width, c.centre);
        // Comparing presence first keeps the dereference below valid and tells "not realigned"
        // apart from "centred".
        ASSERT_EQ(a.has_value(), c.alignment.has_value()) << c.name;
        if (a) {
            EXPECT_DOUBLE_EQ(*a, *c.alignment) << c.name;
        }
    }
}

TEST(TourStepCardTest, TargetCentreOnlyForLaidOutControls) {
    QWidget window;
    window.resize(800, 400);
    auto* target = new QWidget(&window);
    // The centre is the left edge plus half the width: 500 + 200 / 2 = 600. On the 800 wide window
    // this leads to the same 0.5 as in the placement test.
    target->setGeometry(500, 50, 200, 40);
    EXPECT_FALSE(tourTargetCentreX(target)) << "not shown yet";
    window.show();
    ASSERT_TRUE(tourTargetCentreX(target));
    EXPECT_DOUBLE_EQ(*tourTargetCentreX(target), 600);
    EXPECT_DOUBLE_EQ(*tourCardPlacement(window.width(), tourTargetCentreX(target)), 0.5);
    // A control can be visible and still have no width. It then counts as not laid out, just like
    // a hidden one or a null pointer.
    target->resize(0, 40);
    EXPECT_FALSE(tourTargetCentreX(target)) << "zero width";
    EXPECT_FALSE(tourTargetCentreX(nullptr));
}

// The first press latches the card as advancing, and later presses do nothing. Without the latch a
// double click would skip a step. From the same moment the card is drawn at size zero, whatever
// size it is asked for.
TEST(TourStepCardTest, TwoQuickPressesAdvanceOnceAndTheCardVanishes) {
    int advanced = 0;
    TourStepAdvance card([&advanced] { ++advanced; });
    EXPECT_EQ(card.drawnSize(QSizeF(320, 180)), QSizeF(320, 180));
    card.advanceTourStep();
    card.advanceTourStep();
    EXPECT_EQ(advanced, 1);
    EXPECT_TRUE(card.advancing());
    EXPECT_EQ(card.drawnSize(QSizeF(320, 180)), QSizeF(0, 0));
}

TEST(TourStepCardTest, EntranceFadesInAndGrowsFromEightyEightPercent) {
    // Times outside 0 to 1 are clamped: -1 reads like the start and 2 like the end, so an
    // animation that overshoots cannot give an opacity or scale beyond its limits.
    const struct { double t, opacity, scale; } ends[] = {{0, 0, 0.88}, {1, 1, 1}, {-1, 0, 0.88}, {2, 1, 1}};
    for (const auto& e : ends) {
        const auto v = tourCardEntrance(e.t);
        EXPECT_NEAR(v.opacity, e.opacity, 1e-9) << e.t;
        EXPECT_NEAR(v.scale, e.scale, 1e-9) << e.t;
    }
    // Ease-out: most of the way there by half time.
    EXPECT_GT(tourCardEntrance(0.5).opacity, 0.8);
    // Together the two bounds rule out a straight line, which would give 0.5 here, and a jump to
    // the end value.
    EXPECT_LT(tourCardEntrance(0.5).opacity, 1.0);
}

}  // namespace
}  // namespace qw
