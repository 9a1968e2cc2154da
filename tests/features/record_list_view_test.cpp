#include "features/lists/record_list_view.h"

#include "features/sync/stuck_banner.h"
#include "features/todos/todo_repo.h"
#include "features_fixture.h"
#include "sync/initial_sync.h"
#include "ui/ui_test_support.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace qw {
namespace {

using test::AnimClock;
using test::await;
using test::drainEvents;
using test::waitUntil;

// A row of the hand-fed lists.
struct Item {
    QString id;
    // items() leaves this empty, so the hand-fed rows carry no creation time.
    std::optional<Instant> createdAt;
};

// A fixed-height tile showing the id.
class Tile : public QLabel {
public:
    explicit Tile(const QString& text) : QLabel(text) {}
    // The height of 60 is repeated in kPitch and in the checks of row heights, so they must change
    // together. In the grid test the tile height comes from the grid settings instead.
    QSize sizeHint() const override { return {200, 60}; }
};
// Where one tile starts below the one before it.
constexpr int kPitch = 60 + RecordListMetrics::defaultRowGap;

std::vector<Item> items(const QStringList& ids) {
    std::vector<Item> out;
    for (const QString& id : ids) out.push_back({id, std::nullopt});
    return out;
}

// Skipping empty parts makes "" an empty list and not a list with one empty id, which the status
// test relies on for its pages without rows.
QStringList split(const char* ids) { return QString::fromLatin1(ids).split(u',', Qt::SkipEmptyParts); }

// A new PagedListState starts out as loading, so the flag is set explicitly even when it is false.
PagedListState<Item> pageOf(const QStringList& ids, bool loading = false) {
    PagedListState<Item> s;
    s = s.copyWith({.items = std::make_shared<const std::vector<Item>>(items(ids)), .loading = loading});
    return s;
}

// The list view over hand-fed pages, in a shown window, with its own clock.
class RecordListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the motion setting, so that rows slide whatever the machine running the test
        // prefers.
        Motion::setReducedSource([] { return false; });
        clock = std::make_unique<AnimClock>();
        keepAlive.setDuration(1000);
        // A loop count of -1 repeats for ever, so an animation is running throughout the test,
        // even while no row moves.
        keepAlive.setLoopCount(-1);
        keepAlive.start();
        stuck.setSnapshotForTest({});
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        makeView();
        window->show();
    }
    // A fresh view (a list screen opened anew).
    void makeView() {
        // Lets a loop start each case without rows or slides left from the one before. On the
        // first call the pointer is null and the delete does nothing.
        delete view;
        view = new RecordListView<Item>(
            QStringLiteral("todos"), [](const Item& i) { return i.id; },
            [](const Item& i, int) { return new Tile(i.id); }, window.get());
        view->setStuckRecordsProvider(&stuck);
        // Giving the view a creation time is what turns row animation on. The test of rows
        // changing above the view leaves this call out for its cases without animation.
        view->setCreatedAtOf([](const Item& i) { return i.createdAt; });
        view->resize(400, 600);
        view->show();
    }
    void TearDown() override {
        // The window takes the view with it. Deletions the view had postponed are then flushed
        // while the clock still exists, and the motion source is put back last for the tests that
        // follow.
        window.reset();
        AnimClock::flushDeletes();
        keepAlive.stop();
        clock.reset();
        Motion::setReducedSource({});
    }
    void show(const char* ids, const QVariant& key = {}, bool loading = false) {
        // The key stands for the query behind the page. Calls that leave it empty count as the
        // same query, so their pages are compared row by row. The 16 ms afterwards let one frame
        // pass.
        view->setPage(pageOf(split(ids), loading), key);
        clock->advance(16);
    }
    // A row that is sliding out is still in shownIds(), so a removed id stays in this text until
    // its slide has ended.
    QString shown() const { return view->shownIds().join(u','); }

    std::unique_ptr<AnimClock> clock;
    QVariantAnimation keepAlive;
    StuckRecordsProvider stuck;
    std::unique_ptr<QWidget> window;
    RecordListView<Item>* view = nullptr;
};

