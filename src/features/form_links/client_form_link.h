#pragma once
// A customer form link bound to a client, made from a record's actions, and the error toast of
// a failed link creation.
#include "features/form_links/form_link_repo.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

namespace qw {

// The error toast of a failed link creation: "form_link.offline", "form_link.daily_limit",
// else "common.error".
QString formLinkErrorKey(const std::exception_ptr& error);
void showFormLinkError(QWidget* context, const std::exception_ptr& error);

struct ClientBoundLinkDeps {
    // The client picker (ClientSelectionScreen on the main window's router when unset).
    std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget* context)> pickClient;
    // The system clipboard when unset.
    std::function<void(const QString& text)> copy;
};

// Creates a link bound to a client and copies its address; without a client the picker asks
// for one first (going back there creates nothing). Offline it only says so.
QCoro::Task<void> createClientBoundFormLink(QWidget* context, const FormLinkRepo& repo, QString scope,
                                            std::optional<QString> clientId = std::nullopt,
                                            std::optional<QString> clientName = std::nullopt,
                                            ClientBoundLinkDeps deps = {});
// A record list's link action: a link of that scope over the process-wide links, for a client
// the user picks first.
QCoro::Task<void> createFormLinkFor(QWidget* context, QString scope);

}  // namespace qw
