/*
 * Checks list motion on a driven clock: rows that grow in and shrink away, the tint of a new
 * record row, and the pulse an element plays on request. Tests advance the clock by set amounts
 * that bracket a change from both sides. For a pulse, signal.request(key) opens a request; the
 * element with that key plays and finishes it, or a time limit ends it. Reduced motion skips the
 * movement, yet the callbacks and requests must still complete.
 */
#include "ui/haptics.h"
#include "ui/lists/animated_row_reveal.h"
#include "ui/lists/record_list_row.h"
#include "ui_test_support.h"

#include <QVariantAnimation>
#include <vector>

namespace qw {
namespace {

using test::UiFixture;

// A plain row that asks for 60 px of height.
class Plain : public QWidget {
public:
    // The expected heights below rest on this 60: a row half grown in is partway between 0 and 60.
    QSize sizeHint() const override { return {100, 60}; }
};
QWidget* content() { return new Plain; }

class RowRevealTest : public UiFixture {};

TEST_F(RowRevealTest, ANewRowWaitsThenGrowsInOverItsDuration) {
    struct Case {
        bool reduced;
        int at;  // ms after set-up
        // Negative stands for anywhere between 0 and 1, both excluded.
        double expected;
    };
    const Case cases[] = {
        {false, 0, 0.0},   {false, 176, 0.0},  // still waiting
        {false, 340, -1},                      // moving: strictly between
        {false, 560, 1.0}, {true, 0, 1.0},     // reduced motion: there at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reduced " << c.reduced << " at " << c.at);
        // Holds its own copy of the flag, since the source stays installed beyond this pass, and
        // is set first so that it applies from the row's creation.
        Motion::setReducedSource([r = c.reduced] { return r; });
        AnimatedRowReveal row(content(), {.entering = true}, window.get());
        row.resize(300, row.heightForWidth(300));
        clock->advance(c.at);
        if (c.expected < 0) {
            EXPECT_GT(row.value(), 0.0);
            EXPECT_LT(row.value(), 1.0);
            EXPECT_GT(row.heightForWidth(300), 0);
            EXPECT_LT(row.heightForWidth(300), 60);
        } else {
            EXPECT_DOUBLE_EQ(row.value(), c.expected);
            EXPECT_EQ(row.heightForWidth(300), int(60 * c.expected));
        }
    }
}

TEST_F(RowRevealTest, TwoRowsAddedTogetherMoveSideBySide) {
    AnimatedRowReveal a(content(), {.entering = true}, window.get());
    clock->advance(50);
    AnimatedRowReveal b(content(), {.entering = true}, window.get());
    // a is now 180 ms old and b 130. After the next 100 ms they are 280 and 230, so both move and
    // a is further along.
    clock->advance(130);  // a's wait is over, b's is not
    EXPECT_TRUE(a.isAnimating());
    EXPECT_FALSE(b.isAnimating());
    clock->advance(100);
    EXPECT_TRUE(a.isAnimating());
    EXPECT_TRUE(b.isAnimating());
    EXPECT_GT(a.value(), b.value());
}

TEST_F(RowRevealTest, AHiddenRowReportsOnceAfterTheFrameItReachedZero) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        Motion::setReducedSource([reduced] { return reduced; });
        int reports = 0;
        AnimatedRowReveal row(content(), {}, window.get());
        EXPECT_DOUBLE_EQ(row.value(), 1.0);
        row.setOptions({.hidden = true, .onHidden = [&] { ++reports; }});
        if (reduced) {
            EXPECT_EQ(row.progress(), 0.0) << "no slide";
            EXPECT_EQ(reports, 0) << "reported after the frame, not during it";
        } else {
            clock->advance(300);
            EXPECT_GT(row.progress(), 0.0);
            EXPECT_EQ(reports, 0) << "not before it is hidden";
        }
        // With motion this makes 340 ms: the slide reaches zero after the 300 ms mark and the
        // report follows within this step. With reduced motion it gives the pending report a frame
        // to arrive in.
        clock->advance(40);
        EXPECT_EQ(row.progress(), 0.0);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(row.heightForWidth(300), 0);
        // New options while still hidden do not report again.
        row.setOptions({.hidden = true, .onHidden = [&] { ++reports; }});
        clock->advance(50);
        EXPECT_EQ(reports, 1);
    }
}

TEST_F(RowRevealTest, ARowShownAgainMidwayGoesBackWithoutReporting) {
    int reports = 0;
    AnimatedRowReveal row(content(), {}, window.get());
    row.setOptions({.hidden = true, .onHidden = [&] { ++reports; }});
    clock->advance(160);
    const double midway = row.progress();
    EXPECT_LT(midway, 1.0);
    // The callback given with the hide must not fire later either: the test ends 560 ms after the
    // hide, well past the 340 ms by which an undisturbed one has reported.
    row.setOptions({.hidden = false});
    clock->advance(400);
    EXPECT_DOUBLE_EQ(row.value(), 1.0);
    EXPECT_EQ(reports, 0);
}

TEST_F(RowRevealTest, TheScaleStyleKeepsItsHeight) {
    AnimatedRowReveal row(content(), {.entering = true, .scaleStyle = true}, window.get());
    // Takes its full 60 px while value() is still 0, so rows around it need not shift; the default
    // style would give 0 here.
    EXPECT_EQ(row.heightForWidth(300), 60);
    EXPECT_DOUBLE_EQ(row.value(), 0.0);
}

