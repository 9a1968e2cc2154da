#include "features/lists/list_actions.h"

#include "core/errors.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/clients/client_delete_action.h"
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

}  // namespace qw
