// The search overlay driven by key events in a test window, over fake sources.
#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/spark/spark.h"
#include "features/spark/spark_result_row.h"
#include "features/todos/linked_record.h"
#include "support/wait_until.h"
#include "ui/app_router.h"
#include "ui/display/display_kit.h"
#include "ui/overlay_host.h"
#include "ui/running_border.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace qw::test {
namespace {

// The id doubles as the title, so a test can name a row once and compare `results()` or `opened`
// by id alone.
SparkTarget record(const QString& id) {
    SparkTarget t = SparkTarget::forRecord(TodoLinkType::client, id);
    t.title = id;
    return t;
}

// The id is the same for any sum; the value lives in the title. That is why the copy test expects
// the title "36,00" as the copied text, and not the id.
SparkTarget calculation(const QString& value) {
    SparkTarget t;
    t.kind = SparkKind::hesap;
    t.id = QStringLiteral("hesap");
    t.title = value;
    return t;
}

// Answers each query with its rows; a query listed in `slow` waits on `slowTimers`.
struct FakeSources {
    // Time here moves when a test calls advance(), so the edge between 179 ms and 180 ms can be
    // checked exactly. The overlay gets this source as its `timers`.
    ManualTimerSource debounce;
    // Kept apart from `debounce`, so a test can release a held answer without also firing a
    // pending debounce, or the other way round.
    ManualTimerSource slowTimers;
    // Holds the text as the source received it, before trimming: a search for " ab " is recorded
    // with its spaces.
    QStringList calls;
    // Looked up by the untrimmed text, while `rows` is looked up by the trimmed one. A slow query
    // with spaces around it must be listed here with them.
    std::map<QString, std::chrono::milliseconds> slow;
    std::map<QString, std::vector<SparkTarget>> rows;
    std::vector<SparkTarget> opened;
    // One entry for each close call. The optional is stored whole, so a test can tell a close that
    // carries a chosen row from one that carries none.
    std::vector<std::optional<SparkTarget>> closed;

    // The callbacks hold a pointer to this object, so each SparkDeps made here, and each copy of
    // it, reports into the same lists.
    SparkDeps deps() {
        SparkDeps d;
        d.timers = &debounce;
        // `text` is taken by value so that it lives in the coroutine and is still there after the
        // pause. The rows are read after the pause too, so a slow query answers with what `rows`
        // holds when it resumes. A query without rows answers with an empty list.
        const auto answer = [this](QString text) -> QCoro::Task<std::vector<SparkTarget>> {
            calls << text;
            // A query that is not listed skips the pause and answers without suspending, which is
            // how a later search can overtake a slow earlier one.
            if (const auto it = slow.find(text); it != slow.end()) {
                QCoro::Task<void> pause = pauseOn(slowTimers, it->second);
                co_await std::move(pause);
            }
            // A copy: the value given to co_return is moved from.
            std::vector<SparkTarget> out = rows[text.trimmed()];
            co_return out;
        };
        d.globalSearch = answer;
        // The kinds and the limit are dropped: picker tests get the rows exactly as set up, and a
        // row of another kind or one beyond the limit would not be filtered out here.
        d.scopedSearch = [answer](QString text, QSet<TodoLinkType>, int) { return answer(std::move(text)); };
        d.open = [this](const SparkTarget& t) { opened.push_back(t); };
        d.close = [this](std::optional<SparkTarget> t) { closed.push_back(std::move(t)); };
        return d;
    }
};

class SparkOverlayTest : public ::testing::Test {
protected:
    // The window has to be shown, because a child widget does not count as visible, and cannot
    // take focus, while its window is hidden.
    void SetUp() override {
        window_.resize(900, 700);
        window_.show();
    }

    // The window is the parent and owns the overlay, so tests do not delete what they get from
    // here. Focus is given after show(), so the box starts out as it would for a user about to
    // type.
    Spark* make(SparkOptions options = {}) {
        auto* spark = new Spark(std::move(options), sources_.deps(), &window_);
        spark->setGeometry(100, 50, 640, 500);
        spark->show();
        spark->input()->setFocus();
        return spark;
    }

    // The dialog use on the window's overlay host, closing itself.
    SparkOverlayLayer* openDialog() {
        OverlayHost::install(&window_);
        SparkDeps deps = sources_.deps();
        // With no close callback the layer has to end itself, and `sources_.closed` stays empty
        // however the dialog ends.
        deps.close = {};
        SparkOverlayLayer* layer = openSparkRoute(&window_, QString(), deps);
        QCoreApplication::processEvents();
        return layer;
    }

