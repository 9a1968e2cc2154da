// The todo tile: what it shows for each kind of task, the header's animation values, and the
// done handshake on the animation clock: one waiter at a time, the 1.2 s cap, reduced motion
// and a tile that closes while it plays.
#include "core/translations.h"
#include "features/todos/todo_completion.h"
#include "features/todos/todo_tile.h"
#include "support/await_task.h"
#include "ui/display/app_text.h"
#include "ui/haptics.h"
#include "ui/history/history_text.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/style/todo_style.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace qw {
namespace {

const QDate kToday(2025, 3, 10);

// Sets only id, task and priority; completion, dates, notes and link keep their defaults until a
// test fills them. The default priority 1 shows as no priority.
Todo todoWith(const char* id, const char* task, qint64 priority = 1) {
    Todo t;
    t.id = QString::fromLatin1(id);
    t.task = QString::fromUtf8(task);
    t.priority = priority;
    return t;
}

// Answers every look-up with the given names; unknown ids stay unresolved.
LinkedRecordLookup namesOf(QMap<QString, QString> names) {
    // The coroutine reads names from the closure, not from its own frame. It has no co_await, so
    // it finishes within the call, while the closure is still alive.
    return [names](QString, QString id) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> name;
        if (names.contains(id)) name = names.value(id);
        co_return name;
    };
}

// The ring fills over the first 0.6 of the run and the strike starts at 0.35: at 0.55 the ring is
// 0.55 / 0.6 and the strike (0.55 - 0.35) / 0.65. Both are held within 0 and 1. A task that is
// already completed shows as done with no ring or strike, whatever the value.
TEST(TodoTileLook, HeaderValues) {
    struct Case {
        double v;
        bool completed;
        double ring;
        double strike;
        bool done;
    };
    const Case cases[] = {
        {0, false, 0, 0, false},
        {0.3, false, 0.5, 0, false},
        {0.55, false, 0.55 / 0.6, 0.2 / 0.65, true},
        {0.6, false, 1, 0.25 / 0.65, true},
        {1, false, 1, 1, true},
        {0.7, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        const TodoHeaderLook look = todoHeaderLook(c.v, c.completed);
        EXPECT_NEAR(look.ring, c.ring, 1e-9) << c.v;
        EXPECT_NEAR(look.strike, c.strike, 1e-9) << c.v;
        EXPECT_EQ(look.shownDone, c.done) << c.v;
    }
    EXPECT_EQ(todoPriorityIcon(5), "priority_high");
    EXPECT_EQ(todoPriorityIcon(4), "keyboard_arrow_up");
    EXPECT_EQ(todoPriorityIcon(3), "remove");
    EXPECT_EQ(todoPriorityIcon(2), "keyboard_arrow_down");
    // A priority outside the named levels falls back to the neutral icon and colour instead of
    // failing.
    EXPECT_EQ(todoPriorityIcon(9), "horizontal_rule");
    EXPECT_EQ(todoPriorityColor(9), TodoPalette::priorityNone());
}

class TodoTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeService::resetInstance();
        clock = std::make_unique<test::AnimClock>();
        // The source reads the flag on each call, so a test can switch reduced motion halfway
        // through.
        Motion::setReducedSource([this] { return reduced; });
        Haptics::setSink([this](Haptics::Kind) { ++haptics; });
    }
    // The two hooks capture the fixture, so they are cleared before it goes away. Deferred deletes
    // run while the clock still exists.
    void TearDown() override {
        Haptics::setSink({});
        Motion::setReducedSource({});
        test::AnimClock::flushDeletes();
        clock.reset();
    }
    // Builds a shown tile without a parent, so the caller owns it and must delete it. Events are
    // processed once so that the show has been handled before the test looks.
    TodoTile* tile(Todo t, QMap<QString, QString> names = {}) {
        TodoTileDeps deps;
        deps.today = [] { return kToday; };
        deps.lookup = namesOf(std::move(names));
        auto* w = new TodoTile(std::move(t), {}, {}, deps);
        w->resize(320, 120);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // Starts a completion request; `done` turns true when it returns.
    void request(const QString& id, bool* done) {
        // The lambda captures nothing and takes its values as parameters: those are copied into
        // the coroutine frame and outlive this function, which a capture would not. The flag
        // behind the pointer must live until the request ends.
        auto run = [](QString id, bool* done) -> QCoro::Task<void> {
            co_await completeRowAnimation(id);
            *done = true;
        };
        // Dropping the task does not cancel a suspended QCoro coroutine; it carries on by itself
        // and sets the flag later.
        auto started = run(id, done);
        Q_UNUSED(started);
    }

    std::unique_ptr<test::AnimClock> clock;
    bool reduced = false;
    int haptics = 0;
};