TEST_F(RowRevealTest, ANewRecordRowIsTintedUntilItIsRemoved) {
    RecordListRow fresh(content(), true, false, false, {}, window.get());
    RecordListRow old(content(), false, false, false, {}, window.get());
    EXPECT_TRUE(fresh.highlighted());
    EXPECT_FALSE(old.highlighted());
    // Past the 560 ms by which a row has grown in, so the tint outlasts the entrance.
    clock->advance(600);
    EXPECT_TRUE(fresh.highlighted());
    int reports = 0;
    fresh.setRemoving(true, [&] { ++reports; });
    EXPECT_FALSE(fresh.highlighted()) << "removal ends the highlight at once";
    clock->advance(400);
    EXPECT_EQ(reports, 1);

    // Left alone, the tint fades out by itself.
    RecordListRow later(content(), true, false, false, {}, window.get());
    // Counted from this row's own creation: the tint is still there at 600 ms and gone by 2200.
    clock->advance(2200);
    EXPECT_FALSE(later.highlighted());
}

// --- pulse ----------------------------------------------------------------

class PulseTest : public UiFixture {
public:
    PulseTest() {
        // The sink is shared and captures this, so the destructor has to clear it before the
        // fixture goes away.
        Haptics::setSink([this](Haptics::Kind k) { haptics.push_back(k); });
    }
    ~PulseTest() override { Haptics::setSink({}); }
    PulseSignal signal;
    std::vector<Haptics::Kind> haptics;
};

TEST_F(PulseTest, ThePulsingElementCompletesTheRequest) {
    PulseOnSignal tile(QStringLiteral("t1"), content(), window.get(), &signal);
    PulseOnSignal other(QStringLiteral("t2"), content(), window.get(), &signal);
    auto done = test::track(signal.request(QStringLiteral("t1")));
    clock->advance(16);
    EXPECT_TRUE(tile.isPulsing());
    EXPECT_FALSE(other.isPulsing());
    EXPECT_EQ(haptics, std::vector<Haptics::Kind>{Haptics::Kind::light}) << "felt once, by the pulsing element";
    // 16 + 350 = 366 ms, about half of the 700 ms run, so the request is still open. The next 400
    // ms lead to 766, past the run but short of the 1.2 s limit.
    clock->advance(350);
    EXPECT_GT(tile.t(), 0.3);
    EXPECT_FALSE(done->done);
    clock->advance(400);
    EXPECT_TRUE(done->done) << "finished with its 700 ms run, before the 1.2 s wait";
    EXPECT_FALSE(signal.value().isValid());
}

TEST_F(PulseTest, RequestsNobodyAnswersEndAfterTheWait) {
    // Keeps the animation clock running between the cases (an idle driver
    // would restart with the whole elapsed time as its first step).
    QVariantAnimation keepAlive;
    keepAlive.setDuration(1000);
    keepAlive.setLoopCount(-1);
    keepAlive.start();
    struct Case {
        const char* name;
        bool tileDone;
    };
    for (const Case c : {Case{"no such key", false}, Case{"tile already done", true}}) {
        SCOPED_TRACE(c.name);
        PulseOnSignal tile(QStringLiteral("t1"), content(), window.get(), &signal);
        tile.setDone(c.tileDone);
        // No element has the key t9, and a tile marked done does not answer to t1. Both requests
        // run into the 1.2 s limit, which the checks at 1150 and 1250 ms enclose.
        auto done = test::track(signal.request(QString::fromLatin1(c.tileDone ? "t1" : "t9")));
        clock->advance(1150);
        EXPECT_FALSE(done->done);
        EXPECT_FALSE(tile.isPulsing());
        clock->advance(100);
        EXPECT_TRUE(done->done);
        EXPECT_FALSE(signal.value().isValid()) << "the signal is cleared";
        EXPECT_TRUE(haptics.empty()) << "nothing played, nothing felt";
    }
}

TEST_F(PulseTest, AnElementRemovedMidPulseCompletesAtOnce) {
    auto tile = std::make_unique<PulseOnSignal>(QStringLiteral("t1"), content(), window.get(), &signal);
    auto done = test::track(signal.request(QStringLiteral("t1")));
    clock->advance(200);
    EXPECT_FALSE(done->done);
    // Destroyed at 200 ms, inside its 700 ms run. The request must finish within the next 16 ms
    // step, or its caller would be held until the limit.
    tile.reset();
    clock->advance(16);
    EXPECT_TRUE(done->done);
}

TEST_F(PulseTest, ReducedMotionCompletesWithoutPlaying) {
    Motion::setReducedSource([] { return true; });
    PulseOnSignal tile(QStringLiteral("t1"), content(), window.get(), &signal);
    auto done = test::track(signal.request(QStringLiteral("t1")));
    clock->advance(16);
    // Done after 16 ms, so the tile did answer; an unanswered request would stay open for 1.2 s.
    EXPECT_TRUE(done->done);
    EXPECT_FALSE(tile.isPulsing());
    EXPECT_TRUE(haptics.empty());
}

}  // namespace
}  // namespace qw