    // Keys go to the line edit, not to the overlay, so a test also covers who gets the key: the
    // arrows and Enter must be taken from the box while there are rows, and left to it when there
    // are none.
    void key(Spark* s, Qt::Key k) { QTest::keyClick(s->input(), k); }
    // Several rounds, because handling one event may post another. Meant for checks that something
    // did not happen, where waitUntil() has no change to wait for.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    QWidget window_;
    FakeSources sources_;
};

TEST_F(SparkOverlayTest, TypingWithinTheDebounceRunsOneSearchForTheLastText) {
    Spark* s = make();
    sources_.rows["abc"] = {record("c1")};
    QTest::keyClicks(s->input(), QStringLiteral("ab"));
    sources_.debounce.advance(100ms);
    QTest::keyClick(s->input(), Qt::Key_C);
    // The "c" restarted the delay: by now 100 + 179 = 279 ms have passed since the "b" and still
    // no search has run. The next millisecond makes it 180 ms after the last key.
    sources_.debounce.advance(179ms);
    EXPECT_TRUE(sources_.calls.isEmpty());
    sources_.debounce.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 1; }));
    // The whole list is compared, so a search for "a" or "ab" along the way would fail here.
    EXPECT_EQ(sources_.calls, QStringList{"abc"});
    EXPECT_TRUE(s->raised());
}

TEST_F(SparkOverlayTest, ASlowEarlierSearchNeverOverwritesALaterOne) {
    Spark* s = make();
    sources_.rows["ab"] = {record("old")};
    sources_.rows["abc"] = {record("new")};
    // Holds the answer for "ab" until `slowTimers` is advanced, so "abc" is sure to arrive first.
    sources_.slow["ab"] = 500ms;
    // Calling search() directly skips the debounce. Both searches are under way before either
    // result is looked at.
    detach(s->search(QStringLiteral("ab")), s, QStringLiteral("test"));
    detach(s->search(QStringLiteral("abc")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return !s->results().empty(); }));
    EXPECT_EQ(s->results().front().id, QStringLiteral("new"));
    // Now the outdated answer arrives. It must be dropped: the rows stay those of "abc", and the
    // overlay must not be left loading.
    sources_.slowTimers.advance(500ms);
    settle();
    ASSERT_EQ(s->results().size(), 1u);
    EXPECT_EQ(s->results().front().id, QStringLiteral("new"));
    EXPECT_FALSE(s->loading());
}

// The list box grows to its rows over 220 ms; the highlight's accent bar grows on the new
// row while it shrinks on the old one over 160 ms.
TEST_F(SparkOverlayTest, TheListGrowsToItsRowsAndTheHighlightBarMovesOverTime) {
    // Animation time is stepped by hand, so heights and bars can be read at chosen moments instead
    // of after real waits.
    AnimClock clock;
    Spark* s = make();
    sources_.rows["ann"] = {record("c1"), record("c2"), record("c3")};
    detach(s->search(QStringLiteral("ann")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 3; }));
    // 71 * 3 - 1 + 12 = 224, so the half-way mark used below is 112.
    const int full = Spark::contentHeight(3);
    EXPECT_LT(s->scrollArea()->height(), full);
    // Half of the 220 ms. A linear growth would stand at about half the height here, which the
    // next check rules out.
    clock.advance(110);
    EXPECT_GT(s->scrollArea()->height(), full / 2) << "eased out: more than half way at half time";
    EXPECT_LT(s->scrollArea()->height(), full);
    // 110 + 120 = 230 ms, just past the end of the growth, so the height must be exact and not
    // merely close.
    clock.advance(120);
    EXPECT_EQ(s->scrollArea()->height(), full);

    // Lets the bar on the first row finish its own 160 ms, so that the move below starts from a
    // full 1.0.
    clock.advance(200);
    EXPECT_DOUBLE_EQ(s->list()->selection(0), 1.0);
    key(s, Qt::Key_Down);
    // Read before the clock moves: the highlight has already changed rows, but the new bar starts
    // from nothing.
    EXPECT_DOUBLE_EQ(s->list()->selection(1), 0.0);
    clock.advance(80);
    EXPECT_GT(s->list()->selection(1), 0.2);
    EXPECT_LT(s->list()->selection(1), 0.95);
    // Both bars follow one progress value: what the new row gains the old one loses, so they add
    // up to 1 at any moment of the move.
    EXPECT_NEAR(s->list()->selection(0), 1.0 - s->list()->selection(1), 1e-9);
    // 80 + 100 = 180 ms, past the 160 ms. The third row is checked as well, since it took no part
    // in the move.
    clock.advance(100);
    EXPECT_DOUBLE_EQ(s->list()->selection(1), 1.0);
    EXPECT_DOUBLE_EQ(s->list()->selection(0), 0.0);
    EXPECT_DOUBLE_EQ(s->list()->selection(2), 0.0);
}

