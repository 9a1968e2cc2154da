/*
 * Takes a delete in two steps that the caller runs in order: ask for confirmation, then delete and
 * report. A blocked delete arrives from the repository as an exception, which is turned into a
 * translation key with an optional argument; other exceptions are logged and become the general
 * error. The toast is shown after the try block, and the caller sees the outcome as a bool.
 */
#include "features/clients/client_delete_action.h"

#include "core/log.h"
#include "core/translations.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

ClientDeleteMessage clientDeleteBlockedMessage(const QString& code, const QString& detail) {
    if (code == u"client_has_jobs" || code == u"client_has_active_jobs")
        return {QStringLiteral("clients.cannot_delete_has_jobs"), detail};
    if (code == u"client_has_invoices" || code == u"client_has_unpaid_invoices")
        return {QStringLiteral("clients.cannot_delete_has_invoices"), detail};
    // An unknown code drops its detail along with it.
    return {QStringLiteral("common.error"), std::nullopt};
}

QCoro::Task<bool> confirmClientDelete(QWidget* screen, QString clientName) {
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.delete"));
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> asked =
        showConfirmSheet(screen, translateArgs(QStringLiteral("clients.delete_confirm"), {clientName}),
                         translate(QStringLiteral("clients.delete_title")), options);
    const std::optional<bool> answer = co_await std::move(asked);
    // A sheet that ends without an answer counts as a no.
    co_return answer.value_or(false);
}

QCoro::Task<bool> deleteClientWithMessages(QPointer<QWidget> screen, ClientRepo repo, QString clientId) {
    std::optional<ClientDeleteMessage> refused;
    try {
        QCoro::Task<void> removal = repo.deleteClient(clientId);
        co_await std::move(removal);
    } catch (const ClientDeleteBlocked& e) {
        refused = clientDeleteBlockedMessage(e.code(), e.detail());
    } catch (...) {
        debugLog(QStringLiteral("Delete client error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: ClientRepo::deleteClient"));
        refused = ClientDeleteMessage{QStringLiteral("common.error"), std::nullopt};
    }
    if (!refused) {
        // The screen may have gone during the await; the client is deleted all the same, so the
        // result stays true.
        if (screen) showSuccessToast(screen, translate(QStringLiteral("clients.delete_success")));
        co_return true;
    }
    if (screen) {
        const QStringList args = refused->argument ? QStringList{*refused->argument} : QStringList{};
        showErrorToast(screen, translateArgs(refused->key, args));
    }
    co_return false;
}

}  // namespace qw
