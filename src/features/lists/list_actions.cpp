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

std::optional<ListToast> jobDeleteRefusal(const std::exception_ptr& error) {
    if (auto invoice = listRefusalOf<JobHasInvoiceException>(error, [](const JobHasInvoiceException& e) {
            return ListToast{QStringLiteral("jobs.cannot_delete_has_invoice"), {e.invoiceNo()}};
        }))
        return invoice;
    return listRefusalOf<JobHasPaymentException>(error, [](const JobHasPaymentException&) {
        return ListToast{QStringLiteral("payments.cannot_delete"), {}};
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

QCoro::Task<void> JobsList::deleteConfirmed(QPointer<QWidget> list, JobRepo repo, QString jobId, bool started) {
    RecordOperation op = [repo](QString id) { return repo.deleteJob(std::move(id)); };
    QCoro::Task<void> run =
        deleteFromList(list, std::move(op), std::move(jobId),
                       started ? "jobs.delete_success" : "jobs.delete_success_no_stock", &jobDeleteRefusal);
    co_await std::move(run);
}

QCoro::Task<void> JobsList::requestDelete(QPointer<QWidget> list, Job job, JobRepo repo, ConfirmJobDelete confirm,
                                          JobActionDeps checkDeps) {
    if (!checkDeps.repo) checkDeps.repo = &repo;
    QCoro::Task<JobDeleteCheck> checking = checkJobDelete(list, job, std::nullopt, checkDeps);
    const JobDeleteCheck checked = co_await std::move(checking);
    if (!list) co_return;
    if (checked.outcome == JobDeleteGate::cancelled) co_return;
    if (checked.outcome == JobDeleteGate::blocked) {
        const QString invoice = checked.caps && checked.caps->invoice ? *checked.caps->invoice : QString();
        showErrorToast(list, jobBlockReasonText(checked.gate ? checked.gate->reason : std::nullopt, invoice));
        co_return;
    }
    const bool started = isStartedStatus(job.status);
    const QString title = translate(QStringLiteral("jobs.delete_title"));
    const QString message =
        translate(started ? QStringLiteral("jobs.delete_confirm") : QStringLiteral("jobs.delete_confirm_no_stock"));
    bool confirmed = false;
    if (confirm) {
        QCoro::Task<bool> ask = confirm(list, title, message);
        confirmed = co_await std::move(ask);
    } else {
        ConfirmOptions options;
        options.confirmLabel = translate(QStringLiteral("common.delete"));
        options.showCancel = true;
        options.cancelLabel = translate(QStringLiteral("common.cancel"));
        QCoro::Task<std::optional<bool>> sheet = showConfirmSheet(list, message, title, options);
        const std::optional<bool> answer = co_await std::move(sheet);
        confirmed = answer.value_or(false);
    }
    if (!confirmed || !list) co_return;
    QCoro::Task<void> remove = deleteConfirmed(list, repo, job.id, started);
    co_await std::move(remove);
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