TEST_F(TodoTileTest, WhatATileShows) {
    Todo noNotes = todoWith("a", "Call back", 3);
    Todo withNotes = todoWith("b", "Order blanks", 2);
    withNotes.notes = QStringLiteral("  ask for 20 ");
    withNotes.dueDate = Instant::local(2025, 3, 9, 18, 0);
    Todo dueToday = todoWith("c", "Invoice", 4);
    // One minute into today: the day decides, not the time, so this is not overdue, while 18:00 on
    // the day before is.
    dueToday.dueDate = Instant::local(2025, 3, 10, 0, 1);
    Todo empty = todoWith("d", "   ");
    // The task text is itself a translation key, so the title must be its translation. The due
    // date is over two months past, yet a completed task is not overdue and keeps its priority
    // colour.
    Todo completedLate = todoWith("e", "todo.quick_task_templates.return_call", 5);
    completedLate.isCompleted = true;
    completedLate.dueDate = Instant::local(2025, 1, 1);
    struct Case {
        const char* name;
        Todo todo;
        QString title;
        QString note;
        QString noteIcon;
        QString due;
        bool overdue;
        QColor accent;
    };
    // Without notes the note line names the priority and uses the info icon; with notes it shows
    // their trimmed text. Being overdue replaces the priority colour as the accent.
    const Case cases[] = {
        {"no notes, no due date", noNotes, "Call back", translate("todo.medium"), "info", "-", false,
         TodoPalette::priorityMedium()},
        {"notes, due yesterday", withNotes, "Order blanks", "ask for 20", "note", formatShortDate(*withNotes.dueDate),
         true, TodoPalette::overdue()},
        {"due today", dueToday, "Invoice", translate("todo.high"), "info", formatShortDate(*dueToday.dueDate), false,
         TodoPalette::priorityHigh()},
        {"empty task", empty, translate("common.unknown"), translate("todo.none"), "info", "-", false,
         TodoPalette::priorityNone()},
        {"completed long ago", completedLate, translateIfTodoKey(completedLate.task), translate("todo.critical"),
         "info", formatShortDate(*completedLate.dueDate), false, TodoPalette::priorityCritical()},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TodoTile> t(tile(c.todo));
        EXPECT_EQ(t->titleText(), c.title) << c.name;
        EXPECT_EQ(t->header()->title()->engine()->text(), c.title) << c.name;
        EXPECT_EQ(t->noteText()->text(), c.note) << c.name;
        EXPECT_EQ(t->noteIcon(), c.noteIcon) << c.name;
        EXPECT_EQ(t->header()->dueText()->text(), c.due) << c.name;
        EXPECT_EQ(t->overdue(), c.overdue) << c.name;
        EXPECT_EQ(t->accentColor(), c.accent) << c.name;
        EXPECT_EQ(t->header()->doneBadge() != nullptr, c.todo.isCompleted) << c.name;
        EXPECT_EQ(t->header()->look().shownDone, c.todo.isCompleted) << c.name;
        EXPECT_EQ(t->header()->titleColor(), c.todo.isCompleted ? TodoPalette::titleDone() : TodoPalette::titleOpen())
            << c.name;
    }
}