// The bar eases out: most of its way is done in the first half of its 160 ms.
TEST_F(SparkOverlayTest, TheHighlightBarEasesOut) {
    AnimClock clock;
    Spark* s = make();
    sources_.rows["ann"] = {record("c1"), record("c2")};
    detach(s->search(QStringLiteral("ann")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 2; }));
    // Ends the list growth and the first row's own bar, so the marks below measure the move alone.
    clock.advance(500);
    key(s, Qt::Key_Down);
    // At 40 ms a linear bar would be at 40 / 160 = 0.25, far from the expected 0.600, so the
    // tolerance of 0.01 cannot hide a wrong curve.
    const struct {
        int ms;
        double grown;  // linear would be ms / 160
    } marks[] = {{40, 0.600}, {80, 0.875}, {120, 0.976}, {160, 1.0}};
    int now = 0;
    for (const auto& m : marks) {
        SCOPED_TRACE(m.ms);
        // The marks count from the key press, but advance() takes a step, so the time already
        // passed is subtracted: 40, then 80 - 40 = 40, and so on.
        clock.advance(m.ms - now);
        now = m.ms;
        EXPECT_NEAR(s->list()->selection(1), m.grown, 0.01);
    }
}

TEST_F(SparkOverlayTest, ShortQueriesSearchNothingAndOnlyAnEmptyBoxCentresTheCard) {
    Spark* s = make();
    sources_.rows["ab"] = {record("c1")};
    // The spaces reach the source untouched, as the recorded calls at the end show; the fake trims
    // them itself to find its rows.
    detach(s->search(QStringLiteral(" ab ")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return !s->results().empty(); }));
    // One letter is too short to search. It clears the old rows without asking the sources, so it
    // is missing from the recorded calls.
    detach(s->search(QStringLiteral("a")), s, QStringLiteral("test"));
    settle();
    EXPECT_TRUE(s->results().empty());
    EXPECT_TRUE(s->raised()) << "a query being edited keeps the card up";
    // A single digit is searched although a single letter is not. The empty query follows at once
    // and puts the card back in the centre.
    detach(s->search(QStringLiteral("7")), s, QStringLiteral("test"));
    detach(s->search(QString()), s, QStringLiteral("test"));
    settle();
    EXPECT_FALSE(s->raised());
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the list would split the macro's arguments.
    EXPECT_EQ(sources_.calls, (QStringList{" ab ", "7"}));
}

TEST_F(SparkOverlayTest, ArrowsWrapOverTheRowsAndEnterOpensTheHighlightedOne) {
    Spark* s = make();
    // The calculation row is an ordinary stop for the arrows: it is row 0 and highlighted first.
    sources_.rows["ab"] = {calculation("36"), record("c1"), record("c2")};
    detach(s->search(QStringLiteral("ab")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 3; }));
    EXPECT_EQ(s->highlighted(), 0);
    // Up from row 0 wraps to the last row, 2, and Down from there wraps back to 0.
    key(s, Qt::Key_Up);
    EXPECT_EQ(s->highlighted(), 2);
    key(s, Qt::Key_Down);
    EXPECT_EQ(s->highlighted(), 0);
    key(s, Qt::Key_Down);
    key(s, Qt::Key_Down);
    EXPECT_EQ(s->highlighted(), 2);
    key(s, Qt::Key_Return);
    settle();
    // Opening a row also closes the overlay, and each is reported exactly once for one Enter.
    ASSERT_EQ(sources_.closed.size(), 1u);
    ASSERT_EQ(sources_.opened.size(), 1u);
    EXPECT_EQ(sources_.opened[0].id, QStringLiteral("c2"));
}

TEST_F(SparkOverlayTest, RowsOpenThroughTheRouterAndTheCalculationRowCopiesItsValue) {
    QStackedWidget stack;
    AppRouter router(&stack);
    router.addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QLabel(); });
    router.addRoute(QStringLiteral("/clients/:id"), [](const RouteMatch&) { return new QLabel(); });
    router.go(QStringLiteral("/"));
    QString copied;
    // The openers are shared beyond this test, so the old ones are put back by the guard below.
    // The guard is declared after `copied` and so runs before it is destroyed, which matters
    // because the test's opener writes into it.
    const SparkOpeners saved = sparkOpeners();
    SparkOpeners openers = saved;
    openers.copyText = [&copied](const QString& t) { copied = t; };
    setSparkOpeners(openers);
    const auto restore = qScopeGuard([&saved] { setSparkOpeners(saved); });

    const auto openRow = [&](const QString& query, Qt::Key down) {
        SparkDeps deps = sources_.deps();
        // Without an `open` callback the overlay has to use its own way of opening a row, which
        // goes through the router or the shared openers.
        deps.open = {};
        deps.router = &router;
        auto* s = new Spark({}, deps, &window_);
        s->show();
        detach(s->search(query), s, QStringLiteral("test"));
        EXPECT_TRUE(waitUntil([&] { return s->results().size() == 2; }));
        // Key_unknown stands for no key: the highlight stays on row 0, the calculation. Key_Down
        // moves it to the record.
        if (down != Qt::Key_unknown) QTest::keyClick(s->input(), down);
        QTest::keyClick(s->input(), Qt::Key_Enter);
        // The overlay is gone before the callers wait for the outcome, so copying a value or going
        // to a page must not depend on it still being there.
        delete s;
    };
    sources_.rows["12*3"] = {calculation("36,00"), record("c1")};
    openRow(QStringLiteral("12*3"), Qt::Key_unknown);
    EXPECT_TRUE(waitUntil([&] { return copied == QStringLiteral("36,00"); }));
    // Copying leaves the router alone: the start page is still its one location.
    EXPECT_EQ(router.locations().size(), 1);
    openRow(QStringLiteral("12*3"), Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return router.locations().value(router.locations().size() - 1) == u"/clients/c1"; }))
        << router.locations().join(u',').toStdString();
}

