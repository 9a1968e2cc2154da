// The TV display screen's start-up on a fake display list and a fake slide
// stream: what each delivered list, stream error, load outcome and the
// screen's closing do to the screen's state.
#include "core/log.h"
#include "core/translations.h"
#include "features/tv/tv_display_start.h"

#include <QCoreApplication>
#include <coroutine>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qw {
namespace {

// Plays sequences of events against TvDisplayStart, with test doubles in place of the server.
// FakeTv supplies the display load and the slide stream; Gate holds the load suspended until a
// test releases it, and FakeFeed keeps the stream's callbacks so that a test can fire them by
// hand. A run calls start() first, then feeds events in the order under test, and reads the result
// from state() and the recorded toasts, routes and log lines. A suspended load refers to its
// FakeTv, so the gate has to be released before that object goes out of scope.
struct FakeDisplay {
    QString id;
};
struct FakeSlide {
    QString id;
};
using Start = TvDisplayStart<FakeDisplay, FakeSlide>;

// Holds the display load until the test lets it finish. The awaiter is a
// value pointing at the gate: GCC 12 awaits a copy of an awaitable named by reference.
struct Gate {
    struct Wait {
        Gate* gate;
        // Once the gate is open, a load passes through without suspending.
        bool await_ready() const { return gate->open; }
        // There is room for one waiting coroutine; a second would overwrite the first handle.
        void await_suspend(std::coroutine_handle<> h) const { gate->waiting = h; }
        void await_resume() const {}
    };
    Wait wait() { return {this}; }
    std::coroutine_handle<> waiting;
    bool open = false;
    // Opens the gate before resuming, so later waits pass straight through. The handle is emptied
    // first, which makes a second release harmless: the table test releases once more after every
    // case. The resumed load runs inside this call.
    void release() {
        open = true;
        if (auto h = std::exchange(waiting, {})) h.resume();
    }
};

struct FakeFeed : ListStream<FakeSlide>::Source {
    void start(ListStream<FakeSlide>::OnList list, ListStream<FakeSlide>::OnError error,
               ListStream<FakeSlide>::OnDone) override {
        onList = std::move(list);
        onError = std::move(error);
    }
    // Drops the callbacks as well as noting the stop, so an event fired after closing has nobody
    // to reach.
    void stop() override {
        stopped = true;
        onList = {};
        onError = {};
    }
    ListStream<FakeSlide>::OnList onList;
    ListStream<FakeSlide>::OnError onError;
    bool stopped = false;
};

struct FakeTv : Start::Source {
    QCoro::Task<std::vector<FakeDisplay>> displays() override {
        // Counted before the suspension, so a load that is still held already shows as started.
        ++loadsStarted;
        co_await gate.wait();
        // The failure flag and the list are read only after the gate opens, so a test may set them
        // after start() and just before the release.
        if (fail) throw std::runtime_error("offline");
        auto copy = list;
        co_return copy;
    }
    ListStream<FakeSlide> watchSlides(const QString& displayId) override {
        watchedId = displayId;
        // A snapshot of the load at the moment of subscribing; these two values prove the order of
        // the steps. The count starts at -1, which means no subscription was made.
        loadsStartedAtWatch = loadsStarted;
        loadPendingAtWatch = !gate.open;
        // The stream shares the feed with this object, so the test can still fire events and check
        // the stop after the stream is gone.
        return ListStream<FakeSlide>(feed);
    }
    Gate gate;
    std::vector<FakeDisplay> list;
    bool fail = false;
    int loadsStarted = 0;
    int loadsStartedAtWatch = -1;
    bool loadPendingAtWatch = false;
    QString watchedId;
    std::shared_ptr<FakeFeed> feed = std::make_shared<FakeFeed>();
};

QString ids(const std::vector<FakeSlide>& slides) {
    QStringList out;
    for (const FakeSlide& s : slides) out << s.id;
    return out.join(',');
}

// The reverse of ids(): "a,b" gives two slides and "" gives none. Without skipping empty parts, ""
// would become one slide with an empty id.
std::vector<FakeSlide> slides(const QString& joined) {
    std::vector<FakeSlide> out;
    for (const QString& id : joined.split(',', Qt::SkipEmptyParts)) out.push_back({id});
    return out;
}

class TvDisplayStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps only this screen's lines, so other logging cannot upset the exact comparison of
        // the log.
        log::setSink([this](const QString& line) {
            if (line.startsWith(QStringLiteral("[TV]"))) logged << line;
        });
    }
    // The sink captures the fixture and must not outlast it.
    void TearDown() override { log::setSink({}); }
    QStringList logged;
};

