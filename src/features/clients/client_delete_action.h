#pragma once
// Deleting a client from its detail screen or from the clients list: the
// confirmation, the delete and the message each outcome shows. Both screens
// share these, so a refusal reads the same wherever it happens.
#include "features/clients/client_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace qw {

// The error message of a refused delete: a translation key and its argument.
struct ClientDeleteMessage {
    QString key;
    std::optional<QString> argument;
    bool operator==(const ClientDeleteMessage&) const = default;
};
// Jobs codes and documents codes (old and new spellings) name what blocks,
// with the count; any other code gives the general error.
ClientDeleteMessage clientDeleteBlockedMessage(const QString& code, const QString& detail);

// Asks "Delete <name>?" with a cancel button; true only when confirmed.
QCoro::Task<bool> confirmClientDelete(QWidget* screen, QString clientName);

// Deletes the client and, while `screen` is still there, shows the success
// toast or the error toast of the refusal. True when the client was deleted
// (the detail screen then closes itself).
QCoro::Task<bool> deleteClientWithMessages(QPointer<QWidget> screen, ClientRepo repo, QString clientId);

}  // namespace qw