TEST_F(SparkOverlayTest, WithNoRowsTheArrowsAndEnterBelongToTheBox) {
    Spark* s = make();
    // The debounce clock is not advanced, so no search runs and the list stays empty while the box
    // holds text.
    s->input()->setText(QStringLiteral("xyz"));
    s->input()->setCursorPosition(3);
    // The caret moves from 3 to 2, which shows that the line edit handled the key itself.
    key(s, Qt::Key_Left);
    EXPECT_EQ(s->input()->cursorPosition(), 2);
    // With nothing to open, Enter gives up the focus of the box but does not close the overlay.
    key(s, Qt::Key_Return);
    EXPECT_FALSE(s->input()->hasFocus());
    EXPECT_TRUE(sources_.closed.empty());
}

TEST_F(SparkOverlayTest, PickerUseCompletesWithTheChosenRowAndOpensNoActions) {
    SparkOptions picker;
    // A scope makes this a picker: a row is chosen and handed back, and its actions cannot be
    // opened. The Right key, a right click and a long press are each tried below.
    picker.scope = sparkLinkableKinds();
    Spark* s = make(picker);
    sources_.rows["ann"] = {record("c1"), record("c2")};
    detach(s->search(QStringLiteral("ann")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 2; }));
    key(s, Qt::Key_Right);
    QTest::mouseClick(s->list(), Qt::RightButton, {}, QPoint(50, Spark::rowTop(0) + 10));
    QTest::mousePress(s->list(), Qt::LeftButton, {}, QPoint(50, Spark::rowTop(1) + 10));
    // Past the long press: its timer has fired (a wait of its length alone loses on a busy machine).
    auto* hold = s->list()->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    // The list's hold timer is found as its direct QTimer child; the test stops here if there is
    // none, rather than using a null pointer.
    ASSERT_NE(hold, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !hold->isActive(); }));
    // Releasing after the hold must not count as a click, or row 1 would be picked now instead of
    // by the Enter below.
    QTest::mouseRelease(s->list(), Qt::LeftButton, {}, QPoint(50, Spark::rowTop(1) + 10));
    EXPECT_EQ(s->expandedRow(), -1);
    EXPECT_TRUE(sources_.closed.empty()) << "a long press opens nothing, and picks nothing either";
    key(s, Qt::Key_Down);
    key(s, Qt::Key_Return);
    ASSERT_EQ(sources_.closed.size(), 1u);
    // A picker delivers its choice as the value of the close call. `open` is not used, so `opened`
    // stays empty.
    ASSERT_TRUE(sources_.closed[0].has_value());
    EXPECT_EQ(sources_.closed[0]->id, QStringLiteral("c2"));
    EXPECT_TRUE(sources_.opened.empty());
}

TEST_F(SparkOverlayTest, TheEmbeddedPickerHandsAQueryThatFoundRowsToItsHost) {
    QStringList escalated;
    std::vector<SparkTarget> picked;
    SparkOptions embedded;
    embedded.scope = sparkLinkableKinds();
    embedded.embedded = true;
    embedded.onEscalate = [&escalated](const QString& q) { escalated << q; };
    embedded.onPick = [&picked](const SparkTarget& t) { picked.push_back(t); };
    Spark* s = make(embedded);
    sources_.rows["ann"] = {record("c1")};
    detach(s->search(QStringLiteral("ann")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return !escalated.isEmpty(); }));
    // The rows belong to the host once the query is handed over, so the embedded list does not
    // show them as well.
    EXPECT_TRUE(s->results().empty());
    // A query that finds nothing is not handed over, so the host's list still holds just "ann"
    // afterwards.
    detach(s->search(QStringLiteral("zzz")), s, QStringLiteral("test"));
    settle();
    EXPECT_EQ(escalated, QStringList{"ann"});
    // In embedded use a chosen row goes to `onPick`. There is no overlay to close, so nothing is
    // reported as closed.
    s->openResult(record("c9"));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_TRUE(sources_.closed.empty());
}

