#include "features/lists/list_actions.h"

#include "core/errors.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/clients/client_delete_action.h"
#include "features/todos/todo_completion.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

void showListToast(QPointer<QWidget> list, const ListToast& toast, bool error) {
    if (!list) return;
    const QString text = translateArgs(toast.key, toast.args);
    if (error)
        showErrorToast(list, text);
    else
        showSuccessToast(list, text);
}

const ListToast& listGeneralError() {
    static const ListToast general{QStringLiteral("common.error"), {}};
    return general;
}

QCoro::Task<bool> runListAction(QPointer<QWidget> list, ListOperation operation, ListToast success,
                                ListRefusal refusal) {
    std::exception_ptr failure;
    try {
        QCoro::Task<void> run = operation();
        co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        showListToast(list, success, false);
        co_return true;
    }
    std::optional<ListToast> known = refusal ? refusal(failure) : std::nullopt;
    showListToast(list, known.value_or(listGeneralError()), true);
    co_return false;
}

std::optional<ListToast> clientDeleteRefusal(const std::exception_ptr& error) {
    return listRefusalOf<ClientDeleteBlocked>(error, [](const ClientDeleteBlocked& e) {
        const ClientDeleteMessage m = clientDeleteBlockedMessage(e.code(), e.detail());
        return ListToast{m.key, m.argument ? QStringList{*m.argument} : QStringList{}};
    });
}

QCoro::Task<void> deleteFromList(QPointer<QWidget> list, RecordOperation op, QString id, const char* successKey,
                                 ListRefusal refusal) {
    const QString recordId = id;  // lambdas take copies, never the coroutine's parameters
    ListOperation run = [op = std::move(op), recordId] { return op(recordId); };
    QCoro::Task<bool> action =
        runListAction(list, std::move(run), ListToast{QString::fromLatin1(successKey), {}}, std::move(refusal));
    co_await std::move(action);
}

QCoro::Task<void> ClientsList::deleteConfirmed(QPointer<QWidget> list, ClientRepo repo, QString clientId) {
    RecordOperation op = [repo](QString id) { return repo.deleteClient(std::move(id)); };
    QCoro::Task<void> run =
        deleteFromList(list, std::move(op), std::move(clientId), "clients.delete_success", &clientDeleteRefusal);
    co_await std::move(run);
}

QCoro::Task<void> TodosList::deleteConfirmed(QPointer<QWidget> list, TodoRepo repo, QString todoId) {
    RecordOperation op = [repo](QString id) { return repo.deleteTodo(std::move(id)); };
    QCoro::Task<void> run = deleteFromList(list, std::move(op), std::move(todoId), "todo.delete_success", {});
    co_await std::move(run);
}

QCoro::Task<void> TodosList::markDone(QPointer<QWidget> list, TodoRepo repo, QString todoId) {
    QCoro::Task<void> animation = completeRowAnimation(todoId);
    co_await std::move(animation);
    try {
        // Read after the animation: a todo completed meanwhile is not completed twice.
        QCoro::Task<std::optional<TodosTableData>> read = repo.storedRow(todoId);
        const std::optional<TodosTableData> row = co_await std::move(read);
        if (!row || row->isCompleted) co_return;
        Json changes{{"is_completed", true}, {"completed_at", nowUtcIso().toStdString()}};
        QCoro::Task<void> update = repo.updateTodo(todoId, changes);
        co_await std::move(update);
    } catch (...) {
        showListToast(list, listGeneralError(), true);
        co_return;
    }
    showListToast(list, ListToast{QStringLiteral("todo.marked_complete"), {}}, false);
}

}  // namespace qw