TEST_F(TvDisplayStartTest, StartsTheLoadWithoutWaitingThenSubscribesToTheDisplaysSlides) {
    FakeTv tv;
    // No callbacks are given, so this also covers a start-up that has nobody to notify.
    Start start(QStringLiteral("d2"), tv, {});
    start.start();
    EXPECT_EQ(tv.watchedId, "d2");
    // One load was already started, and was still held, when the stream was opened: the load comes
    // first but is not waited for.
    EXPECT_EQ(tv.loadsStartedAtWatch, 1);
    EXPECT_TRUE(tv.loadPendingAtWatch);
    EXPECT_TRUE(start.state().loading);
    EXPECT_FALSE(start.state().display.has_value());
    tv.list = {{QStringLiteral("d1")}, {QStringLiteral("d2")}};
    tv.gate.release();
    EXPECT_TRUE(start.state().display.has_value());
}

TEST_F(TvDisplayStartTest, EventsInOrder) {
    // One step of a case; a case runs its steps in order against a fresh start-up.
    enum class Kind { list, error, reorder, reorderDone, close, found, missing, loadFails };
    struct Step {
        Kind kind;
        const char* slides = "";
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* slides;
        bool loading;
        bool display;
        QStringList toasts;
        QStringList routes;
        QStringList logged;
        // Whether the stream is still open after the steps; only the cases that close the screen
        // turn it off.
        bool subscribed = true;
    };
    const QString notFound = translate(QStringLiteral("tv.display_not_found"));
    const QString loadError = translate(QStringLiteral("tv.data_load_error"));
    const QString streamError = QStringLiteral("[TV] watchSlides error: socket closed");
    const QString loadFailed = QStringLiteral("[TV] _loadDisplay error: offline");
    // The starting state is no slides, loading on and no display. A list or a stream error ends
    // the loading, and so does a missing display or a failed load, but a found display leaves it
    // on.
    const std::vector<Case> cases{
        {"nothing yet", {}, "", true, false, {}, {}, {}},
        {"a list replaces the slides and ends loading", {{Kind::list, "a,b"}}, "a,b", false, false, {}, {}, {}},
        {"each list replaces the one before", {{Kind::list, "a,b"}, {Kind::list, "c"}}, "c", false, false, {}, {}, {}},
        {"an empty list is a list", {{Kind::list, "a"}, {Kind::list, ""}}, "", false, false, {}, {}, {}},
        {"a list during a reorder is dropped, not kept for later",
         {{Kind::reorder}, {Kind::list, "b,a"}, {Kind::reorderDone}},
         "",
         true,
         false,
         {},
         {},
         {}},
        {"the next list after a reorder is applied",
         {{Kind::list, "a,b"}, {Kind::reorder}, {Kind::list, "a"}, {Kind::reorderDone}, {Kind::list, "b,a"}},
         "b,a",
         false,
         false,
         {},
         {},
         {}},
        {"a stream error ends loading and keeps the slides",
         {{Kind::list, "a"}, {Kind::error}},
         "a",
         false,
         false,
         {},
         {},
         {streamError}},
        {"a stream error before any list ends loading", {{Kind::error}}, "", false, false, {}, {}, {streamError}},
        {"the stream goes on after an error",
         {{Kind::error}, {Kind::list, "c"}},
         "c",
         false,
         false,
         {},
         {},
         {streamError}},
        {"a found display leaves loading to the slides", {{Kind::found}}, "", true, true, {}, {}, {}},
        {"found display and a list", {{Kind::found}, {Kind::list, "a"}}, "a", false, true, {}, {}, {}},
        {"display not found", {{Kind::missing}}, "", false, false, {notFound}, {"/tv-management"}, {}},
        {"a failed load keeps the screen and the stream",
         {{Kind::loadFails}, {Kind::list, "a"}},
         "a",
         false,
         false,
         {loadError},
         {},
         {loadFailed}},
        {"closed: the stream is cancelled", {{Kind::close}}, "", true, false, {}, {}, {}, false},
        {"closed before the display is found", {{Kind::close}, {Kind::found}}, "", true, false, {}, {}, {}, false},
        {"closed before the display is missed", {{Kind::close}, {Kind::missing}}, "", true, false, {}, {}, {}, false},
        {"closed before the load fails: only the log line",
         {{Kind::list, "a"}, {Kind::close}, {Kind::loadFails}},
         "a",
         false,
         false,
         {},
         {},
         {loadFailed},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        FakeTv tv;
        // Declared before the start-up object, so the callbacks that refer to them stay valid
        // until it is destroyed.
        QStringList toasts, routes;
        int redraws = 0;
        Start start(
            QStringLiteral("d2"), tv,
            {[&] { ++redraws; }, [&](const QString& m) { toasts << m; }, [&](const QString& l) { routes << l; }});
        start.start();
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Kind::list:
                // After a close step the feed has no callbacks, so the event is simply lost.
                if (tv.feed->onList) tv.feed->onList(slides(QString::fromUtf8(step.slides)));
                break;
            case Kind::error:
                if (tv.feed->onError) tv.feed->onError(std::make_exception_ptr(std::runtime_error("socket closed")));
                break;
            case Kind::reorder: start.setReordering(true); break;
            case Kind::reorderDone: start.setReordering(false); break;
            case Kind::close: start.close(); break;
            case Kind::found:
                // The wanted id appears twice; the duplicate must not stop the display from being
                // found.
                tv.list = {{QStringLiteral("d1")}, {QStringLiteral("d2")}, {QStringLiteral("d2")}};
                tv.gate.release();
                break;
            case Kind::missing:
                tv.list = {{QStringLiteral("d1")}};
                tv.gate.release();
                break;
            case Kind::loadFails:
                tv.fail = true;
                tv.gate.release();
                break;
            }
        }
        // The screen was asked to redraw exactly when what it shows changed.
        const bool changed = !start.state().slides.empty() || !start.state().loading || start.state().display;
        // Take the list dropped during a reorder: no slides, still loading and no display, so no
        // redraw may have happened. An empty list also leaves no slides, but it ends loading and
        // therefore needs one.
        EXPECT_EQ(redraws > 0, changed);
        EXPECT_EQ(ids(start.state().slides), QString::fromUtf8(c.slides));
        EXPECT_EQ(start.state().loading, c.loading);
        EXPECT_EQ(start.state().display.has_value(), c.display);
        if (start.state().display) {
            EXPECT_EQ(start.state().display->id, "d2");
        }
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(routes, c.routes);
        EXPECT_EQ(logged, c.logged);
        // Checked before the close below, which would stop the feed in every case.
        EXPECT_EQ(tv.feed->stopped, !c.subscribed);
        // A load the case left waiting ends after the screen closed, as a real one does,
        // instead of staying suspended past the fake source.
        start.close();
        tv.gate.release();
    }
}

TEST_F(TvDisplayStartTest, DroppingTheStartUpCancelsTheStreamAndALateLoadTouchesNothing) {
    FakeTv tv;
    QStringList toasts;
    {
        // The inner scope destroys the start-up object while its load is still held at the gate;
        // the source outlives it.
        Start start(QStringLiteral("d2"), tv, {{}, [&](const QString& m) { toasts << m; }, {}});
        start.start();
    }
    EXPECT_TRUE(tv.feed->stopped);
    // The list is empty, which would raise the not-found toast if the start-up object were still
    // there to react.
    tv.gate.release();  // nobody signed in: no displays
    EXPECT_TRUE(toasts.isEmpty());
}

}  // namespace
}  // namespace qw
