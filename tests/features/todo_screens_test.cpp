// The task screens offscreen over the real tables: the list's tabs, sort, search debounce and
// due-date range (a one-day range keeps a task due at 23:59 that day), the range sheet's
// bounds; the form's due rules (today without a time, the stored date an untouched edit
// keeps), templates, the inline record picker (a kind's newest records; a typed query handed to
// the search dialog) and the saved link; the details page's rows and layout rules, its linked record following a rename, snooze, completion and delete.
#include "core/async.h"
#include "core/enum_names.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/record_list_view.h"
#include "features/spark/inline_spark_picker.h"
#include "features/todos/add_todo_screen.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_detail_screen.h"
#include "features/todos/todo_form_logic.h"
#include "features/todos/todo_list_query.h"
#include "features/todos/todo_pieces.h"
#include "features/todos/todo_screen.h"
#include "features/wiring/feature_hooks.h"
#include "support/qt_print.h"
#include "support/time_zone_scope.h"
#include "support/toast_probe.h"
#include "sync/sync_fixture.h"
#include "tour_step_checks.h"
#include "ui/app_button.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/info_tile.h"
#include "ui/form_text_field.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/overlay_host.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Expected texts go through the same translation call as the screens, so a reworded translation
// does not break the tests.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

// One line of text painted the way a task page's row draws its value: left, centred on the
// line, on the ground a grab of `on` starts from (its palette's background).
QImage lineAsDrawn(const QString& text, const TextStyle& style, const QWidget* on) {
    // The canvas is measured in device pixels and then told its ratio, so that drawing happens in
    // the widget's own coordinates. At a ratio of 2, a widget 220 wide needs 440 pixels.
    const qreal ratio = on->devicePixelRatioF();
    QPixmap canvas(on->size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    // The ground has to match, because the soft edges of the letters blend with it and the
    // pictures are compared pixel by pixel.
    canvas.fill(on->palette().color(on->backgroundRole()));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(style.font());
    p.setPen(style.colorOr(Palette::textPrimary()));
    p.drawText(QRect(QPoint(), on->size()), int(Qt::AlignVCenter) | int(Qt::AlignLeft), text);
    // The painter has to let go of the pixmap before it is read.
    p.end();
    // The widget's grab is converted to this format as well, so that both pictures are compared on
    // like terms.
    return canvas.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

using test::shownToast;

// ---- rules without a screen ----

TEST(TodoFormRules, ANewTaskIsRefusedOnlyWhenItsDueMomentHasPassed) {
    // The zone is fixed because a day without a time is stored at local midnight. In March Berlin
    // is one hour ahead of UTC, so 10 March 00:00 becomes 9 March 23:00 in the stored text.
    const test::TimeZoneScope zone{"Europe/Berlin"};
    const Instant now = Instant::local(2026, 3, 10, 14, 30);
    struct Case {
        const char* name;
        std::optional<QDate> date;
        std::optional<QTime> time;
        bool past;
    };
    // With a time, the moment counts and one minute of grace is allowed: at 14:30, 14:29 passes
    // and 14:28 does not. Without a time, the day counts; today's midnight lies 14 hours back and
    // would otherwise be refused.
    const Case cases[] = {
        {"no date", std::nullopt, std::nullopt, false},
        {"today without a time (stored at midnight)", QDate(2026, 3, 10), std::nullopt, false},
        {"yesterday without a time", QDate(2026, 3, 9), std::nullopt, true},
        {"today a minute ago is allowed", QDate(2026, 3, 10), QTime(14, 29), false},
        {"today two minutes ago", QDate(2026, 3, 10), QTime(14, 28), true},
        {"today later", QDate(2026, 3, 10), QTime(18, 0), false},
        {"tomorrow at midnight", QDate(2026, 3, 11), QTime(0, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(todoDueIsPast(c.date, c.time, now), c.past) << c.name;
    // An untimed day is stored at its local midnight.
    EXPECT_EQ(toUtcIso(todoDueInstant(QDate(2026, 3, 10), std::nullopt)), "2026-03-09T23:00:00.000Z");
    EXPECT_EQ(toUtcIso(todoDueInstant(std::nullopt, std::nullopt)), "9999-12-31T23:59:00.000Z");
}

TEST(TodoFormRules, EachKindStoresItsLinkUnderItsTableAndATaskLinksNothing) {
    struct Case {
        TodoLinkType kind;
        std::optional<QString> table;
        QRgb accent;
    };
    // The rows stand in the order in which the picker offers the kinds, so this table checks that
    // order too. The task kind has no table and therefore has to be missing from the picker.
    const Case cases[] = {
        {TodoLinkType::client, "clients", 0x2DD4BF},      {TodoLinkType::job, "jobs", 0x60A5FA},
        {TodoLinkType::invoice, "invoices", 0xA78BFA},    {TodoLinkType::vehicle, "vehicles", 0x38BDF8},
        {TodoLinkType::property, "properties", 0x818CF8}, {TodoLinkType::inventory, "inventory", 0xFBBF24},
        {TodoLinkType::expense, "expenses", 0xF87171},    {TodoLinkType::inbound, "inbound_orders", 0xFB923C},
        {TodoLinkType::vault, "vault", 0x94A3B8},         {TodoLinkType::todo, std::nullopt, 0x34D399},
    };
    QList<TodoLinkType> linkable;
    for (const Case& c : cases) {
        EXPECT_EQ(tableForLinkType(c.kind), c.table) << memberName(c.kind).toStdString();
        // rgb() returns an opaque alpha in its top byte; the mask drops it, so 0xFF2DD4BF compares
        // as 0x2DD4BF.
        EXPECT_EQ(linkTypeColor(c.kind).rgb() & 0xFFFFFF, c.accent) << memberName(c.kind).toStdString();
        if (c.table) linkable << c.kind;
    }
    // The picker offers exactly the kinds that have a table, in the table's order.
    EXPECT_EQ(linkableTodoKinds(), linkable);
    // A priority no option has stands as the medium one.
    for (qint64 p : {0, 6, -1}) EXPECT_STREQ(todoPriorityOptionFor(p).labelKey, "todo.medium") << p;
    EXPECT_STREQ(todoPriorityOptionFor(5).labelKey, "todo.critical");
}

TEST(TodoFormRules, AStoredDueDateOpensAsItsDayAndTimeExceptTheOldNoDateMark) {
    const test::TimeZoneScope zone{"Europe/Berlin"};
    struct Case {
        const char* name;
        std::optional<Instant> due;
        Instant created;
        TodoFormDue opens;
    };
    const Instant created = Instant::local(2026, 3, 1, 9);
    // 23:59 means "no date" just when it falls on the day the task was created; on 2 March, a day
    // later, it is a real time. An untimed task is stored at midnight and cannot be told from one
    // due at 00:00, so it opens with that time.
    const Case cases[] = {
        {"no due date", std::nullopt, created, {}},
        {"23:59 on its creation day", Instant::local(2026, 3, 1, 23, 59), created, {}},
        {"23:59 on another day", Instant::local(2026, 3, 2, 23, 59), created, {QDate(2026, 3, 2), QTime(23, 59)}},
        {"untimed shows 00:00", Instant::local(2026, 3, 5), created, {QDate(2026, 3, 5), QTime(0, 0)}},
        {"a time of day", Instant::local(2026, 3, 5, 14, 30), created, {QDate(2026, 3, 5), QTime(14, 30)}},
    };
    for (const Case& c : cases) {
        Todo t;
        t.dueDate = c.due;
        t.createdAt = c.created;
        EXPECT_EQ(todoFormDueOf(t), c.opens) << c.name;
    }
}

TEST(TodoListRules, TheDateChipAndTheSheetBounds) {
    const test::TimeZoneScope zone{"Europe/Berlin"};
    TodoListValues v;
    EXPECT_EQ(todoDateChipText(v), en("jobs.date_filter"));
    // A range with a start but no end is a valid state; the chip then shows dots for the open
    // side.
    v.fromDay = Instant::local(2026, 3, 1);
    EXPECT_EQ(todoDateChipText(v), formatShortDate(Instant::local(2026, 3, 1)) + " - ...");
    v.toDay = Instant::local(2026, 3, 4);
    EXPECT_EQ(todoDateChipText(v),
              formatShortDate(Instant::local(2026, 3, 1)) + " - " + formatShortDate(Instant::local(2026, 3, 4)));
    // 365 days of 24 hours from the moment, not a calendar year.
    const auto [first, last] = listDateRangeBounds(Instant::local(2028, 2, 28, 23, 30));
    EXPECT_EQ(first, QDate(2020, 1, 1));
    // 2028 is a leap year, so its 29 February uses up one of the 365 days and the range ends on 27
    // February 2029, not on the 28th.
    EXPECT_EQ(last, QDate(2029, 2, 27));
}

// ---- screens ----

class TodoScreensTest : public SyncFixture {
protected:
    // Builds the stage in order: the animation clock before any widget can start an animation, the
    // fixed time of 10 March 2026, 12:00, then the window with its overlay host, then the
    // resolver. Offline keeps saves in the local tables and the queue.
    void SetUp() override {
        SyncFixture::SetUp();
        clock = std::make_unique<test::AnimClock>();
        Clock::setNowForTesting(Instant::local(2026, 3, 10, 12));
        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        // show() puts screens into this layout, so the window needs it before the first test line
        // runs.
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        LinkedRecordResolver::Deps rd;
        rd.repos = repoDeps();
        resolver = std::make_unique<LinkedRecordResolver>(rd);
        LinkedRecordResolver::setInstance(resolver.get());
        todoListState.set({});
        state = ConnectivityState::offline;
    }
    // Undoes SetUp with care for who uses whom: the toast goes while its host still stands, the
    // window takes its screens along before the resolver they use, and pending deletes run while
    // the clock exists. The shared instance is unset before its object dies.
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        window.reset();
        test::AnimClock::flushDeletes();
        LinkedRecordResolver::setInstance(nullptr);
        resolver.reset();
        clock.reset();
        SyncFixture::TearDown();
    }
    FeatureRepo::Deps repoDeps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }
    // Returns a new repository on each call. They share the database and the sync engine, so what
    // one screen writes another one reads.
    TodoRepo repo() {
        TodoRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    // Goes past the repository, so nothing is queued. Without a due date it stores the 9999
    // marker, and a completed task gets its creation time as its completion time, which decides
    // the order on the completed tab.
    void addTodo(const QString& id, const QString& task, std::optional<Instant> due, bool completed = false,
                 const QString& created = "2026-03-01T08:00:00.000Z", qint64 priority = 3) {
        exec("INSERT INTO todos (id, user_id, task, search_task, due_date, priority, is_completed, completed_at, "
             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, userId, task, task.toLower(), due ? toUtcIso(*due) : QStringLiteral("9999-12-31T23:59:00.000Z"),
              priority, completed, completed ? SqlValue(created) : SqlValue(), created, created});
        // A raw write has to be announced by hand, so that open watches read the table again.
        db->notifyTablesUpdated({QStringLiteral("todos")});
    }
    // `at` becomes both the creation and the update time; tests use it to decide which record
    // counts as the newest.
    void addClient(const QString& id, const QString& name, const QString& phone,
                   const QString& at = "2026-03-01T08:00:00.000Z") {
        exec("INSERT INTO clients (id, user_id, name, phone, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
             {id, userId, name, phone, at, at});
        db->notifyTablesUpdated({QStringLiteral("clients")});
    }
    // Alternates between events and animation time, since an event may start an animation and its
    // end may post new events. Six rounds make 900 ms. The manual timers stand still here, so a
    // search delay has to be moved with timers.advance().
    void settle(int rounds = 6) {
        for (int i = 0; i < rounds; ++i) {
            pumpEvents(2);
            clock->advance(150);
        }
    }
    // The layout gives the widget the window as its parent, so a screen that a test does not
    // delete itself goes with the window in TearDown.
    template <class W> W* show(W* w) {
        window->layout()->addWidget(w);
        w->show();
        settle();
        return w;
    }
    TodoScreen::Deps listDeps() {
        TodoScreen::Deps d;
        d.body.repo = repo();
        d.body.state = &todoListState;
        d.body.provider = &provider;
        d.body.openDetail = [this](const QString& id) { opened << id; };
        d.timers = &timers;
        // The list and the form share one recorder, so `asked` and `steps` hold the tours of both
        // in the order in which they came.
        d.isTourActive = [this](const QString& tour) {
            formTour.asked << tour;
            return formTour.on;
        };
        d.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()>, std::function<void()>) {
            formTour.steps << steps;
        };
        // Stands in for the range sheet: it notes the bounds and the starting range it was offered
        // and answers at once with pickedRange, where an unset value means the sheet was
        // cancelled.
        d.pickRange = [this](QWidget*, QDate first, std::optional<DateRange> initial,
                             QDate last) -> QCoro::Task<std::optional<DateRange>> {
            offered = {first, last};
            offeredInitial = initial;
            co_return pickedRange;
        };
        return d;
    }
    // Waits until the list's controller has finished loading, then lets the view catch up. The ids
    // come back as one text in display order, so a single comparison checks both membership and
    // sorting.
    QString shownIds(TodoListBody* body) {
        EXPECT_TRUE(waitUntil([&] { return body->member() && !body->member()->state().loading; }));
        settle();
        return body->view()->shownIds().join(' ');
    }
    TodoFormDeps formDeps() {
        TodoFormDeps d;
        d.repo = repo();
        d.close = [this] { ++closes; };
        d.tour = formTour.deps();
        SparkSearchDeps search;
        search.repo = repoDeps();
        // Looks at modulesOff when it is asked, so a test has to fill that list before the picker
        // builds its row of kinds.
        search.moduleEnabled = [this](const QString& module) { return !modulesOff.contains(module); };
        d.linkPicker = inlineSparkPickerFactory(search);
        d.timers = &timers;
        // Takes the place of the search dialog: it records the query it was handed and answers
        // with dialogPick, unset for a dialog closed without a choice.
        d.openSpark = [this](QWidget*, QString query) -> QCoro::Task<std::optional<SparkTarget>> {
            dialogQueries << query;
            co_return dialogPick;
        };
        return d;
    }
    // Does not filter on deleted_at, so a task can still be inspected after its soft delete.
    SqlResult todoRow(const QString& id) {
        return query("SELECT task, search_task, due_date, priority, linked_type, linked_id, linked_name, is_completed, "
                     "deleted_at FROM todos WHERE id = ?",
                     {id});
    }
    // A missing row and a NULL column give different texts. Otherwise a check that deleted_at is
    // null would also pass for a row that no longer exists.
    QString cell(const QString& id, const char* column) {
        const SqlResult r = todoRow(id);
        if (r.rowCount() == 0) return QStringLiteral("<none>");
        const SqlValue v = r.value(0, QString::fromLatin1(column));
        return v.isNull() ? QStringLiteral("<null>") : v.toText();
    }
    // A save can end in two ways: the form closes, or it stays open and a toast says why. Waiting
    // for either keeps one helper usable for accepted and refused saves; the caller then checks
    // which of the two it was.
    void saveAndWait(AddTodoScreen* form) {
        const int before = closes;
        detach(form->save(), form, QStringLiteral("test"));
        EXPECT_TRUE(waitUntil([&] { return closes > before || (!form->loading() && currentToastEntry()); }));
        settle(2);
    }

    // Held as a member so that it covers the whole test. Local days, stored midnights and the
    // fixed noon (11:00 UTC) all rest on it.
    const test::TimeZoneScope zone{"Europe/Berlin"};
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<LinkedRecordResolver> resolver;
    ManualTimerSource timers;
    TodoListState todoListState;
    ListProvider<lists::TodoPageFilter, Todo> provider{
        [this](const lists::TodoPageFilter& q) { return todosListController(q, repo()); }};
    QStringList opened;
    std::pair<QDate, QDate> offered;
    std::optional<DateRange> offeredInitial;
    // The answer the range sheet will give; unset means cancelled.
    std::optional<DateRange> pickedRange;
    int closes = 0;
    QStringList modulesOff;
    QStringList dialogQueries;  // what the form handed to the search dialog
    std::optional<SparkTarget> dialogPick;
    test::RecordedTour formTour;
};

TEST_F(TodoScreensTest, TheTabsSortAndADayRangeNarrowTheLists) {
    // The due moments surround 1 March: its first minute, its last minute, and midnight of 2
    // March, which a one-day range has to leave out. The creation dates rise from "late" to
    // "undated", so newest first is the reverse of this order.
    addTodo("late", "Zeta call", Instant::local(2026, 3, 1, 23, 59), false, "2026-03-01T08:00:00.000Z", 2);
    addTodo("early", "Alpha order", Instant::local(2026, 3, 1, 0, 0), false, "2026-03-02T08:00:00.000Z", 5);
    addTodo("next", "Mid check", Instant::local(2026, 3, 2, 0, 0), false, "2026-03-03T08:00:00.000Z", 4);
    addTodo("undated", "Beta", std::nullopt, false, "2026-03-04T08:00:00.000Z", 1);
    addTodo("doneA", "Ant", Instant::local(2026, 3, 1, 9), true, "2026-03-05T08:00:00.000Z");
    addTodo("doneB", "Bee", Instant::local(2026, 3, 1, 9), true, "2026-03-06T08:00:00.000Z");
    TodoScreen* s = show(new TodoScreen(std::nullopt, std::nullopt, listDeps()));
    // Newest first on the open tab; by completion time on the completed one.
    EXPECT_EQ(shownIds(s->openList()), "undated next early late");
    EXPECT_EQ(shownIds(s->completedList()), "doneB doneA");
    s->tabs()->setCurrent(1);
    EXPECT_TRUE(s->completedList()->isVisible());
    EXPECT_FALSE(s->openList()->isVisible());

    // One choice sorts both tabs. By title the open tab reads Alpha, Beta, Mid, Zeta; by priority,
    // further down, it reads 5, 4, 2, 1.
    s->sortMenu()->choose(QVariant::fromValue(int(TodoSort::nameAz)));
    EXPECT_EQ(shownIds(s->openList()), "early undated next late");
    EXPECT_EQ(shownIds(s->completedList()), "doneA doneB");
    s->sortMenu()->choose(QVariant::fromValue(int(TodoSort::priorityHigh)));
    EXPECT_EQ(shownIds(s->openList()), "early next late undated");

    // 1 March to 1 March: both ends held at midnight, the end day counted whole.
    pickedRange = DateRange{QDate(2026, 3, 1), QDate(2026, 3, 1)};
    detach(s->pickDateRange(), s, QStringLiteral("test"));
    settle();
    EXPECT_EQ(offered.first, QDate(2020, 1, 1));
    // 365 days from the test's clock, which stands at 10 March 2026; no 29 February lies in
    // between.
    EXPECT_EQ(offered.second, QDate(2027, 3, 10));
    EXPECT_FALSE(offeredInitial.has_value());
    EXPECT_EQ(todoListState.value().fromDay, Instant::local(2026, 3, 1));
    EXPECT_EQ(todoListState.value().toDay, Instant::local(2026, 3, 1));
    EXPECT_EQ(shownIds(s->openList()), "early late");
    EXPECT_TRUE(s->findChild<ListDateChip*>(TodoTourKeys::dateFilter)->chip()->selected());
    // The clear button exists just while a range is held; after clearing, the same lookup has to
    // give null.
    ASSERT_NE(s->findChild<ListDateChip*>(TodoTourKeys::dateFilter)->clearButton(), nullptr);

    // Cancelled: nothing changes; the held range is what the sheet starts from.
    pickedRange.reset();
    detach(s->pickDateRange(), s, QStringLiteral("test"));
    settle();
    EXPECT_EQ(offeredInitial, (DateRange{QDate(2026, 3, 1), QDate(2026, 3, 1)}));
    EXPECT_EQ(shownIds(s->openList()), "early late");

    s->clearDateRange();
    settle();
    EXPECT_FALSE(todoListState.value().fromDay.has_value());
    EXPECT_EQ(s->findChild<ListDateChip*>(TodoTourKeys::dateFilter)->clearButton(), nullptr);
    EXPECT_EQ(s->findChild<ListDateChip*>(TodoTourKeys::dateFilter)->chip()->label(), en("jobs.date_filter"));
    EXPECT_EQ(shownIds(s->openList()), "early next late undated");
}

TEST_F(TodoScreensTest, TheSearchWaits300msFindsTemplatesByTheirTextAndTheFiltersOutliveTheScreen) {
    // One title is stored as a template's key and the other as typed text. The search for "return"
    // has to find the first and leave out the second.
    addTodo("tpl", "todo.quick_task_templates.return_call", std::nullopt);
    addTodo("typed", "Order blanks", std::nullopt);
    TodoScreen* s = show(new TodoScreen(std::nullopt, std::nullopt, listDeps()));
    s->searchField()->input()->setText("return");
    // One millisecond short of the delay, so the next step of 1 ms shows that the limit is 300 and
    // not merely somewhere near it.
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(todoListState.value().searchText, "");
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(todoListState.value().searchText, "return");
    EXPECT_EQ(shownIds(s->openList()), "tpl");
    // Starts a new delay and clears the field before it runs out. Clearing takes effect at once,
    // and the waiting "ret" must not come back when the time has passed.
    s->searchField()->input()->setText("ret");
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(todoListState.value().searchText, "");
    timers.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(todoListState.value().searchText, "");

    todoListState.update([](TodoListValues& v) {
        v.searchText = "blanks";
        v.sort = TodoSort::nameZa;
    });
    delete s;
    settle();
    TodoScreen* again = show(new TodoScreen(std::nullopt, std::nullopt, listDeps()));
    EXPECT_EQ(again->searchField()->text(), "blanks");
    EXPECT_EQ(again->sortMenu()->current().toInt(), int(TodoSort::nameZa));
    EXPECT_EQ(shownIds(again->openList()), "typed");
}

// A query in the route replaces the held search; one of spaces alone leaves it as it was.
TEST_F(TodoScreensTest, ARouteQueryReplacesTheHeldSearchUnlessItIsBlank) {
    addTodo("pump", "Service pump", std::nullopt);
    addTodo("blanks", "Order blanks", std::nullopt);
    const struct {
        const char* name;
        std::optional<QString> query;
        const char* search;
        const char* shown;
    } cases[] = {
        {"a query", QString("pump"), "pump", "pump"},
        {"spaces alone", QString("   "), "blanks", "blanks"},
        {"empty", QString(""), "blanks", "blanks"},
        {"none", std::nullopt, "blanks", "blanks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, because a route query overwrites the held search for good.
        todoListState.update([](TodoListValues& v) { v.searchText = "blanks"; });
        TodoScreen* s = show(new TodoScreen(std::nullopt, c.query, listDeps()));
        EXPECT_EQ(s->searchField()->text(), c.search);
        EXPECT_EQ(todoListState.value().searchText, c.search);
        EXPECT_EQ(shownIds(s->openList()), c.shown);
        delete s;
        settle();
    }
}

TEST_F(TodoScreensTest, TheFormLinksAClientFromItsPickerAndStoresTheTemplateKey) {
    // Ann's record is a day older than Bob's, so the picker, which shows the newest first, has to
    // list Bob before her.
    addClient("c1", "Ann Lee", "0123");
    addClient("c2", "Bob Stone", "0456", "2026-03-02T08:00:00.000Z");
    AddTodoScreen* f = show(new AddTodoScreen({}, formDeps()));
    f->applyTemplate(QStringLiteral("todo.quick_task_templates.return_call"));
    // The field shows the translated text while the form remembers the key; the key is what ends
    // up in the row.
    EXPECT_EQ(f->titleField()->text(), en("todo.quick_task_templates.return_call"));
    // Chips are found by position: return_call is number 7 and order_supplies, further down,
    // number 0. Reordering the templates means changing both numbers.
    EXPECT_TRUE(f->templateChips()[7]->selected());
    f->selectPriority(5);
    f->togglePicker();
    auto* picker = qobject_cast<InlineSparkPicker*>(f->linkPicker());
    ASSERT_NE(picker, nullptr);
    // All the linkable kinds: no module is switched off in this test, and the task kind is not on
    // offer.
    EXPECT_EQ(picker->kindBar()->kinds().size(), 9);
    // A kind lists its newest records in the form; its chip again widens the search back.
    auto* clientChip = picker->kindBar()->findChild<OptionChip*>(QStringLiteral("todoLinkKind_client"));
    ASSERT_NE(clientChip, nullptr);
    EXPECT_EQ(clientChip->label(), linkTypeMenuLabel(TodoLinkType::client));
    test::mouseClick(clientChip);
    EXPECT_TRUE(clientChip->selected());
    ASSERT_TRUE(waitUntil([&] { return picker->spark()->results().size() == 2; }));
    QStringList titles;
    for (const SparkTarget& t : picker->spark()->results()) titles << t.title;
    EXPECT_EQ(titles, QStringList({"Bob Stone", "Ann Lee"}));
    // Choosing a result in the form closes the picker and fills in the link. The stored name joins
    // title and subtitle with " · ", which gives "Ann Lee · 0123".
    picker->spark()->openResult(picker->spark()->results()[1]);
    EXPECT_FALSE(f->pickerOpen());
    EXPECT_EQ(f->linkedType(), "clients");
    EXPECT_EQ(f->linkedId(), "c1");
    EXPECT_EQ(f->linkedName(), "Ann Lee · 0123");
    EXPECT_TRUE(dialogQueries.isEmpty());

    QString newId;
    saveAndWait(f);
    EXPECT_EQ(closes, 1);
    const SqlResult rows = query("SELECT id FROM todos");
    ASSERT_EQ(rows.rowCount(), 1);
    newId = rows.value(0, u"id").toText();
    EXPECT_EQ(cell(newId, "task"), "todo.quick_task_templates.return_call");
    // The search text of a template task is its key as well, not the translated title that the
    // field showed.
    EXPECT_EQ(cell(newId, "search_task"), "todo.quick_task_templates.return_call");
    EXPECT_EQ(cell(newId, "priority"), "5");
    EXPECT_EQ(cell(newId, "linked_type"), "clients");
    EXPECT_EQ(cell(newId, "linked_id"), "c1");
    EXPECT_EQ(cell(newId, "linked_name"), "Ann Lee · 0123");
    EXPECT_EQ(cell(newId, "due_date"), "9999-12-31T23:59:00.000Z");
    ASSERT_EQ(queuedOps().size(), 1);
    EXPECT_TRUE(queuedOps()[0].startsWith("todos INSERT " + newId));

    // Typing over a template stores the typed text.
    AddTodoScreen* g = show(new AddTodoScreen({}, formDeps()));
    g->applyTemplate(QStringLiteral("todo.quick_task_templates.order_supplies"));
    g->titleField()->setText(QStringLiteral("Order 40 blanks"));
    EXPECT_FALSE(g->templateKey().has_value());
    EXPECT_FALSE(g->templateChips()[0]->selected());
}

// Without a picker of its own or one put in for every form, the form has no picker and a query
// handed on links nothing; the put-in picker is the one a form without its own shows.
TEST_F(TodoScreensTest, AFormWithoutAPickerLeavesTheLinkUnset) {
    // The next tests get the program's picker back even when this one fails half-way.
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    // Takes away the picker that is set for the whole program. Together with the empty linkPicker
    // below, this leaves the form with nothing to show.
    setTodoLinkSearch({}, {});
    TodoFormDeps d = formDeps();
    d.linkPicker = {};
    d.openSpark = {};
    AddTodoScreen* f = show(new AddTodoScreen({}, d));
    EXPECT_EQ(f->linkPicker(), nullptr);
    f->togglePicker();
    // The open state is kept apart from the widget, so it flips even when there is no picker to
    // display.
    EXPECT_TRUE(f->pickerOpen());
    // With no dialog to ask, the hand-over still has to finish: the picker closes and the link
    // stays unset, instead of the form hanging on an answer.
    detach(f->openSparkForLink("Bob"), f, QStringLiteral("test"));
    settle();
    EXPECT_FALSE(f->pickerOpen());
    EXPECT_FALSE(f->linkedId().has_value());

    registerFeatureHooks();
    // The same `d` as before, still without a picker of its own, so whatever shows now comes from
    // the hooks just registered.
    AddTodoScreen* g = show(new AddTodoScreen({}, d));
    EXPECT_NE(qobject_cast<InlineSparkPicker*>(g->linkPicker()), nullptr);
}

TEST_F(TodoScreensTest, EscapeInTheInlineSearchBoxClosesTheForm) {
    AddTodoScreen* f = show(new AddTodoScreen({}, formDeps()));
    f->togglePicker();
    auto* picker = qobject_cast<InlineSparkPicker*>(f->linkPicker());
    ASSERT_NE(picker, nullptr);
    QLineEdit* box = picker->spark()->input();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A);
    settle();
    EXPECT_EQ(closes, 0) << "typing leaves the form open";
    QTest::keyClick(box, Qt::Key_Escape);
    // The wait ends at the first close. Settling and counting again afterwards catches a second
    // close, which would come if both the search box and the form acted on the same key.
    EXPECT_TRUE(waitUntil([&] { return closes == 1; }));
    settle();
    EXPECT_EQ(closes, 1) << "one key, one close";
}

TEST_F(TodoScreensTest, ATypedQueryGoesOnInTheSearchDialogAndOnlyKindsWithTheirModuleOnAreOffered) {
    addClient("c2", "Bob Stone", "0456");
    // Has to be set before the form is built. Two of the nine linkable kinds drop out, which
    // leaves seven in their usual order.
    modulesOff = {"inbound", "vault"};
    AddTodoScreen* f = show(new AddTodoScreen({}, formDeps()));
    f->togglePicker();
    auto* picker = qobject_cast<InlineSparkPicker*>(f->linkPicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(
        picker->kindBar()->kinds(),
        QList<TodoLinkType>({TodoLinkType::client, TodoLinkType::job, TodoLinkType::invoice, TodoLinkType::vehicle,
                             TodoLinkType::property, TodoLinkType::inventory, TodoLinkType::expense}));

    // A query that finds nothing stays in the form.
    picker->spark()->input()->setText("zzzz");
    timers.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_TRUE(dialogQueries.isEmpty());
    EXPECT_TRUE(f->pickerOpen());

    struct Case {
        const char* name;
        std::optional<SparkTarget> picked;
        std::optional<QString> linkedId;
    };
    SparkTarget bob = SparkTarget::forRecord(TodoLinkType::client, "c2");
    bob.title = "Bob Stone";
    bob.subtitle = "0456";
    SparkTarget task = SparkTarget::forRecord(TodoLinkType::todo, "t9");
    task.title = "Another task";
    // The client comes last on purpose. The first two cases expect no link, and once "c2" has been
    // set they would find it still there.
    const Case cases[] = {
        {"the dialog closed without a record", std::nullopt, std::nullopt},
        {"a task cannot be linked", task, std::nullopt},
        {"a client", bob, QStringLiteral("c2")},
    };
    for (const Case& c : cases) {
        // Cleared so that the check below proves one hand-over per typed query.
        dialogQueries.clear();
        dialogPick = c.picked;
        // A hand-over closes the picker, so it is opened again for the later cases; the first case
        // finds it still open from the search above.
        if (!f->pickerOpen()) f->togglePicker();
        picker->spark()->input()->setText("Bob Stone");
        timers.advance(std::chrono::milliseconds(300));
        ASSERT_TRUE(waitUntil([&] { return !dialogQueries.isEmpty(); })) << c.name;
        settle();
        EXPECT_EQ(dialogQueries, QStringList{"Bob Stone"}) << c.name;
        EXPECT_FALSE(f->pickerOpen()) << c.name;
        // The box has to be emptied with the hand-over; text left in it would greet the user when
        // the picker is opened the next time.
        EXPECT_TRUE(picker->spark()->input()->text().isEmpty()) << c.name;
        EXPECT_EQ(f->linkedId(), c.linkedId) << c.name;
    }
    EXPECT_EQ(f->linkedName(), "Bob Stone · 0456");
    ASSERT_TRUE(f->linkedRecord().has_value());
    EXPECT_EQ(f->linkedRecord()->kind, TodoLinkType::client);
}

TEST_F(TodoScreensTest, DetailRowsCutOneLineShowEveryLineAndWarnInRed) {
    // Far too long for one line at the width of 220 set below, so a row has to either cut it or
    // wrap it.
    const QString longValue = QStringLiteral("Bring the blanks, the cutter, the spare transponders and the invoice");
    struct Case {
        const char* name;
        bool multiLine;
        bool warning;
        bool cut;
        QString icon;
    };
    const Case cases[] = {
        {"one line", false, false, true, "notes"},
        {"multi-line", true, false, false, "notes"},
        {"a warning", false, true, true, "warning"},
    };
    for (const Case& c : cases) {
        auto* row = new TodoDetailRow("Notes", longValue, "notes", c.multiLine, c.warning);
        row->setFixedWidth(220);
        window->layout()->addWidget(row);
        settle(1);
        const TextStyle base = AppTextStyles::bodyMediumStrong();
        const TextStyle expected =
            c.warning ? base.withColor(Palette::danger()).withWeight(600) : base.withColor(Palette::textPrimary());
        QWidget* value = row->valueWidget();
        // The value may be a text widget, which can be asked for its text and style, or one that
        // paints itself. For the latter the picture is the evidence, so it is compared with a
        // drawing of the expected line.
        if (auto* text = qobject_cast<AppText*>(value)) {
            EXPECT_EQ(text->shownText() == longValue, !c.cut) << c.name;
            EXPECT_EQ(text->style().color == Palette::danger(), c.warning) << c.name;
            EXPECT_EQ(text->style().weight, expected.weight) << c.name;
        } else {
            // Cut: the start of the value and an ellipsis (three dots where the font has no "…"),
            // drawn in the warning's red and weight or the plain ones.
            const QString cut = QFontMetricsF(expected.font()).elidedText(longValue, Qt::ElideRight, value->width());
            EXPECT_EQ(cut == longValue, !c.cut) << c.name;
            EXPECT_TRUE(cut.endsWith(QChar(0x2026)) || cut.endsWith("...")) << cut.toStdString();
            const QImage drawn = value->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(drawn, lineAsDrawn(cut, expected, value)) << c.name;
            // Guards the check above: were the picture the same for the full text as well, the
            // match with the cut text would prove nothing.
            EXPECT_NE(drawn, lineAsDrawn(longValue, expected, value)) << c.name;
            EXPECT_EQ(int(value->font().weight()), expected.weight) << c.name;
        }
        EXPECT_EQ(row->iconTile()->icon(), c.icon) << c.name;
        if (c.multiLine) {
            // More than twice the icon's height shows that the text really wrapped over several
            // lines.
            EXPECT_GT(row->height(), 2 * row->iconTile()->height()) << c.name;
        }
        delete row;
    }
}

TEST_F(TodoScreensTest, ANewTaskDueTodayWithoutATimeSavesAndAPastOneIsRefused) {
    // Empty title: refused under the field, nothing saved.
    AddTodoScreen* f = show(new AddTodoScreen({}, formDeps()));
    // Started directly and not through saveAndWait(), which waits for a close or a toast. A
    // missing title is reported under the field instead.
    detach(f->save(), f, QStringLiteral("test"));
    settle();
    EXPECT_TRUE(f->titleInvalid());
    EXPECT_EQ(f->titleField()->errorMessage(), en("todo.title_required"));
    EXPECT_EQ(query("SELECT id FROM todos").rowCount(), 0);

    f->titleField()->setText(QStringLiteral("Past"));
    // A chip's time, then the date moved to yesterday: the time stays and the moment is past.
    f->chooseDueIn(std::chrono::hours(1));
    // The clock stands at 12:00, so a due time in one hour is 13:00 on the same day.
    EXPECT_EQ(f->dueTime(), QTime(13, 0));
    EXPECT_EQ(f->dueInChoice(), std::chrono::minutes(60));
    TodoFormDeps d = formDeps();
    // Answers at once with 9 March at midnight. The form takes over the day alone and keeps its
    // 13:00, which makes the due moment 23 hours old.
    d.pickDate = [](QWidget*, QDateTime, QDateTime, QDateTime) -> QCoro::Task<std::optional<QDateTime>> {
        co_return QDateTime(QDate(2026, 3, 9), QTime(0, 0));
    };
    delete f;
    AddTodoScreen* g = show(new AddTodoScreen({}, d));
    g->titleField()->setText(QStringLiteral("Past"));
    g->chooseDueIn(std::chrono::hours(1));
    detach(g->pickDate(), g, QStringLiteral("test"));
    settle();
    EXPECT_EQ(g->dueDate(), QDate(2026, 3, 9));
    EXPECT_EQ(g->dueTime(), QTime(13, 0));
    // After the move to another day, "in one hour" no longer describes the due date, so no chip
    // may stay chosen.
    EXPECT_FALSE(g->dueInChoice().has_value());
    saveAndWait(g);
    EXPECT_EQ(shownToast(), en("todo.due_date_past"));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(g->titleField()->text(), "Past");
    EXPECT_EQ(query("SELECT id FROM todos").rowCount(), 0);
    // Clears the stage for the next save: saveAndWait() takes a toast on screen as a sign that a
    // save was refused.
    currentToastEntry()->dismiss();

    // Today with the time cleared: stored at today's local midnight, and saved.
    d.pickDate = [](QWidget*, QDateTime, QDateTime, QDateTime) -> QCoro::Task<std::optional<QDateTime>> {
        co_return QDateTime(QDate(2026, 3, 10), QTime(0, 0));
    };
    AddTodoScreen* h = show(new AddTodoScreen({}, d));
    h->titleField()->setText(QStringLiteral("Today"));
    detach(h->pickDate(), h, QStringLiteral("test"));
    settle();
    // Without a time the rule for whole days applies. The task is stored at today's midnight, 9
    // March 23:00 UTC, which lies before the clock's noon and is accepted all the same.
    h->clearTime();
    saveAndWait(h);
    EXPECT_EQ(closes, 1);
    const SqlResult rows = query("SELECT due_date FROM todos");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"due_date").toText(), "2026-03-09T23:00:00.000Z");
    // Tapping the active chip again clears the date and time.
    h->chooseDueIn(std::chrono::hours(2));
    h->chooseDueIn(std::chrono::hours(2));
    EXPECT_FALSE(h->dueDate().has_value());
    EXPECT_FALSE(h->dueTime().has_value());
}

TEST_F(TodoScreensTest, AnEditKeepsTheStoredDueDateUnlessTheDateWasTouched) {
    // Due 23:59 on its creation day: opens with no date.
    addTodo("t1", "Call Ann", Instant::local(2026, 3, 1, 23, 59), false, "2026-03-01T08:00:00.000Z");
    // The stored text is kept for the comparison after the save. The form opens without a date, so
    // rebuilding the value from its fields would give the 9999 marker and lose what was there.
    const QString stored = cell("t1", "due_date");
    TodoFormArgs args;
    args.todoId = QStringLiteral("t1");
    AddTodoScreen* f = show(new AddTodoScreen(args, formDeps()));
    // The form loads its task asynchronously and has no title field at first, hence the null check
    // before the text is read.
    ASSERT_TRUE(waitUntil([&] { return !f->loading() && f->titleField() && f->titleField()->text() == "Call Ann"; }));
    EXPECT_TRUE(f->isEditing());
    EXPECT_FALSE(f->dueDate().has_value());
    EXPECT_EQ(f->dueInChips(), nullptr);
    f->titleField()->setText(QStringLiteral("Call Ann again"));
    saveAndWait(f);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cell("t1", "task"), "Call Ann again");
    EXPECT_EQ(cell("t1", "due_date"), stored);

    // Cleared by the user: stored without due date, even in the past.
    addTodo("t2", "Old", Instant::local(2026, 2, 1, 10), false, "2026-01-20T08:00:00.000Z");
    args.todoId = QStringLiteral("t2");
    AddTodoScreen* g = show(new AddTodoScreen(args, formDeps()));
    ASSERT_TRUE(waitUntil([&] { return g->dueDate().has_value(); }));
    EXPECT_EQ(g->dueDate(), QDate(2026, 2, 1));
    EXPECT_EQ(g->dueTime(), QTime(10, 0));
    // Clearing counts as touching the date, so this time the marker does replace the stored value.
    // In the first half of the test the user changed the title alone.
    g->clearDate();
    saveAndWait(g);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(cell("t2", "due_date"), "9999-12-31T23:59:00.000Z");
}

