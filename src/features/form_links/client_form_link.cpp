/*
 * Makes a form link for one client, puts its address on the clipboard and reports the result in a
 * toast. createFormLinkFor enters with no client, so createClientBoundFormLink asks the picker
 * first; both end in formLinkErrorKey when the creation fails. The work is suspended while the
 * picker is open and while the link is made, and the screen may be gone by then.
 */
#include "features/form_links/client_form_link.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/lists/record_pickers.h"
#include "settings/settings_service.h"
#include "ui/app_router.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace qw {

QCoro::Task<void> createClientBoundFormLink(QWidget* context, const FormLinkRepo& repo, QString scope,
                                            std::optional<QString> clientId, std::optional<QString> clientName,
                                            ClientBoundLinkDeps deps) {
    // The widget can be destroyed while the coroutine waits. The guarded pointer then turns null,
    // so after a co_await use it and not the raw context.
    QPointer<QWidget> screen(context);
    if (!repo.isOnline()) {
        showFormLinkError(context, std::make_exception_ptr(FormLinkOfflineException()));
        co_return;
    }
    if (!screen) co_return;
    if (!clientId || clientId->isEmpty()) {
        std::optional<QVariantMap> picked;
        if (deps.pickClient) {
            QCoro::Task<std::optional<QVariantMap>> pick = deps.pickClient(context);
            picked = co_await std::move(pick);
        } else if (AppRouter* router = rootNavigatorKey().router) {
            QCoro::Task<std::optional<QVariantMap>> pick = pickRecord(RecordPickKind::client, *router);
            picked = co_await std::move(pick);
        }
        // A cancelled pick and a closed screen both end here, before a link exists.
        if (!picked || !screen) co_return;
        clientId = picked->value(QStringLiteral("id")).toString();
        clientName = picked->value(QStringLiteral("name")).toString();
    }
    if (!clientId || clientId->isEmpty()) co_return;
    std::exception_ptr failure;
    try {
        const QString language = repo.settings().invoiceLanguage();
        QCoro::Task<FormLink> make =
            repo.createLink(language, repo.settings().defaultPhoneCountryCode(), scope, clientId);
        const FormLink link = co_await std::move(make);
        const QString url = formLinkUrl(link.code, link.language);
        if (deps.copy)
            deps.copy(url);
        else
            QGuiApplication::clipboard()->setText(url);
        // The address is copied even when the screen has closed meanwhile; the toast alone is left
        // out.
        if (screen)
            showSuccessToast(screen, translate(QStringLiteral("form_link.client_link_copied"),
                                               {{QStringLiteral("name"), clientName.value_or(QString())}}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[FormLinks] createClientBoundFormLink error: ") + errorText(failure));
        if (screen) showFormLinkError(screen, failure);
    }
}

// The task keeps a reference to the shared repo until it finishes, so the instance must not be
// reset while one runs.
QCoro::Task<void> createFormLinkFor(QWidget* context, QString scope) {
    return createClientBoundFormLink(context, FormLinkRepo::instance(), std::move(scope));
}

// Rethrows the stored exception to tell its type. A null pointer throws nothing and falls through
// to the general key.
QString formLinkErrorKey(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const FormLinkOfflineException&) {
        return QStringLiteral("form_link.offline");
    } catch (const FormLinkQuotaException&) {
        return QStringLiteral("form_link.daily_limit");
    } catch (...) {}
    return QStringLiteral("common.error");
}

void showFormLinkError(QWidget* context, const std::exception_ptr& error) {
    if (context) showErrorToast(context, translate(formLinkErrorKey(error)));
}

}  // namespace qw
