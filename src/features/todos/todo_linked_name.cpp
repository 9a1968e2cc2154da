/*
 * Loads a task, resolves the record it links to and signals when the name to show has changed. A
 * load takes a new number at its start and goes on after a wait only if the loader still exists
 * and no later load has begun.
 */
#include "features/todos/todo_linked_name.h"

#include "core/label_text.h"

#include <QPointer>

namespace qw {

TodoLinkedNameLoader::TodoLinkedNameLoader(QString todoId, Deps deps, QObject* parent)
    : QObject(parent), todoId_(std::move(todoId)), deps_(std::move(deps)) {}

QCoro::Task<void> TodoLinkedNameLoader::load() {
    QPointer<TodoLinkedNameLoader> self(this);
    const int request = ++request_;
    // Copied into the coroutine, since the loader and its deps_ may be gone while a call is
    // waiting.
    const TodoRepo repo = deps_.repo;
    auto resolve = deps_.resolve;
    QCoro::Task<std::optional<Todo>> read = repo.getTodo(todoId_);
    const std::optional<Todo> todo = co_await std::move(read);
    if (!self || request != request_) co_return;
    if (!todo || !todo->hasLink()) {
        if (!name_.isEmpty()) {
            name_.clear();
            emit nameChanged();
        }
        co_return;
    }
    std::optional<LinkedRecordSummary> summary;
    if (resolve) {
        QCoro::Task<std::optional<LinkedRecordSummary>> r = resolve(*todo->linkedType, *todo->linkedId);
        summary = co_await std::move(r);
    } else {
        QCoro::Task<std::optional<LinkedRecordSummary>> r =
            resolveLinkedRecordCached(*todo->linkedType, *todo->linkedId);
        summary = co_await std::move(r);
    }
    if (!self || request != request_) co_return;
    const QString name = summary ? summary->title : textBeforeSeparator(todo->linkedName.value_or(QString()));
    // An empty result leaves the earlier name standing, unlike a missing task or link, which
    // clears it.
    if (name.isEmpty() || name == name_) co_return;
    name_ = name;
    emit nameChanged();
}

}  // namespace qw
