/*
 * Connects the clients list to the shared deleteFromList flow, supplying the repository call and a
 * translator that turns a ClientDeleteBlocked error into a toast with its message key and optional
 * argument.
 */
#include "features/clients/client_list_actions.h"

#include "features/clients/client_delete_action.h"

namespace qw {

std::optional<ListToast> clientDeleteRefusal(const std::exception_ptr& error) {
    return listRefusalOf<ClientDeleteBlocked>(error, [](const ClientDeleteBlocked& e) {
        const ClientDeleteMessage m = clientDeleteBlockedMessage(e.code(), e.detail());
        return ListToast{m.key, m.argument ? QStringList{*m.argument} : QStringList{}};
    });
}

QCoro::Task<void> ClientsList::deleteConfirmed(QPointer<QWidget> list, ClientRepo repo, QString clientId) {
    // The lambda holds its own ClientRepo copy, independent of this coroutine's parameter.
    RecordOperation op = [repo](QString id) { return repo.deleteClient(std::move(id)); };
    QCoro::Task<void> run =
        deleteFromList(list, std::move(op), std::move(clientId), "clients.delete_success", &clientDeleteRefusal);
    co_await std::move(run);
}

}  // namespace qw