TEST_F(SparkOverlayTest, TheInlineListTakesAtMostItsShareOfTheWindowHeight) {
    SparkOptions embedded;
    embedded.scope = sparkLinkableKinds();
    embedded.embedded = true;
    // No `onEscalate` is set this time, so the rows that are found stay in the inline list and its
    // height can be measured.
    Spark* s = make(embedded);
    std::vector<SparkTarget> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(record(QStringLiteral("c%1").arg(i)));
    sources_.rows["ten"] = ten;
    sources_.rows["two"] = {record("a"), record("b")};
    // The list gets the smallest of its content, 45 % of the window height and 340. Ten rows need
    // 71 * 10 - 1 + 12 = 721: at 1000 the fixed 340 decides, at 600 the share does (270). Two rows
    // need 153 and fit whole.
    struct Case {
        int windowHeight;
        const char* query;
        int listHeight;
    } cases[] = {
        {1000, "ten", 340},  // 45 % would be 450
        {600, "ten", 270},
        {1000, "two", Spark::contentHeight(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowHeight);
        window_.resize(900, c.windowHeight);
        // The limit depends on the window height, so the search must not start before the resize
        // has taken effect.
        ASSERT_TRUE(waitUntil([&] { return window_.height() == c.windowHeight; }));
        detach(s->search(QString::fromLatin1(c.query)), s, QStringLiteral("test"));
        ASSERT_TRUE(waitUntil([&] { return !s->loading(); }));
        settle();
        EXPECT_EQ(s->listHeight(), c.listHeight);
        // Overflow means the content is higher than the list: 270 against 721 does overflow, 153
        // against 153 does not.
        EXPECT_EQ(s->overflowing(), c.listHeight < Spark::contentHeight(int(s->results().size())));
    }
}

TEST_F(SparkOverlayTest, AnOpenActionBlockCanMakeTheListOverflow) {
    SparkDeps deps = sources_.deps();
    deps.actionsFor = [](SparkTarget) -> QCoro::Task<std::vector<SparkAction>> {
        std::vector<SparkAction> out(5);
        for (size_t i = 0; i < out.size(); ++i) out[i].label = QString::number(i);
        co_return out;
    };
    auto* s = new Spark({}, deps, &window_);
    s->setGeometry(0, 0, 640, 600);
    s->show();
    // Chosen between the two states: three rows need 224 and fit, but with five open actions the
    // content is 448.
    s->setMaxListHeight(300);
    sources_.rows["ab"] = {record("c1"), record("c2"), record("c3")};
    detach(s->search(QStringLiteral("ab")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 3; }));
    EXPECT_FALSE(s->overflowing()) << "three rows fit";
    EXPECT_EQ(s->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    detach(s->loadActions(0), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->actions().size() == 5; }));
    // Each action takes 44, with 1 between neighbours: five actions add 220 + 4 to the 224 of the
    // rows.
    EXPECT_EQ(s->listContentHeight(), Spark::contentHeight(3) + 5 * 44 + 4);
    EXPECT_EQ(s->listHeight(), 300);
    EXPECT_TRUE(s->overflowing());
    EXPECT_EQ(s->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(SparkOverlayTest, TheHistoryButtonTogglesRecentsAndASearchReplacesThem) {
    SparkDeps deps = sources_.deps();
    deps.recentRecords = []() -> QCoro::Task<std::vector<SparkTarget>> { co_return std::vector{record("r1")}; };
    auto* s = new Spark({}, deps, &window_);
    s->show();
    detach(s->loadRecent(), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 1; }));
    EXPECT_TRUE(s->showingRecents());
    // Asking again while the recents are shown switches them off and lets the card return to the
    // centre.
    detach(s->loadRecent(), s, QStringLiteral("test"));
    settle();
    EXPECT_TRUE(s->results().empty());
    EXPECT_FALSE(s->raised());
}

TEST_F(SparkOverlayTest, RecentsSwitchedOffBeforeTheyArriveStayAwayAndASearchReplacesShownOnes) {
    SparkDeps deps = sources_.deps();
    // Counts the calls so that the first one alone is held back on `slowTimers`.
    int loads = 0;
    deps.recentRecords = [this, &loads]() -> QCoro::Task<std::vector<SparkTarget>> {
        // The first load is slow; later ones answer at once.
        if (loads++ == 0) {
            QCoro::Task<void> pause = pauseOn(sources_.slowTimers, 500ms);
            co_await std::move(pause);
        }
        co_return std::vector{record("r1")};
    };
    auto* s = new Spark({}, deps, &window_);
    s->show();

    detach(s->loadRecent(), s, QStringLiteral("test"));
    // Can be checked without waiting, because the load has already run up to its pause.
    EXPECT_TRUE(s->loading());
    // Switches the recents off while their load is still held. The overlay must stop loading right
    // away and not wait for an answer it will drop.
    detach(s->loadRecent(), s, QStringLiteral("test"));
    EXPECT_FALSE(s->showingRecents());
    EXPECT_FALSE(s->loading()) << "nothing is awaited any more";
    sources_.slowTimers.advance(500ms);
    settle();
    EXPECT_TRUE(s->results().empty()) << "the late recents are dropped";
    EXPECT_FALSE(s->raised());

    detach(s->loadRecent(), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 1; }));
    EXPECT_TRUE(s->showingRecents());
    sources_.rows["ab"] = {record("found")};
    // Goes through the box this time, so the debounce has to pass before the search starts.
    s->input()->setText(QStringLiteral("ab"));
    sources_.debounce.advance(180ms);
    // Waits for the id and not for a count: the recents shown before also have exactly one row.
    ASSERT_TRUE(waitUntil([&] { return !s->results().empty() && s->results().front().id == "found"; }));
    EXPECT_FALSE(s->showingRecents());
    EXPECT_TRUE(s->raised());
}

