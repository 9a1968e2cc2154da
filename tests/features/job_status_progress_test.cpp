// The job page's three steps: which show, what each step looks like for each status, and the
// move to a later status over the animation clock, with and without reduced motion.
#include "core/translations.h"
#include "features/jobs/job_status_progress.h"
#include "features/records/job_status.h"
#include "ui/motion.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using Look = JobStatusProgress::StepLook;

TEST(JobStatusProgressTest, EachStatusShowsItsStepsAtOnce) {
    struct Case {
        const char* status;
        bool shown;
        std::array<Look, 3> steps;
        std::array<double, 2> bars;
    };
    const QString pending = jobStatusIcon(QStringLiteral("PENDING"));
    const QString active = jobStatusIcon(QStringLiteral("ACTIVE"));
    const QString done = jobStatusIcon(QStringLiteral("DONE"));
    const std::vector<Case> cases = {
        {"PENDING", true, {{{pending, true, true}, {active, false, false}, {"flag", false, false}}}, {0, 0}},
        {"pending", true, {{{pending, true, true}, {active, false, false}, {"flag", false, false}}}, {0, 0}},
        {"ACTIVE", true, {{{"check", true, false}, {active, true, true}, {"flag", false, false}}}, {1, 0}},
        {"DONE", true, {{{"check", true, false}, {"check", true, false}, {done, true, true}}}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        JobStatusProgress p(QString::fromLatin1(c.status));
        EXPECT_FALSE(p.isHidden());
        EXPECT_EQ(p.accessibleName(), jobStatusLabel(QString::fromLatin1(c.status)));
        for (int j = 0; j < 3; ++j) EXPECT_EQ(p.stepForTest(j), c.steps[j]) << j;
        for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(p.connectorFillForTest(j), c.bars[j]) << j;
    }
    for (const char* other : {"CANCEL", "", "archived"}) {
        JobStatusProgress p(QString::fromLatin1(other));
        EXPECT_TRUE(p.isHidden()) << other;
        EXPECT_EQ(jobStatusStepIndex(QString::fromLatin1(other)), -1);
    }
}

TEST(JobStatusProgressTest, ALaterStatusMovesAcrossBothBarsInTurn) {
    Motion::setReducedSource([] { return false; });
    test::AnimClock clock;
    JobStatusProgress p(QStringLiteral("PENDING"));
    p.setStatus(QStringLiteral("DONE"));
    EXPECT_EQ(p.position(), 2);
    EXPECT_TRUE(p.stepForTest(2).current) << "the new step is current at once";
    EXPECT_EQ(p.stepForTest(2).icon, jobStatusIcon(QStringLiteral("DONE")));
    EXPECT_FALSE(p.stepForTest(2).reached) << "its circle fills only when the bar gets there";
    clock.advance(160);
    EXPECT_GT(p.connectorFillForTest(0), 0);
    EXPECT_LT(p.connectorFillForTest(0), 1);
    EXPECT_DOUBLE_EQ(p.connectorFillForTest(1), 0) << "the second bar waits for the first";
    clock.advance(400);
    EXPECT_DOUBLE_EQ(p.value(), 2);
    EXPECT_DOUBLE_EQ(p.connectorFillForTest(1), 1);
    EXPECT_TRUE(p.stepForTest(2).reached);

    // Back to a cancelled job: nothing shows; a later start shows its step without moving.
    p.setStatus(QStringLiteral("CANCEL"));
    EXPECT_TRUE(p.isHidden());
    p.setStatus(QStringLiteral("ACTIVE"));
    EXPECT_DOUBLE_EQ(p.value(), 1);

    Motion::setReducedSource([] { return true; });
    p.setStatus(QStringLiteral("PENDING"));
    EXPECT_DOUBLE_EQ(p.value(), 0) << "reduced motion jumps";
    EXPECT_DOUBLE_EQ(p.connectorFillForTest(0), 0);
    Motion::setReducedSource({});
}

// The steps and bars are widgets of their own: three equal columns, each bar running from 18 px
// right of one circle's centre to 18 px left of the next, level with the circles' centres.
TEST(JobStatusProgressTest, StepsAndBarsSitInThreeColumns) {
    JobStatusProgress p(QStringLiteral("ACTIVE"));
    p.resize(300, p.sizeHint().height());
    const int h = p.height();
    const std::array<const char*, 3> steps = {"PENDING", "ACTIVE", "DONE"};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(p.option(j)->geometry(), QRect(100 * j, 0, 100, h));
        EXPECT_EQ(p.option(j)->stepStatus(), QString::fromLatin1(steps[j]));
    }
    EXPECT_EQ(p.connector(0)->geometry(), QRect(68, 14, 64, 3));
    EXPECT_EQ(p.connector(1)->geometry(), QRect(168, 14, 64, 3));
    EXPECT_DOUBLE_EQ(p.connector(0)->fill(), 1);
    EXPECT_DOUBLE_EQ(p.connector(1)->fill(), 0);

    // A narrow progress keeps the bars off the circles: no length rather than a negative one.
    p.resize(90, h);
    EXPECT_EQ(p.connector(0)->width(), 0);
}