TEST_F(TodoScreensTest, TheDetailsPlaceLinkNotesAndDatesByWhatTheTaskHas) {
    addClient("c1", "Ann Lee", "0123");
    struct Case {
        const char* name;
        bool notes;
        bool link;
        bool notesBelow;
        bool datesBelow;
    };
    // Two rules cover the table: notes go below when there is a link as well, and the dates go
    // below when there is neither. In the remaining cases both stay in the columns.
    const Case cases[] = {
        {"neither: the dates full width below", false, false, false, true},
        {"notes only: in the columns", true, false, false, false},
        {"a link only", false, true, false, false},
        {"link and notes: the notes below", true, true, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("t%1").arg(++n);
        addTodo(id, "Task", Instant::local(2026, 3, 12, 9));
        if (c.notes) exec("UPDATE todos SET notes = 'Bring blanks' WHERE id = ?", {id});
        if (c.link)
            exec("UPDATE todos SET linked_type = 'clients', linked_id = 'c1', linked_name = 'Ann Lee' WHERE id = ?",
                 {id});
        TodoDetailDeps d;
        d.repo = repo();
        auto* s = show(new TodoDetailScreen(id, d));
        // The linked record is looked up separately from the task, so a case with a link also has
        // to wait for its summary before the layout is judged.
        ASSERT_TRUE(waitUntil([&] { return s->todo().has_value() && (!c.link || s->linkedSummary()); })) << c.name;
        settle();
        EXPECT_EQ(s->notesBelow(), c.notesBelow) << c.name;
        EXPECT_EQ(s->datesBelow(), c.datesBelow) << c.name;
        EXPECT_EQ(s->linkTile() != nullptr, c.link) << c.name;
        EXPECT_EQ(s->notesSection() != nullptr, c.notes) << c.name;
        delete s;
    }
}

TEST_F(TodoScreensTest, TheDetailsFollowARenameSnoozeCompleteAndDelete) {
    addClient("c1", "Ann Lee", "0123");
    addTodo("t1", "Call", Instant::local(2026, 3, 9, 9));  // yesterday: overdue
    exec("UPDATE todos SET linked_type = 'clients', linked_id = 'c1', linked_name = 'Ann Lee · 0123' WHERE id = 't1'");
    std::optional<SparkTarget> openedRecord;
    TodoDetailDeps d;
    d.repo = repo();
    d.openRecord = [&](const SparkTarget& t) { openedRecord = t; };
    d.confirmDelete = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
    d.leave = [this] { ++closes; };
    auto* s = show(new TodoDetailScreen("t1", d));
    ASSERT_TRUE(waitUntil([&] { return s->linkTitle() && s->linkTitle()->text() == "Ann Lee"; }));
    ASSERT_NE(s->dueRow(), nullptr);
    EXPECT_EQ(s->statusValue()->text(), en("todo.pending"));

    // Renamed elsewhere: the tile follows through the client table's watch.
    exec("UPDATE clients SET name = 'Ann Smith' WHERE id = 'c1'");
    db->notifyTablesUpdated({QStringLiteral("clients")});
    // The tile may be rebuilt while the new name comes in, so the label is fetched afresh on each
    // try and may be null for a moment.
    ASSERT_TRUE(waitUntil([&] {
        settle(1);
        return s->linkTitle() && s->linkTitle()->text() == "Ann Smith";
    }));
    s->openLinkedRecord();
    ASSERT_TRUE(openedRecord.has_value());
    EXPECT_EQ(openedRecord->linkType, TodoLinkType::client);
    EXPECT_EQ(openedRecord->id, "c1");

    // Snooze an hour: due now + 1 h, the choices close.
    s->toggleSnooze();
    EXPECT_TRUE(s->snoozeOpen());
    detach(s->snooze(std::chrono::hours(1)), s, QStringLiteral("test"));
    // Counted from the clock and not from the old due date: 12:00 in Berlin plus one hour is
    // 13:00, stored as 12:00 UTC.
    ASSERT_TRUE(waitUntil([&] { return cell("t1", "due_date") == "2026-03-10T12:00:00.000Z"; }));
    EXPECT_FALSE(s->snoozeOpen());

    detach(s->toggleComplete(), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] {
        settle(1);
        return s->todo() && s->todo()->isCompleted;
    }));
    EXPECT_EQ(s->statusValue()->text(), en("todo.completed"));
    EXPECT_EQ(s->completeButton()->label(), en("todo.mark_incomplete"));

    // Earlier steps may have left several toasts waiting, each appearing when the one before it
    // goes. All are dismissed, so that the toast read at the end belongs to the delete.
    while (ToastCard* t = currentToastEntry()) {
        t->dismiss();
        settle(2);
    }
    detach(s->confirmDelete(), s, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_NE(cell("t1", "deleted_at"), "<null>");
    EXPECT_EQ(shownToast(), en("todo.delete_success"));
}

