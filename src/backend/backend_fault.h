#pragma once
// What went wrong between the program and its backend, put the way a user can act on it: an
// address or key that cannot be right names its setting, an answer names what it was.
#include <QNetworkReply>
#include <QString>
#include <exception>
#include <optional>

namespace qw {

enum class BackendFaultKind {
    addressUnusable,   // the configured address is not an http(s) address of a server
    refused,           // nothing takes connections at the address
    hostNotFound,      // the address's server name does not resolve
    noAnswer,          // the server stays silent
    keyRejected,       // the server refuses the public key
    accessRefused,     // 401 or 403 for another reason
    serverError,       // a 5xx answer
    notData,           // a success answer that is not the backend's data (a web page, say)
    untrustedListing,  // an id listing that reconciliation could not trust
    other,
};

struct BackendFault {
    BackendFaultKind kind = BackendFaultKind::other;
    QString where;   // the table or call it came from; empty when none
    QString detail;  // the address, content type or error text the message shows
    int status = 0;  // the HTTP status, when there was one

    // The fault points at a setting (the address or the key) that the user has to change.
    bool namesSetting() const;
    // The user's text (translated).
    QString text() const;
    bool operator==(const BackendFault&) const = default;
};

// The fault an error of a backend call stands for; `where` names the table or call.
BackendFault backendFaultOf(const std::exception_ptr& error, const QString& where = {});
// Why the configured backend address cannot be used (none when it can): it needs the http or
// https scheme and a server name.
std::optional<BackendFault> addressFault(const QString& url);
// The fault of a request that got no usable answer: the reply's error, or its HTTP status.
BackendFault replyFault(QNetworkReply::NetworkError error, int httpStatus, const QString& address,
                        const QString& errorString);

}  // namespace qw
