// The todo tile in its states (each priority, overdue, notes, a linked client, completed) and
// frames of the done animation: the ring filling, the check, the strike growing.
#include "gallery_shots.h"

#include "features/todos/todo_tile.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Task and notes are read as UTF-8 because samples contain letters such as ß; the id is plain
// ASCII. The due date is 3 * 86400 = 259200 seconds ahead, so a sample is not overdue unless the
// caller changes the date afterwards.
Todo sampleTodo(const char* id, const char* task, qint64 priority, const char* notes = "") {
    Todo t;
    t.id = QString::fromLatin1(id);
    t.task = QString::fromUtf8(task);
    t.priority = priority;
    t.notes = QString::fromUtf8(notes);
    t.dueDate = Clock::now().addSeconds(3 * 86400);
    return t;
}

// Resolves only the id "c1" and ignores the first argument. Any other id, such as "gone" below,
// gives an empty optional, which is how a link to a missing record is shown.
LinkedRecordLookup sampleLookup() {
    return [](QString, QString id) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> name;
        if (id == u"c1") name = QStringLiteral("Ann Lee · +44 7700 900100");
        co_return name;
    };
}

// Builds one tile with its caption underneath. frame is a position of the done animation; left
// out, the tile stays as it was constructed.
QWidget* tileCell(QWidget* parent, Todo todo, const QString& label, std::optional<double> frame = std::nullopt) {
    auto* cell = new QWidget(parent);
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    TodoTileDeps deps;
    deps.lookup = sampleLookup();
    auto* tile = new TodoTile(
        std::move(todo), [] {}, [] {}, deps, cell);
    tile->setFixedSize(300, 120);
    // Tests whether a frame was given, not its value, so 0.0 would be applied too. Setting the
    // value directly freezes the animation at that point, so the picture doesn't depend on timing.
    if (frame) tile->header()->setValue(*frame);
    v->addWidget(tile);
    v->addWidget(gallery::caption(label, cell));
    return cell;
}

static gallery::GalleryShotRegistration todoTiles(QStringLiteral("todo-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1040, 760));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    Todo overdue = sampleTodo("o", "Replace the cylinder at the bakery", 4, "The owner opens at 7.");
    // One day in the past, replacing the date three days ahead that sampleTodo sets.
    overdue.dueDate = Clock::now().addSeconds(-86400);
    Todo linked = sampleTodo("l", "Send the quote", 3);
    linked.linkedType = QStringLiteral("clients");
    linked.linkedId = QStringLiteral("c1");
    Todo unresolved = sampleTodo("u", "Check the old order", 1);
    unresolved.linkedType = QStringLiteral("clients");
    unresolved.linkedId = QStringLiteral("gone");
    Todo done = sampleTodo("d", "todo.quick_task_templates.return_call", 2, "Called at 10, all fine.");
    done.isCompleted = true;
    Todo noDate = sampleTodo("n", "", 1);
    // Emptied explicitly, since sampleTodo gives every task a due date.
    noDate.dueDate.reset();
    // The list holds copies, so all changes to the samples above have to be made before this
    // point.
    const QList<QPair<Todo, QString>> states = {
        {sampleTodo("p5", "Open the safe at Kantstraße 4", 5, "Customer waits on site; bring the drill kit."),
         QStringLiteral("critical, with notes")},
        {sampleTodo("p4", "Program two keys for the Golf", 4), QStringLiteral("high, no notes: its priority")},
        {sampleTodo("p2", "Order key blanks", 2), QStringLiteral("low")},
        {overdue, QStringLiteral("overdue: red accent kept")},
        {linked, QStringLiteral("linked client")},
        {unresolved, QStringLiteral("linked record not found: no chip")},
        {done, QStringLiteral("completed")},
        {noDate, QStringLiteral("empty task, no due date")},
    };
    int i = 0;
    for (const auto& [todo, label] : states) {
        // Three tiles to a row: index 7, the last state, lands in row 2, column 1.
        grid->addWidget(tileCell(w, todo, label), i / 3, i % 3);
        ++i;
    }
    // Frames of the done animation of one open task.
    const double frames[] = {0.25, 0.5, 0.6, 0.8};
    // Rounds up to the next unused row, so the frames never share one with the states. With 8
    // states this is (8 + 2) / 3 = 3, and 9 would give 3 as well.
    int row = (i + 2) / 3;
    // The bound has to match the length of frames. The first three go to row 3 and the fourth to
    // row 4, column 0.
    for (int f = 0; f < 4; ++f) {
        grid->addWidget(tileCell(w, sampleTodo("a", "Call the landlord back", 3),
                                 QStringLiteral("done animation at %1").arg(frames[f]), frames[f]),
                        row + f / 3, f % 3);
    }
    // Row 5 is below the last frame and takes the spare height, so the tiles stay together at the
    // top.
    grid->setRowStretch(row + 2, 1);
    w->show();
    return w;
});

}  // namespace