// The clock stands at 10 March 2026, 12:00: only an open task due on an earlier day warns.
TEST_F(TodoScreensTest, TheDueRowWarnsOnlyForAnOpenTaskPastItsDayAndTemplatesShowTranslated) {
    struct Case {
        const char* name;
        Instant due;
        bool completed;
        bool warning;
    };
    // The day decides, not the moment. 08:00 today is four hours past and does not warn, while
    // 23:59 yesterday is only half a day back and does.
    const Case cases[] = {
        {"open, due yesterday", Instant::local(2026, 3, 9, 9), false, true},
        {"open, due late yesterday", Instant::local(2026, 3, 9, 23, 59), false, true},
        {"open, due earlier today", Instant::local(2026, 3, 10, 8), false, false},
        {"open, due tomorrow", Instant::local(2026, 3, 11, 8), false, false},
        {"completed, due yesterday", Instant::local(2026, 3, 9, 9), true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("w%1").arg(++n);
        // The title is stored as a template's key, so the header and the question before a delete
        // both have to translate it for display.
        addTodo(id, "todo.quick_task_templates.return_call", c.due, c.completed);
        QString askedTitle;
        TodoDetailDeps d;
        d.repo = repo();
        // Answers no, so the task has to survive. The title it was asked about is kept and doubles
        // as the sign that the question was reached.
        d.confirmDelete = [&askedTitle](QWidget*, QString title) -> QCoro::Task<bool> {
            askedTitle = title;
            co_return false;
        };
        auto* s = show(new TodoDetailScreen(id, d));
        ASSERT_TRUE(waitUntil([&] { return s->todo().has_value() && s->dueRow(); })) << c.name;
        EXPECT_EQ(s->dueRow()->warning(), c.warning) << c.name;
        EXPECT_EQ(s->headerTitle()->text(), en("todo.quick_task_templates.return_call")) << c.name;
        EXPECT_EQ(s->statusValue()->text(), en(c.completed ? "todo.completed" : "todo.pending")) << c.name;
        detach(s->confirmDelete(), s, QStringLiteral("test"));
        ASSERT_TRUE(waitUntil([&] { return !askedTitle.isEmpty(); })) << c.name;
        EXPECT_EQ(askedTitle, en("todo.quick_task_templates.return_call")) << c.name;
        EXPECT_EQ(cell(id, "deleted_at"), "<null>") << c.name;  // refused: nothing deleted
        delete s;
    }
}

// The calendar sheet's name of a task's link: the record's title while it is there, the name
// stored with the link (before " · ") once it is gone, and nothing for a task without a link or
// a task deleted meanwhile.
TEST_F(TodoScreensTest, TheLinkedNameLoaderFallsBackToTheStoredNameAndClearsWithoutALink) {
    addClient("c1", "Ann Smith", "0123");
    addTodo("t1", "Call", Instant::local(2026, 3, 12, 9));
    exec("UPDATE todos SET linked_type = 'clients', linked_id = 'c1', linked_name = 'Ann Lee · 0123' WHERE id = 't1'");
    TodoLinkedNameLoader::Deps d;
    d.repo = repo();
    // Built once for all steps, because the test is about what one loader remembers from one load
    // to the next.
    TodoLinkedNameLoader loader("t1", d);
    int changes = 0;
    QObject::connect(&loader, &TodoLinkedNameLoader::nameChanged, [&] { ++changes; });
    struct Step {
        const char* name;
        const char* sql;  // run before the load
        const char* shown;
        int changes;
    };
    // The steps build on one another: the effect of their SQL stays, and `changes` is a running
    // total. Step three loads "Ann Lee" again, so the total stays at 2; it becomes 3 when the link
    // goes. The order therefore cannot be changed.
    const Step steps[] = {
        {"the record's own title", "", "Ann Smith", 1},
        {"the record gone: the stored name's title", "UPDATE clients SET deleted_at = '2026-03-10T08:00:00Z'",
         "Ann Lee", 2},
        {"the same name again changes nothing", "", "Ann Lee", 2},
        {"a link without a stored name shows the last one", "UPDATE todos SET linked_name = NULL", "Ann Lee", 2},
        {"no link: the name goes", "UPDATE todos SET linked_type = NULL, linked_id = NULL", "", 3},
        {"the task deleted: still nothing", "UPDATE todos SET deleted_at = '2026-03-10T08:00:00Z'", "", 3},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        // The statements have no WHERE clause, which works because the test holds a single client
        // and a single task. An empty text means that nothing changes before this load.
        if (*st.sql) exec(QString::fromUtf8(st.sql));
        // A fresh look-up every time: the cache would otherwise answer for 45 seconds.
        resolver->clear();
        await(loader.load());
        EXPECT_EQ(loader.name(), QString::fromUtf8(st.shown));
        EXPECT_EQ(changes, st.changes);
    }
}

// The list's tour runs once per opening over its own controls; the new-task form's runs over a
// new task only, and its end closes the form.
TEST_F(TodoScreensTest, TheListAndTheFormRunTheirToursOverTheirOwnSteps) {
    // Makes isTourActive answer yes for whichever tour asks, so a form that starts no tour does so
    // by its own choice.
    formTour.on = true;
    TodoScreen* list = show(new TodoScreen(std::nullopt, std::nullopt, listDeps()));
    ASSERT_TRUE(waitUntil([&] { return !formTour.steps.isEmpty(); }));
    // Gives the list time to start its tour a second time, which the count on the next line would
    // show.
    settle();
    ASSERT_EQ(formTour.steps.size(), 1);
    EXPECT_EQ(test::checkedTourStepKeys(list, formTour.steps.first()),
              (QStringList{"_intro", "tabs", "search", "sort", "date_filter", "add"}));
    EXPECT_TRUE(list->tourStarted());
    delete list;

    AddTodoScreen* form = show(new AddTodoScreen({}, formDeps()));
    ASSERT_TRUE(waitUntil([&] { return formTour.steps.size() == 2; }));
    // The form's steps are the second entry in the shared recorder. Their order is checked
    // together with their keys, as it is the order in which the user is led through the form.
    EXPECT_EQ(test::checkedTourStepKeys(form, formTour.steps.last()),
              (QStringList{"_intro", "priority", "quickTasks", "title", "notes", "dueDate", "link", "save"}));
    // Plays the end of the tour as the user would cause it, so the form's own reaction is what
    // gets tested.
    formTour.close();
    EXPECT_EQ(closes, 1) << "the tour's end closes the form";

    addTodo("t1", "Call Ann", std::nullopt);
    TodoFormArgs args;
    args.todoId = QStringLiteral("t1");
    AddTodoScreen* edit = show(new AddTodoScreen(args, formDeps()));
    ASSERT_TRUE(waitUntil([&] { return !edit->loading() && edit->isEditing(); }));
    settle();
    EXPECT_EQ(formTour.steps.size(), 2) << "an edit has no tour";
    // An edit does not even ask whether a tour is active: the two entries come from the list and
    // from the new-task form.
    EXPECT_EQ(formTour.asked, (QStringList{"todo", "todo_add"}));
}

}  // namespace
}  // namespace qw
