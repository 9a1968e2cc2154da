// Shots of the task pieces: the rows of a task's page (plain, overdue, multi-line notes) and the
// form's inline record picker narrowed to clients over sample records.
#include "gallery_shots.h"

#include "features/spark/inline_spark_picker.h"
#include "features/todos/todo_pieces.h"
#include "ui/style/metrics.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

// forRecord gets only the kind and the id; the two lines of text are set by hand, so no client
// record has to exist.
SparkTarget sampleClient(const QString& id, const QString& name, const QString& phone) {
    SparkTarget t = SparkTarget::forRecord(TodoLinkType::client, id);
    t.title = name;
    t.subtitle = phone;
    return t;
}

static gallery::GalleryShotRegistration pieces(QStringLiteral("todo-pieces"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(720, 760));
    // The page is created outside and captured as a pointer; the builder fills it and returns the
    // same widget.
    return gallery::settled([w] {
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
        v->setSpacing(Spacing::lg);
        v->addWidget(new TodoDetailRow(QStringLiteral("Created"), QStringLiteral("01/03/26 09:00"), "add"));
        // The fourth argument switches to multi-line text and the fifth marks the row as overdue.
        // Here the first is off and the second on; the notes row below has only the multi-line
        // one.
        v->addWidget(
            new TodoDetailRow(QStringLiteral("Due date"), QStringLiteral("09/03/26 14:30"), "schedule", false, true));
        v->addWidget(new TodoDetailRow(
            QStringLiteral("Notes"),
            QStringLiteral("Bring the blanks and the cutter.\nThe back door sticks; check the hinges as well."),
            "notes", true));
        // The same label and icon without the multi-line flag, to show a value that is cut off
        // instead of wrapped.
        v->addWidget(new TodoDetailRow(
            QStringLiteral("Notes"),
            QStringLiteral("A long one-line value that does not fit into the row and ends in an ellipsis here"),
            "notes"));
        SparkDeps deps;
        // Ignores the query, the kinds and the limit and returns the same three clients for any
        // search. The lambda captures nothing, so its coroutine doesn't depend on the closure
        // staying alive. It has to be set before the picker is constructed, which receives deps
        // there.
        deps.scopedSearch = [](QString, QSet<TodoLinkType>, int) -> QCoro::Task<std::vector<SparkTarget>> {
            co_return std::vector<SparkTarget>{sampleClient("c1", "Ann Lee", "0151 234 567"),
                                               sampleClient("c2", "Bob Stone", "0170 555 019"),
                                               sampleClient("c3", "Keys & Locks Ltd", "info@keys.example")};
        };
        // Both callbacks are empty because the shot stops at the list and no record is picked.
        auto* picker = new InlineSparkPicker(
            todoLinkableKinds(sparkSearchedLinkKinds()), [](const SparkTarget&) {}, [](const QString&) {}, deps);
        v->addWidget(picker);
        // Narrows the picker to clients, the one kind the sample rows belong to.
        picker->chooseKind(TodoLinkType::client);
        v->addStretch(1);
        return w;
    });
});

}  // namespace