// A step's circle turns into the reached look over 220 ms once the moving value gets to it, and
// back when the job returns; with reduced motion it jumps.
TEST(JobStatusProgressTest, AStepsCircleTurnsWhenTheValueReachesIt) {
    Motion::setReducedSource([] { return false; });
    test::AnimClock clock;
    JobStatusProgress p(QStringLiteral("PENDING"));
    EXPECT_DOUBLE_EQ(p.option(0)->reachedMix(), 1) << "the first look is shown at once";
    EXPECT_DOUBLE_EQ(p.option(1)->reachedMix(), 0);
    p.setStatus(QStringLiteral("ACTIVE"));
    clock.advance(300);
    EXPECT_DOUBLE_EQ(p.option(1)->reachedMix(), 0) << "the bar has not got there yet";
    clock.advance(220);
    EXPECT_TRUE(p.stepForTest(1).reached);
    EXPECT_GT(p.option(1)->reachedMix(), 0);
    EXPECT_LT(p.option(1)->reachedMix(), 1);
    clock.advance(220);
    EXPECT_DOUBLE_EQ(p.option(1)->reachedMix(), 1);

    p.setStatus(QStringLiteral("PENDING"));
    clock.advance(520 + 220);
    EXPECT_DOUBLE_EQ(p.option(1)->reachedMix(), 0);
    EXPECT_FALSE(p.stepForTest(1).reached);

    Motion::setReducedSource([] { return true; });
    p.setStatus(QStringLiteral("DONE"));
    EXPECT_DOUBLE_EQ(p.option(1)->reachedMix(), 1);
    EXPECT_DOUBLE_EQ(p.option(2)->reachedMix(), 1);
    Motion::setReducedSource({});
}

// A step whose icon or flags change fades the new icon in over 200 ms; the first look and reduced
// motion show it at once.
TEST(JobStatusProgressTest, AStepsNewIconFadesIn) {
    Motion::setReducedSource([] { return false; });
    test::AnimClock clock;
    JobStatusProgress p(QStringLiteral("PENDING"));
    EXPECT_DOUBLE_EQ(p.option(2)->iconFade(), 1);
    p.setStatus(QStringLiteral("DONE"));
    EXPECT_EQ(p.stepForTest(2).icon, jobStatusIcon(QStringLiteral("DONE")));
    EXPECT_DOUBLE_EQ(p.option(2)->iconFade(), 0) << "current at once, its icon on its way in";
    clock.advance(100);
    for (int j : {0, 2}) {
        SCOPED_TRACE(j);  // the step left behind turns to its check the same way
        EXPECT_GT(p.option(j)->iconFade(), 0);
        EXPECT_LT(p.option(j)->iconFade(), 1);
    }
    EXPECT_DOUBLE_EQ(p.option(1)->iconFade(), 1) << "the middle step keeps its look until the bar reaches it";
    clock.advance(120);
    EXPECT_DOUBLE_EQ(p.option(2)->iconFade(), 1);

    Motion::setReducedSource([] { return true; });
    p.setStatus(QStringLiteral("ACTIVE"));
    EXPECT_DOUBLE_EQ(p.option(1)->iconFade(), 1);
    EXPECT_DOUBLE_EQ(p.option(2)->iconFade(), 1);
    Motion::setReducedSource({});
}

}  // namespace
}  // namespace qw