TEST_F(TodoTileTest, TheLinkedRecordChipShowsOnlyAResolvedRecord) {
    Todo linked = todoWith("a", "Call");
    linked.linkedType = QStringLiteral("clients");
    linked.linkedId = QStringLiteral("c1");
    Todo unresolved = linked;
    unresolved.linkedId = QStringLiteral("gone");
    std::unique_ptr<TodoTile> shown(tile(linked, {{"c1", "Ann Lee"}}));
    std::unique_ptr<TodoTile> missing(tile(unresolved, {{"c1", "Ann Lee"}}));
    // Another round of events, so that both look-ups have had time to reach their chips.
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown->header()->linkChip());
    EXPECT_TRUE(shown->header()->linkChip()->resolved());
    EXPECT_EQ(shown->header()->linkChip()->name(), "Ann Lee");
    ASSERT_TRUE(missing->header()->linkChip());
    EXPECT_FALSE(missing->header()->linkChip()->resolved());
    // An unresolved chip still exists but asks for no space, whereas a task without a link has no
    // chip object at all.
    EXPECT_EQ(missing->header()->linkChip()->sizeHint(), QSize(0, 0));
    std::unique_ptr<TodoTile> none(tile(todoWith("b", "Call")));
    EXPECT_EQ(none->header()->linkChip(), nullptr);
}

TEST_F(TodoTileTest, ATileThatNeverAnswersIsWaitedOnePointTwoSeconds) {
    bool done = false;
    request("nobody", &done);
    EXPECT_EQ(completingTodoId().value(), QVariant(QStringLiteral("nobody")));
    // 1150 ms is still inside the 1200 ms cap; another 100 ms makes 1250 and passes it.
    clock->advance(1150);
    EXPECT_FALSE(done);
    clock->advance(100);
    EXPECT_TRUE(done);
    // The id is withdrawn when the wait ends, so nothing keeps pointing at a finished request.
    EXPECT_FALSE(completingTodoId().value().isValid());
}

TEST_F(TodoTileTest, ASecondCompletionReleasesTheFirstWaiterAtOnce) {
    std::unique_ptr<TodoTile> a(tile(todoWith("a", "One")));
    std::unique_ptr<TodoTile> b(tile(todoWith("b", "Two")));
    bool first = false;
    bool second = false;
    request("a", &first);
    clock->advance(200);
    EXPECT_FALSE(first);
    EXPECT_GT(a->header()->value(), 0.0);
    request("b", &second);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first) << "released when the second request came";
    EXPECT_FALSE(second);
    // 720 ms covers the 700 ms run but stays under the 1.2 s cap, so the release must come from
    // the tile and not from the timeout.
    clock->advance(720);
    EXPECT_TRUE(second) << "the second tile played its 700 ms and answered";
    EXPECT_DOUBLE_EQ(b->header()->value(), 1.0);
    // One pulse for each of the two requests, although the first waiter was let go early.
    EXPECT_EQ(haptics, 2);
}

TEST_F(TodoTileTest, ReducedMotionCompletesAtOnceAndACompletedTaskNeverPlays) {
    reduced = true;
    std::unique_ptr<TodoTile> open(tile(todoWith("a", "One")));
    bool done = false;
    request("a", &done);
    // The clock is not advanced here: with reduced motion the answer needs only the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
    EXPECT_EQ(haptics, 0);

    reduced = false;
    Todo finished = todoWith("b", "Two");
    finished.isCompleted = true;
    std::unique_ptr<TodoTile> completed(tile(finished));
    done = false;
    request("b", &done);
    // An open tile would have answered after these 700 ms. The later 520 make 1220 in total, past
    // the cap.
    clock->advance(700);
    EXPECT_FALSE(done) << "a completed task does not answer: the wait runs out";
    EXPECT_EQ(completed->header()->value(), 0.0);
    clock->advance(520);
    EXPECT_TRUE(done);
}

TEST_F(TodoTileTest, ATileClosedWhilePlayingReleasesItsWaiter) {
    auto* t = tile(todoWith("a", "One"));
    bool done = false;
    request("a", &done);
    clock->advance(300);
    EXPECT_FALSE(done);
    // Only 300 ms have passed, short of both the run and the cap, so the deletion itself must
    // release the waiter.
    delete t;
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace qw
