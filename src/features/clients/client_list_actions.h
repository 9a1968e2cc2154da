#pragma once
// The clients list's delete: the repository's delete, its success message and its refusals.
#include "features/clients/client_repo.h"
#include "features/lists/list_actions.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

namespace qw {

std::optional<ListToast> clientDeleteRefusal(const std::exception_ptr& error);

namespace ClientsList {
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, ClientRepo repo, QString clientId);
}

}  // namespace qw
