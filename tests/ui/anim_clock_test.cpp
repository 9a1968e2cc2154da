// The driven animation clock of the UI tests: an animation moves by exactly the
// time the test gives it, however long the clock sat idle before it started.
#include "ui/ui_test_support.h"

#include <QVariantAnimation>

namespace qw {
namespace {

using test::AnimClock;

TEST(AnimClock, AnAnimationStartedAfterIdlingMovesOnlyByTheTimeGiven) {
    struct Case {
        const char* name;
        int idleBeforeMs;  // clock moved while nothing ran
        bool ranBefore;    // another animation ran to its end first, so the driver stopped
    };
    const Case cases[] = {
        {"fresh clock", 0, false},
        {"idle clock", 1000, false},
        {"driver stopped, then idle", 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimClock clock;
        if (c.ranBefore) {
            QVariantAnimation first;
            first.setDuration(100);
            first.start();
            clock.advance(160);
            ASSERT_EQ(first.state(), QAbstractAnimation::Stopped);
        }
        clock.advance(c.idleBeforeMs);

        QVariantAnimation a;
        a.setDuration(300);
        a.setStartValue(0.0);
        a.setEndValue(1.0);
        a.start();
        clock.advance(96);
        EXPECT_EQ(a.state(), QAbstractAnimation::Running);
        EXPECT_EQ(a.currentTime(), 96);
        clock.advance(204);
        EXPECT_EQ(a.state(), QAbstractAnimation::Stopped);
    }
}

}  // namespace
}  // namespace qw