// Up to three vanished rows slide out. Going from a to g down to "a,e,f,g" loses b, c and d, and
// all seven ids stay listed at first. Going to "a,f,g" loses four, so the list is replaced at
// once. A changed key also replaces at once, and a page still loading leaves the old rows
// standing.
TEST_F(RecordListViewTest, VanishedRowsSlideOutInPlaceOrAreReplaced) {
    struct Case {
        const char* name;
        const char* after;
        QVariant key;
        bool loading;
        const char* shownAtOnce;
        const char* removing;
    };
    const Case cases[] = {
        {"one gone keeps its place", "a,b,d,e,f,g", {}, false, "a,b,c,d,e,f,g", "c"},
        {"first row gone", "b,c,d,e,f,g", {}, false, "a,b,c,d,e,f,g", "a"},
        {"three gone slide", "a,e,f,g", {}, false, "a,b,c,d,e,f,g", "b,c,d"},
        {"four gone: replaced", "a,f,g", {}, false, "a,f,g", ""},
        {"new query: replaced", "a,b,d,e,f,g", QVariant(QStringLiteral("search")), false, "a,b,d,e,f,g", ""},
        {"loading page: replaced", "a,b,d,e,f,g", {}, true, "a,b,c,d,e,f,g", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeView();
        show("a,b,c,d,e,f,g");
        show(c.after, c.key, c.loading);
        EXPECT_EQ(shown(), QString::fromLatin1(c.shownAtOnce));
        QStringList removing;
        for (const QString& id : view->shownIds())
            if (view->isRemoving(id)) removing << id;
        EXPECT_EQ(removing.join(u','), QString::fromLatin1(c.removing));
        // Sliding rows are gone once their animation ended.
        clock->advance(400);
        // The old rows stay for as long as the page is loading, so in that case the new ids are
        // not expected yet.
        if (!c.loading) {
            EXPECT_EQ(shown(), QString::fromLatin1(c.after));
        }
    }
}

TEST_F(RecordListViewTest, ASlidingRowShrinksAndTheRowsBelowMoveUp) {
    show("a,b,c");
    QWidget* c = view->rowWidget("c");
    ASSERT_TRUE(c);
    const int cTop = c->y();
    show("a,c");
    ASSERT_TRUE(view->rowWidget("b"));
    // With the frame in show(), 176 ms have passed, which is partway through the slide: the row is
    // lower than 60 but not yet gone.
    clock->advance(160);
    EXPECT_GT(view->rowWidget("b")->height(), 0);
    EXPECT_LT(view->rowWidget("b")->height(), 60);
    EXPECT_LT(view->rowWidget("c")->y(), cTop);
    EXPECT_GT(view->rowWidget("c")->y(), view->rowWidget("a")->y());
    clock->advance(250);
    // The row widget is deleted through a posted event, so it has to be flushed before the lookup
    // can come back empty.
    AnimClock::flushDeletes();
    EXPECT_FALSE(view->rowWidget("b"));
}

TEST_F(RecordListViewTest, ARowThatComesBackStopsSliding) {
    show("a,b,c");
    show("a,c");
    clock->advance(100);
    EXPECT_TRUE(view->isRemoving("b"));
    show("a,b,c");
    EXPECT_FALSE(view->isRemoving("b"));
    // Longer than the deadline of about 5 seconds after which a removed row is dropped, so this
    // shows that the return cancelled the deadline as well as the slide.
    clock->advance(5200);
    EXPECT_EQ(shown(), "a,b,c");
    EXPECT_EQ(view->rowWidget("b")->height(), 60);
}

// A row far below the view has no widget whose slide could end, so a deadline removes it. The two
// steps put that deadline between 4900 and 5100 ms after the update.
TEST_F(RecordListViewTest, AnUnbuiltSlidingRowIsDroppedByItsDeadline) {
    QStringList many;
    for (int i = 0; i < 60; ++i) many << QString("r%1").arg(i, 2, 10, QLatin1Char('0'));
    view->setPage(pageOf(many));
    clock->advance(16);
    ASSERT_FALSE(view->rowWidget("r55")) << "rows far below the viewport are not built";
    EXPECT_LT(view->builtRowCount(), 20);
    many.removeAll("r55");
    view->setPage(pageOf(many));
    clock->advance(4900);
    EXPECT_TRUE(view->shownIds().contains("r55"));
    clock->advance(200);
    EXPECT_FALSE(view->shownIds().contains("r55"));
}

TEST_F(RecordListViewTest, ReducedMotionDropsARemovedRowAfterTheFrame) {
    Motion::setReducedSource([] { return true; });
    show("a,b,c");
    // setPage is called directly because show() would also advance a frame. The row must have no
    // height at once, while its id leaves the list only with the next frame.
    view->setPage(pageOf(split("a,c")));
    EXPECT_EQ(shown(), "a,b,c") << "not in the same frame";
    EXPECT_EQ(view->rowWidget("b")->height(), 0);
    clock->advance(16);
    EXPECT_EQ(shown(), "a,c");
}

TEST_F(RecordListViewTest, StatusViewsFollowThePage) {
    PagedListState<Item> first;  // loading, nothing yet
    view->setPage(first);
    EXPECT_EQ(view->mode(), RecordListViewBase::Mode::spinner);

    view->setPage(pageOf(split("a,b")));
    EXPECT_EQ(view->mode(), RecordListViewBase::Mode::rows);
    // A reload keeps the last rows on screen.
    view->setPage(pageOf(split(""), true));
    EXPECT_EQ(view->mode(), RecordListViewBase::Mode::rows);
    EXPECT_EQ(shown(), "a,b");

    const auto err = std::make_exception_ptr(std::runtime_error("offline"));
    // An error replaces the list only when the page has no rows. With a and b in the page the rows
    // stay, and with an empty page the error view is shown.
    view->setPage(pageOf(split("a,b")).copyWith({.error = err}));
    EXPECT_EQ(view->mode(), RecordListViewBase::Mode::rows) << "rows on screen stay";
    view->setPage(pageOf(split("")).copyWith({.error = err}));
    EXPECT_EQ(view->mode(), RecordListViewBase::Mode::error);
    view->setPage(pageOf(split("")));
    clock->advance(400);  // the two rows slide out first
    EXPECT_EQ(view->mode(), RecordListViewBase::Mode::empty);

    view->setPage(pageOf(split("a,b")).copyWith({.loadingMore = true}));
    ASSERT_TRUE(view->loadingMoreCell());
    // QRect::bottom() is y + height - 1, so the cell may start directly below the last row.
    EXPECT_GE(view->loadingMoreCell()->y(), view->rowWidget("b")->geometry().bottom());
}

// Three viewports of 500 px put the limit 1500 px from the end, so 1600 px must not ask and 1400
// px must.
TEST_F(RecordListViewTest, MoreRowsAreAskedForWithinThreeViewportHeightsOfTheEnd) {
    view->resize(400, 500);
    view->setLoadMoreViewports(3);
    int asked = 0;
    QObject::connect(view, &RecordListViewBase::nearEnd, view, [&asked] { ++asked; });
    QStringList many;
    for (int i = 0; i < 60; ++i) many << QString("r%1").arg(i);
    view->setPage(pageOf(many));
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // Every row built once, so the range no longer moves with measured heights.
    for (int y = 0; y <= bar->maximum(); y += 250) {
        bar->setValue(y);
        clock->advance(16);
    }
    drainEvents();
    ASSERT_EQ(view->scrollArea()->viewport()->height(), 500);
    // Makes sure that maximum minus 1600 is a real position below the top. Otherwise the bar would
    // clamp it and the distance would be wrong.
    ASSERT_GT(bar->maximum(), 1600);
    for (const auto& [fromEnd, asks] : {std::pair{1600, false}, std::pair{1400, true}}) {
        bar->setValue(0);
        drainEvents();
        // Reset only after the scroll to the top has been handled, so that signals from that move
        // are not counted. The signal may come more than once per scroll, so the check asks
        // whether it came at all.
        asked = 0;
        bar->setValue(bar->maximum() - fromEnd);
        drainEvents();
        ASSERT_EQ(bar->maximum() - bar->value(), fromEnd);
        EXPECT_EQ(asked > 0, asks) << fromEnd << " px from the end";
    }
}

TEST_F(RecordListViewTest, AGridPlacesTilesInColumnsAndBuildsOnlyThoseInView) {
    window->resize(1000, 600);
    view->resize(1000, 600);
    // Two columns need 2 * 440 + 16 = 896 px and three need 1352, so a width of 1000 gives two and
    // the maximum of six plays no part. Rows start 100 + 16 = 116 px apart.
    view->setGrid(true, RecordGridSettings{.tileHeight = 100, .minTileWidth = 440, .maxColumns = 6});
    QStringList many;
    // With an odd 41 tiles, g40 is alone in row 20 (40 / 2) and the second cell of that row is
    // free for the loading-more tile.
    for (int i = 0; i < 41; ++i) many << QString("g%1").arg(i);
    view->setPage(pageOf(many).copyWith({.loadingMore = true}));
    clock->advance(16);
    QWidget* a = view->rowWidget("g0");
    QWidget* b = view->rowWidget("g1");
    QWidget* c = view->rowWidget("g2");
    ASSERT_TRUE(a && b && c);
    const int viewport = view->scrollArea()->viewport()->width();
    const int tile = (viewport - 16) / 2;  // two columns, 16 px apart
    EXPECT_EQ(a->geometry(), QRect(0, 0, tile, 100));
    EXPECT_EQ(b->geometry(), QRect(tile + 16, 0, tile, 100));
    EXPECT_EQ(c->geometry(), QRect(0, 116, tile, 100));
    EXPECT_FALSE(view->rowWidget("g40")) << "tiles far below are not built";
    EXPECT_LT(view->builtRowCount(), 20);
    // The loading-more tile takes the cell after the last record.
    view->scrollArea()->verticalScrollBar()->setValue(20 * 116);
    clock->advance(16);
    ASSERT_TRUE(view->rowWidget("g40"));
    ASSERT_TRUE(view->loadingMoreCell());
    EXPECT_EQ(view->loadingMoreCell()->geometry(), QRect(tile + 16, 20 * 116, tile, 100));
}

// Rows already built must move to their new index when the list changes above them, or they would
// overlap or leave gaps. The view is scrolled to row 20 first, so edits at index 3 or 5 happen out
// of sight.
TEST_F(RecordListViewTest, BuiltRowsMoveWithTheRowsAddedOrRemovedAboveThem) {
    struct Case {
        const char* name;
        bool animated;
        std::function<void(QStringList&)> edit;
    };
    // The insert cases add the same id three times, for example "new60" at indexes 3 to 5. The
    // loop after the edit keeps the first and renames the others to "new60-4" and "new60-5", since
    // the view tells rows apart by id.
    const Case cases[] = {
        {"two removed above", false, [](QStringList& ids) { ids.remove(5, 2); }},
        {"three added above", false, [](QStringList& ids) { ids.insert(3, 3, QString("new%1").arg(ids.size())); }},
        {"one moved from below to the top", false, [](QStringList& ids) { ids.move(40, 0); }},
        {"a row in view replaced", false, [](QStringList& ids) { ids[22] = "other"; }},
        {"three added above, animated", true,
         [](QStringList& ids) { ids.insert(3, 3, QString("new%1").arg(ids.size())); }},
        {"one removed above, animated", true, [](QStringList& ids) { ids.remove(5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built here and not with makeView(), which would turn animation on for every case.
        delete view;
        view = new RecordListView<Item>(
            QStringLiteral("todos"), [](const Item& i) { return i.id; },
            [](const Item& i, int) { return new Tile(i.id); }, window.get());
        view->setStuckRecordsProvider(&stuck);
        if (c.animated) view->setCreatedAtOf([](const Item& i) { return i.createdAt; });
        view->resize(400, 600);
        view->show();
        QStringList ids;
        for (int i = 0; i < 60; ++i) ids << QString("r%1").arg(i, 2, 10, QLatin1Char('0'));
        view->setPage(pageOf(ids));
        clock->advance(16);
        view->scrollArea()->verticalScrollBar()->setValue(20 * kPitch);
        clock->advance(16);
        c.edit(ids);
        // Unique ids: an inserted run gets numbered apart.
        for (int i = 0; i < ids.size(); ++i)
            if (ids.indexOf(ids[i]) != i) ids[i] += QString("-%1").arg(i);
        view->setPage(pageOf(ids));
        clock->advance(16);

        int built = 0;
        // Positions are checked against shownIds() and not ids, because with animation a removed
        // row can still hold its place in the list.
        for (int i = 0; i < view->shownIds().size(); ++i) {
            QWidget* row = view->rowWidget(view->shownIds()[i]);
            if (!row) continue;
            ++built;
            EXPECT_EQ(row->y(), i * kPitch) << view->shownIds()[i].toStdString();
        }
        // Rows without a widget are skipped above, so this makes sure that the loop really
        // compared some.
        EXPECT_GT(built, 5);
        const int top = view->scrollArea()->verticalScrollBar()->value();
        EXPECT_TRUE(view->rowWidget(view->shownIds()[top / kPitch])) << "the row at the top of the view is built";
    }
}

// A row without a widget must take its content from the newest page when it is built, even if the
// update only removed another row near the top.
TEST_F(RecordListViewTest, ARowBuiltAfterAnUpdateShowsItsNewContent) {
    struct Note {
        QString id;
        QString text;
    };
    auto* notes = new RecordListView<Note>(
        QStringLiteral("todos"), [](const Note& n) { return n.id; },
        [](const Note& n, int) { return new Tile(n.text); }, window.get());
    notes->setStuckRecordsProvider(&stuck);
    notes->setCreatedAtOf([](const Note&) { return std::optional<Instant>(); });
    notes->resize(400, 600);
    notes->show();
    auto page = [](const std::vector<Note>& rows) {
        PagedListState<Note> s;
        return s.copyWith({.items = std::make_shared<const std::vector<Note>>(rows), .loading = false});
    };
    std::vector<Note> rows;
    for (int i = 0; i < 60; ++i) rows.push_back({QString("n%1").arg(i, 2, 10, QLatin1Char('0')), "old"});
    notes->setPage(page(rows));
    clock->advance(16);
    ASSERT_FALSE(notes->rowWidget("n50"));
    // Edited elsewhere while far below the view, and a row near the top removed.
    rows[50].text = "new";
    // The text is changed first because this erase moves n50 from index 50 to 49. The single lost
    // row also takes the update through the sliding path and not a full replacement.
    rows.erase(rows.begin() + 2);
    notes->setPage(page(rows));
    clock->advance(16);
    notes->scrollArea()->verticalScrollBar()->setValue(48 * kPitch);
    clock->advance(16);
    QWidget* row = notes->rowWidget("n50");
    ASSERT_TRUE(row);
    // rowWidget() returns the row around the tile, so the tile is looked up inside it.
    auto* tile = row->findChild<Tile*>();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->text(), "new");
}

// --- live todos -----------------------------------------------------------

// This device's list of open todos over the fixture database, fed by the
// stand-in backend where a second device of the same user writes.
class LiveTodoListTest : public test::FeaturesTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the sign-in, client and database used below belong
        // to it.
        FeaturesTest::SetUp();
        Motion::setReducedSource([] { return false; });
        clock = std::make_unique<AnimClock>();
        keepAlive.setDuration(1000);
        keepAlive.setLoopCount(-1);
        keepAlive.start();
        me = signIn();
        // The creation minute follows the number, so t40 is the newest and heads the list. Padding
        // to two digits keeps both the ids and the ISO times well formed.
        std::vector<Json> rows;
        for (int i = 1; i <= 40; ++i) {
            rows.push_back(Json{
                {"id", QString("t%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                {"user_id", me.toStdString()},
                {"task", QString("Call %1").arg(i).toStdString()},
                {"is_completed", false},
                {"priority", 1},
                {"due_date", "2024-05-01T10:00:00.000Z"},
                {"created_at", QString("2024-01-01T00:%1:00.000Z").arg(i, 2, 10, QLatin1Char('0')).toStdString()}});
        }
        await(client->from("todos").insert(Json(rows)).execute());
        pull = std::make_unique<InitialSync>(&db(), client.get());
        await(pull->pullTable("todos", me));
        repo = std::make_unique<TodoRepo>(deps());
        stuck.setSnapshotForTest({});

        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        view = new RecordListView<Todo>(
            QStringLiteral("todos"), [](const Todo& t) { return t.id; },
            [](const Todo& t, int) { return new Tile(t.task); }, window.get());
        view->setStuckRecordsProvider(&stuck);
        view->setCreatedAtOf([](const Todo& t) { return std::optional<Instant>(t.createdAt); });
        view->resize(400, 600);
        window->show();
        follow(QString());
    }
    void TearDown() override {
        // The view follows a controller it does not own, so it goes first. The controllers follow
        // while the database they watch is still there.
        window.reset();
        controllers.clear();
        AnimClock::flushDeletes();
        keepAlive.stop();
        clock.reset();
        Motion::setReducedSource({});
        FeaturesTest::TearDown();
    }

    // One controller per search text, as a list screen keeps them.
    void follow(const QString& search) {
        // The controller passes in how many rows it wants, and loading a further page runs this
        // again with a higher limit.
        auto c = std::make_unique<PagedListController<Todo>>([this, search](qint64 limit) {
            return searchableListStream<Todo>(
                search,
                [](const Todo& t) {
                    return RelevanceDescriptor{t.task, t.notes, std::nullopt};
                },
                limit,
                [this, search](qint64 l) {
                    // An empty search becomes nullopt, so the repository gets no search text at
                    // all and not an empty one.
                    return repo->watchTodos(false, l, search.isEmpty() ? std::nullopt : std::optional(search));
                });
        });
        // The search text doubles as the page key, so a new text counts as a new query and its
        // rows are replaced without sliding.
        view->follow(c.get(), search);
        // Moving the pointer into the list leaves the controller at the same address, so the
        // view's pointer to it stays valid. The last entry is the one in use.
        controllers.push_back(std::move(c));
        EXPECT_TRUE(waitUntil([&] { return !controllers.back()->state().loading; }));
        clock->advance(16);
    }
    // Lets the local watch see the last writes and the list take them.
    void settle() {
        // The shared pointers are compared and not the rows, so any newly delivered page ends the
        // wait. Holding the old one also keeps its address from being used again. Without a write
        // before this call, no new page arrives and the expectation fails.
        const auto before = controllers.back()->state().items;
        drainEvents();
        timers_.advance(400);
        EXPECT_TRUE(waitUntil([&] { return controllers.back()->state().items != before; }));
        clock->advance(16);
    }
    // The second device deletes these todos on the backend; this device's
    // reconciliation drops them from its database.
    void deleteElsewhere(const QStringList& ids) {
        // All ids are deleted on the backend before a single reconciliation, so the list is told
        // of them together. The test with four deletions needs this to go over the limit for
        // sliding.
        for (const QString& id : ids) await(client->from("todos").remove().eq("id", id.toStdString()).execute());
        await(pull->reconcileTable("todos", me));
        settle();
    }
    QString shown() const { return view->shownIds().mid(0, 6).join(u','); }

    QString me;
    std::unique_ptr<AnimClock> clock;
    QVariantAnimation keepAlive;
    std::unique_ptr<InitialSync> pull;
    std::unique_ptr<TodoRepo> repo;
    StuckRecordsProvider stuck;
    std::unique_ptr<QWidget> window;
    RecordListView<Todo>* view = nullptr;
    std::vector<std::unique_ptr<PagedListController<Todo>>> controllers;
};

TEST_F(LiveTodoListTest, ATodoDeletedOnAnotherDeviceSlidesOut) {
    ASSERT_EQ(shown(), "t40,t39,t38,t37,t36,t35");
    deleteElsewhere({"t38"});
    EXPECT_TRUE(view->isRemoving("t38"));
    EXPECT_EQ(shown(), "t40,t39,t38,t37,t36,t35") << "in place while it slides";
    // Long enough for the slide to end. t38 then leaves the list and t34 moves up into the sixth
    // place.
    clock->advance(5000);
    EXPECT_EQ(shown(), "t40,t39,t37,t36,t35,t34");
}

TEST_F(LiveTodoListTest, FourDeletedAtOnceAreReplacedWithoutAnimation) {
    // One more than the three rows that may slide, so the new list is there as soon as the page
    // arrives.
    deleteElsewhere({"t40", "t38", "t37", "t35"});
    EXPECT_EQ(shown(), "t39,t36,t34,t33,t32,t31");
    for (const char* id : {"t40", "t38", "t37", "t35"}) EXPECT_FALSE(view->isRemoving(id));
}

TEST_F(LiveTodoListTest, ANewSearchTextNeverAnimates) {
    // "Call 13" does not contain "Call 3" as one piece of text, so finding it shows that the words
    // are matched separately.
    follow(QStringLiteral("Call 3"));
    // Call 3, 13, 23 and 30..39: 27 rows left at once, none slides.
    EXPECT_EQ(view->shownIds().size(), 13);
    // The first page held t40 down to t11, so t03 shows that the search reads the database and not
    // just the rows on screen.
    EXPECT_TRUE(view->shownIds().contains("t03"));
    EXPECT_FALSE(view->shownIds().contains("t40"));
    for (const QString& id : view->shownIds()) EXPECT_FALSE(view->isRemoving(id)) << id.toStdString();
}

TEST_F(LiveTodoListTest, ATodoCreatedHereIsHighlightedOnce) {
    Clock::setNowForTesting(Clock::now().addMicros(1'000'000));
    insert("todos", {{"id", "new1"},
                     {"user_id", me},
                     {"task", "Fresh"},
                     {"due_date", "2024-05-01T10:00:00.000Z"},
                     {"created_at", toUtcIso(Clock::now())}});
    settle();
    // The real time is put back before the first assertion that could end the test early.
    Clock::setNowForTesting(std::nullopt);
    auto* row = qobject_cast<RecordListRow*>(view->rowWidget("new1"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->highlighted());
    EXPECT_FALSE(qobject_cast<RecordListRow*>(view->rowWidget("t40"))->highlighted()) << "older than the list";

    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    clock->advance(16);
    // Rows scrolled out of view are deleted later, so they are flushed here. Without that the old
    // widget could be found again and the test would not see a rebuilt row.
    AnimClock::flushDeletes();
    ASSERT_FALSE(view->rowWidget("new1")) << "scrolled away: not built";
    bar->setValue(0);
    clock->advance(16);
    row = qobject_cast<RecordListRow*>(view->rowWidget("new1"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->highlighted());
    // The value is the progress of the row's entrance, and 1.0 means that the rebuilt row stands
    // complete from the start.
    EXPECT_DOUBLE_EQ(row->value(), 1.0) << "no second entrance";
}

TEST_F(LiveTodoListTest, AStuckTodoIsDimmedAndOpensItsRepair) {
    std::vector<QString> opened;
    StuckRecordTapHandlers handlers;
    handlers.openStuckSheet = [&](QWidget*, TakiliKayit k) { opened.push_back(k.key()); };
    setStuckRecordTapHandlersForTest(handlers);
    stuck.setSnapshotForTest({TakiliKayit{"todos", "t39", "insert", QStringLiteral("rejected")}});
    clock->advance(16);
    auto* marker = view->rowWidget("t39")->findChild<StuckRecordMarker*>();
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->marked());
    // The opacity effect sits on the marker's child and not on the marker itself.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(marker->child()->graphicsEffect());
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), StuckRecordMarker::kDimmedOpacity);
    // Rows that are not stuck have a marker too, so the state is read from marked() and not from
    // whether a marker exists.
    EXPECT_FALSE(view->rowWidget("t40")->findChild<StuckRecordMarker*>()->marked());
    test::mouseClick(marker);
    EXPECT_EQ(opened, std::vector<QString>{"todos/t39"});
    // The handler refers to a vector local to this test, so it must not stay installed afterwards.
    setStuckRecordTapHandlersForTest({});
}

TEST_F(LiveTodoListTest, ScrollingNearTheEndLoadsTheNextPage) {
    ASSERT_EQ(controllers.back()->state().limit, 30);
    EXPECT_EQ(view->shownIds().size(), 30);
    view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
    clock->advance(16);
    EXPECT_EQ(controllers.back()->state().limit, 60);
    EXPECT_TRUE(waitUntil([&] { return !controllers.back()->state().loadingMore; }));
    clock->advance(16);
    EXPECT_EQ(view->shownIds().size(), 40);
    EXPECT_FALSE(controllers.back()->state().hasMore);
}

}  // namespace
}  // namespace qw