TEST_F(SparkOverlayTest, ActionListsOpenUnderTheirRowAndTheHighlightStopsAtTheirEnds) {
    SparkDeps deps = sources_.deps();
    std::vector<QString> ran;
    // Three kinds of outcome in one fake: no actions for the id "empty", two plain actions, and a
    // third that takes a delay and so unfolds presets instead of running.
    deps.actionsFor = [](SparkTarget t) -> QCoro::Task<std::vector<SparkAction>> {
        std::vector<SparkAction> out;
        if (t.id == u"empty") co_return out;
        for (const char* label : {"one", "two"}) {
            SparkAction a;
            a.label = QString::fromLatin1(label);
            out.push_back(a);
        }
        SparkAction snooze;
        snooze.label = QStringLiteral("snooze");
        snooze.runWithDelay = [](QWidget*, std::chrono::seconds) -> QCoro::Task<void> { co_return; };
        out.push_back(snooze);
        co_return out;
    };
    // Records the label instead of running the action, so the test can see what was chosen and
    // when.
    deps.runChosen = [&ran](const SparkAction& a) { ran.push_back(a.label); };
    auto* s = new Spark({}, deps, &window_);
    s->setGeometry(0, 0, 640, 600);
    s->show();
    sources_.rows["ab"] = {record("c1"), record("empty"), record("c3")};
    detach(s->search(QStringLiteral("ab")), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->results().size() == 3; }));
    QTest::keyClick(s->input(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return s->actions().size() == 3; }));
    EXPECT_EQ(s->expandedRow(), 0);
    // The open block pushes the next row down: 77 + 3 * 44 + 2 = 211, the 2 being the gaps between
    // three actions.
    EXPECT_EQ(s->rowTopNow(1), Spark::rowTop(1) + 3 * 44 + 2);
    QTest::keyClick(s->input(), Qt::Key_Up);
    EXPECT_EQ(s->highlightedAction(), 0) << "no wrap above the first action";
    // Five presses on three actions: the first two reach index 2 and the rest must leave it there.
    for (int i = 0; i < 5; ++i) QTest::keyClick(s->input(), Qt::Key_Down);
    EXPECT_EQ(s->highlightedAction(), 2) << "no wrap below the last action";
    // The snooze action unfolds its six presets right under it and highlights the first.
    QTest::keyClick(s->input(), Qt::Key_Return);
    // 3 actions + 6 presets = 9. The snooze action is at index 2, so the first preset is at 3.
    EXPECT_EQ(s->visibleActions().size(), 9u);
    EXPECT_EQ(s->highlightedAction(), 3);
    // Back up to the snooze action itself. Enter on it a second time folds the presets away and
    // keeps the highlight at 2, and so far nothing has been run.
    QTest::keyClick(s->input(), Qt::Key_Up);
    QTest::keyClick(s->input(), Qt::Key_Return);
    EXPECT_EQ(s->visibleActions().size(), 3u);
    EXPECT_EQ(s->highlightedAction(), 2);
    EXPECT_TRUE(ran.empty());
    // A row without actions folds again; the left arrow closes an open list.
    detach(s->loadActions(1), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return !s->loadingActions(); }));
    EXPECT_EQ(s->expandedRow(), -1);
    detach(s->loadActions(2), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->actions().size() == 3; }));
    QTest::keyClick(s->input(), Qt::Key_Left);
    EXPECT_EQ(s->expandedRow(), -1);
    detach(s->loadActions(2), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return s->actions().size() == 3; }));
    // A freshly opened list starts at its first action, so one Down reaches "two".
    QTest::keyClick(s->input(), Qt::Key_Down);
    QTest::keyClick(s->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<QString>{"two"});
    EXPECT_EQ(sources_.closed.size(), 1u) << "the overlay closes before an action runs";
}

TEST_F(SparkOverlayTest, TheDialogLayerCentresTheCardRaisesItForResultsAndClosesOnATapBeside) {
    sources_.rows["ann"] = {record("c1"), record("c2")};
    // The layer is deleted when it closes, so it is held in a QPointer that turns null instead of
    // dangling.
    QPointer<SparkOverlayLayer> layer = openDialog();
    ASSERT_TRUE(layer);
    Spark* s = layer->spark();
    EXPECT_LE(s->width(), 640);
    EXPECT_NEAR(s->geometry().center().y(), layer->rect().center().y(), 2);
    detach(s->search(QStringLiteral("ann")), s, QStringLiteral("test"));
    // The animation runs in real time here, hence the longer limit. The height below is read after
    // it: 52 + 1 + 153 = 206.
    ASSERT_TRUE(waitUntil([&] { return layer->alignment() == -0.75; }, 3000));
    EXPECT_EQ(s->height(), 52 + 1 + Spark::contentHeight(2));
    EXPECT_LT(s->geometry().top(), layer->height() / 4);
    // A point near the bottom left corner, clear of the card, which is centred across the layer
    // and now sits near its top.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, layer->height() - 5));
    EXPECT_TRUE(waitUntil([&] { return layer.isNull() || !layer->isVisible(); }));
}

// The dialog card casts the raised two-layer shadow and its edge loops every 3 s at any
// height; the inline picker has neither.
TEST_F(SparkOverlayTest, TheDialogCardCastsItsShadowAndItsEdgeLoopsInThreeSeconds) {
    sources_.rows["ann"] = {record("c1"), record("c2"), record("c3"), record("c4")};
    QPointer<SparkOverlayLayer> layer = openDialog();
    ASSERT_TRUE(layer);
    Spark* s = layer->spark();
    ASSERT_NE(s->shadow(), nullptr);
    EXPECT_EQ(s->shadow()->target(), s);
    // The shadow is a sibling of the card and not its child, since a child would be clipped to the
    // card's own rectangle.
    EXPECT_EQ(s->shadow()->parentWidget(), s->parentWidget());
    // Blur plus spread: 16 - 2 = 14. The offset of 8 is not counted in.
    EXPECT_EQ(s->shadow()->reach(), 14) << "the larger of the two shadows: (0, 8), blur 16, spread -2";
    auto* edge = s->findChild<RunningBorder*>();
    ASSERT_NE(edge, nullptr);
    settle();
    EXPECT_EQ(edge->loopPeriod(), 3000) << "header only";
    detach(s->search(QStringLiteral("ann")), s, QStringLiteral("test"));
    // Four rows bring the card from its header to at least 52 + 295 = 347. The way around the edge
    // is much longer then, yet one loop must still take the same time.
    ASSERT_TRUE(waitUntil([&] { return s->height() >= 52 + Spark::contentHeight(4); }, 3000));
    settle();
    EXPECT_EQ(edge->loopPeriod(), 3000) << "with four rows";
    layer->finish(std::nullopt);

    SparkOptions embedded;
    embedded.embedded = true;
    embedded.scope = sparkLinkableKinds();
    Spark* inlineSpark = make(embedded);
    EXPECT_EQ(inlineSpark->shadow(), nullptr);
    EXPECT_EQ(inlineSpark->findChild<RunningBorder*>(), nullptr);
}

// The overlay opens in the blurred dialog: labelled "common.spark", its barrier black at 62 %
// in the dark theme and 38 % in the light one; the live card only once the page is in; Escape before that still ends the overlay, and the dialog takes the page with it.
TEST_F(SparkOverlayTest, TheOverlayOpensInTheTintedDialogForTheTheme) {
    OverlayHost::install(&window_);
    const struct {
        const char* mode;
        double alpha;
    } themes[] = {{"dark", 0.62}, {"light", 0.38}};
    for (const auto& t : themes) {
        SCOPED_TRACE(t.mode);
        // The theme service is shared by the whole process, so the test resets it at the end to
        // keep the light theme from reaching later tests.
        ThemeService::instance().applyModeText(QString::fromLatin1(t.mode));
        SparkDeps deps = sources_.deps();
        deps.close = {};
        QPointer<SparkOverlayLayer> layer = openSparkRoute(&window_, QString(), deps);
        ASSERT_TRUE(layer);
        QPointer<BlurredDialogRoute> dialog = qobject_cast<BlurredDialogRoute*>(layer->parentWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->accessibleName(), translate(QStringLiteral("common.spark")));
        EXPECT_NEAR(dialog->barrier().alphaF(), t.alpha, 0.01);
        // The mask cuts off the alpha byte, which was compared above, and leaves red, green and
        // blue: all must be 0.
        EXPECT_EQ(dialog->barrier().rgb() & 0xFFFFFF, 0u);
        EXPECT_EQ(layer->size(), window_.size()) << "the page spans the window";
        // Escape is sent once the page is visible, so the loop covers the ordinary way out. Escape
        // before that is tried after it.
        ASSERT_TRUE(waitUntil([&] { return layer->isVisible(); }, 3000));
        QTest::keyClick(layer->spark()->input(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull() && layer.isNull(); }, 3000));
    }
    // Escape while the page is still coming in.
    SparkDeps deps = sources_.deps();
    deps.close = {};
    QPointer<SparkOverlayLayer> layer = openSparkRoute(&window_, QString(), deps);
    ASSERT_TRUE(layer);
    bool ended = false;
    QObject::connect(layer, &SparkOverlayLayer::finished, [&ended] { ended = true; });
    // Sent to the dialog, because the box is not visible yet and could not have been given the
    // key.
    QTest::keyClick(layer->parentWidget(), Qt::Key_Escape);
    EXPECT_TRUE(ended);
    // Deleted as soon as an event loop runs (the page had not come in, so nothing animates out).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(layer.isNull());
    ThemeService::resetInstance();
}

// Opened by the shortcut and typed into at once: the first letters land in the box, not in
// the dialog that is still coming in.
TEST_F(SparkOverlayTest, KeysTypedWhileTheDialogComesInReachTheBox) {
    OverlayHost::install(&window_);
    SparkDeps deps = sources_.deps();
    deps.close = {};
    QPointer<SparkOverlayLayer> layer = openSparkRoute(&window_, QString(), deps);
    ASSERT_TRUE(layer);
    ASSERT_FALSE(layer->isVisible()) << "still coming in";
    // The first key has to bring the page in at once and still reach the box, otherwise the text
    // would be "b" instead of "ab".
    QTest::keyClicks(layer->parentWidget(), QStringLiteral("ab"));
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->spark()->input()->text(), QStringLiteral("ab"));
    layer->finish(std::nullopt);
}

// A row takes 71 including a gap of 1, which the last row does without, and there is a padding of
// 6 above and below: two rows need 142 - 1 + 12 = 153. An empty list has no height at all, not
// even its padding.
TEST(SparkLayout, RowTopsFollowTheFixedRowHeights) {
    EXPECT_EQ(Spark::rowTop(0), 6);
    EXPECT_EQ(Spark::rowTop(3), 6 + 71 * 3);
    EXPECT_EQ(Spark::contentHeight(0), 0);
    EXPECT_EQ(Spark::contentHeight(2), 71 * 2 - 1 + 12);
}

TEST(SparkRowText, TheTitleEmphasisesEveryCharacterAFoldedQueryWordCovers) {
    // Emphasised runs in brackets.
    const auto shown = [](const QString& title, const QString& query) {
        QString out;
        for (const SparkTitleRun& run : SparkResultRow::highlightedTitle(title, query))
            out += run.highlighted ? QLatin1Char('[') + run.text + QLatin1Char(']') : run.text;
        return out;
    };
    // The cases cover matching that ignores case and accents but shows the title as written, words
    // in any order with punctuation skipped, overlapping matches ("aa" at 0 and at 1 in "aaa")
    // joined into one run, and queries of blanks or without a match, which leave the title plain.
    const struct {
        const char* title;
        const char* query;
        const char* shown;
    } cases[] = {
        {"Ali Veli", "ali", "[Ali] Veli"},
        {"Çağrı Usta", "CAGRI", "[Çağrı] Usta"},
        {"Veli Ali Kaya", "kaya (ali)", "Veli [Ali] [Kaya]"},
        {"aaa", "aa", "[aaa]"},
        {"Ali Veli", "   ", "Ali Veli"},
        {"Ali Veli", "zz", "Ali Veli"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(QString::fromUtf8(c.title), QString::fromUtf8(c.query)), QString::fromUtf8(c.shown)) << c.title;
}

TEST(SparkRowText, TheSecondLineStartsWithTheKindLabelAsTranslated) {
    SparkTarget client = SparkTarget::forRecord(TodoLinkType::client, QStringLiteral("c1"));
    // The trailing separator is deliberate: it must not add an empty piece after "Main St".
    client.subtitle = QStringLiteral("0532 · Main St ·  ");
    SparkTarget command = SparkTarget::withTarget(SparkKind::komut, QStringLiteral("screen:jobs"));
    SparkTarget setting = SparkTarget::withTarget(SparkKind::ayar, QStringLiteral("settings:theme"));
    setting.subtitle = QStringLiteral("Look");
    // A calculation is the exception among these rows: its line is just the sum that was typed,
    // with no kind label in front.
    SparkTarget sum = calculation(QStringLiteral("36"));
    sum.subtitle = QStringLiteral("12*3");
    struct Case {
        const char* name;
        SparkTarget row;
        QStringList texts;
    } cases[] = {
        {"record", client, {linkTypeMenuLabel(TodoLinkType::client), "0532", "Main St"}},
        {"command", command, {translate(QStringLiteral("common.spark"))}},
        {"setting", setting, {translate(QStringLiteral("menu.settings")), "Look"}},
        {"calculation", sum, {"12*3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SparkResultRow::secondLine(c.row), c.texts) << c.name;
}

}  // namespace
}  // namespace qw::test
