/*
 * Sorts failures of backend calls into a few kinds and words them for the user. backendFaultOf
 * rethrows a captured exception and maps it by type: errors with an HTTP status go through
 * fromStatus, connection errors through replyFault. addressFault judges an address without sending
 * a request. The resulting BackendFault holds plain values, and text() later turns them into a
 * translated message, asking the current BackendClient for the address when detail is empty.
 */
#include "backend/backend_fault.h"

#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "core/errors.h"
#include "core/translations.h"

#include <QUrl>

namespace qw {

namespace {

// Gateways answer a wrong or missing public key with this message (and 401).
bool saysApiKey(const QString& text) { return text.contains(QLatin1String("api key"), Qt::CaseInsensitive); }

BackendFault fromStatus(int status, const QString& message, const QString& where) {
    BackendFault f;
    f.where = where;
    f.status = status;
    // The key test must come before the general 401 case: 401 with "Invalid API key" becomes
    // keyRejected, 401 with "JWT expired" becomes accessRefused. These branches leave detail
    // empty, so text() shows the configured address.
    if (status == 401 && saysApiKey(message))
        f.kind = BackendFaultKind::keyRejected;
    else if (status == 401 || status == 403)
        f.kind = BackendFaultKind::accessRefused;
    else if (status >= 500)
        f.kind = BackendFaultKind::serverError;
    else {
        // Takes every other status below 500, including 0 for an error that carried none. 404 with
        // "Not found" gives the detail "HTTP 404: Not found".
        f.kind = BackendFaultKind::other;
        f.detail = QStringLiteral("HTTP %1: %2").arg(status).arg(message.left(200));
    }
    return f;
}

// "scheme://host:port" of a request's address: what the user wrote, without the call's path.
QString originOf(const QString& url) {
    const QUrl u(url);
    // An address that cannot be taken apart is returned as it came, so the message still has
    // something to show.
    if (!u.isValid() || u.host().isEmpty()) return url;
    // User info goes as well, which keeps a login written into the address out of the message.
    return u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

}  // namespace

// text() relies on this to leave the table name out. accessRefused is not among these kinds, so
// its message still names the table.
bool BackendFault::namesSetting() const {
    switch (kind) {
    case BackendFaultKind::addressUnusable:
    case BackendFaultKind::refused:
    case BackendFaultKind::hostNotFound:
    case BackendFaultKind::keyRejected:
    case BackendFaultKind::notData: return true;
    default: return false;
    }
}

QString BackendFault::text() const {
    // detail means different things by kind, so it is offered under several placeholder names.
    // Only the address falls back to the client's configured one.
    QString address = detail;
    if (address.isEmpty() && BackendClient::instance()) address = BackendClient::instance()->config().url;
    const QMap<QString, QString> args = {{QStringLiteral("address"), address},
                                         {QStringLiteral("status"), QString::number(status)},
                                         {QStringLiteral("type"), detail},
                                         {QStringLiteral("error"), detail},
                                         {QStringLiteral("tables"), where}};
    QString key;
    // A kind added to the enum needs a case here; without one the key stays empty.
    switch (kind) {
    case BackendFaultKind::addressUnusable: key = QStringLiteral("sync.fault_address_unusable"); break;
    case BackendFaultKind::refused: key = QStringLiteral("sync.fault_refused"); break;
    case BackendFaultKind::hostNotFound: key = QStringLiteral("sync.fault_host_not_found"); break;
    case BackendFaultKind::noAnswer: key = QStringLiteral("sync.fault_no_answer"); break;
    case BackendFaultKind::keyRejected: key = QStringLiteral("sync.fault_key_rejected"); break;
    case BackendFaultKind::accessRefused: key = QStringLiteral("sync.fault_access_refused"); break;
    case BackendFaultKind::serverError: key = QStringLiteral("sync.fault_server_error"); break;
    case BackendFaultKind::notData: key = QStringLiteral("sync.fault_not_data"); break;
    // Returns at once because `where` is already among its arguments; going on would wrap the text
    // with it a second time.
    case BackendFaultKind::untrustedListing: return translate(QStringLiteral("sync.fault_untrusted_listing"), args);
    case BackendFaultKind::other: key = QStringLiteral("sync.fault_other"); break;
    }
    const QString text = translate(key, args);
    // A wrong setting fails every table alike: which one came first says nothing.
    if (where.isEmpty() || namesSetting()) return text;
    return translate(QStringLiteral("sync.fault_while"),
                     {{QStringLiteral("fault"), text}, {QStringLiteral("table"), where}});
}

// A null pointer throws nothing and yields kind other with an empty detail. The AuthRetryableError
// handler has to stay ahead of AuthError, its base class, or connection failures would be sorted
// by their status 0.
BackendFault backendFaultOf(const std::exception_ptr& error, const QString& where) {
    BackendFault f;
    f.where = where;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AuthRetryableError& e) {
        f = replyFault(e.networkError(), 0, QString(), e.message());
        // replyFault returns a fresh fault with no `where`, so it is set again.
        f.where = where;
    } catch (const AuthError& e) {
        return fromStatus(e.status(), e.message(), where);
    } catch (const RestError& e) {
        return fromStatus(e.httpStatus(), e.message(), where);
    } catch (const StorageError& e) {
        return fromStatus(e.status().value_or(0), e.message(), where);
    } catch (const FunctionError& e) {
        return fromStatus(e.status(), QString::fromUtf8(e.body().left(300)), where);
    } catch (const UnexpectedAnswerError& e) {
        f.kind = BackendFaultKind::notData;
        f.status = e.status();
        f.detail = e.contentType();
    } catch (const NetworkException& e) {
        // Uses the origin of the request that failed, not the configured address.
        f = replyFault(e.error(), 0, originOf(e.url()), e.message());
        f.where = where;
    } catch (const TimeoutException&) {
        f.kind = BackendFaultKind::noAnswer;
    } catch (...) {
        f.kind = BackendFaultKind::other;
        f.detail = errorText(std::current_exception());
    }
    return f;
}

std::optional<BackendFault> addressFault(const QString& url) {
    // Strict mode makes QUrl reject malformed input instead of repairing it. A bare "localhost"
    // fails below because it has no scheme.
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty())
        return std::nullopt;
    BackendFault f;
    f.kind = BackendFaultKind::addressUnusable;
    f.detail = url;
    return f;
}

BackendFault replyFault(QNetworkReply::NetworkError error, int httpStatus, const QString& address,
                        const QString& errorString) {
    // An HTTP status outranks the network error, since Qt reports an error for 4xx and 5xx answers
    // too.
    if (httpStatus > 0) return fromStatus(httpStatus, errorString, QString());
    BackendFault f;
    f.detail = address;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: f.kind = BackendFaultKind::refused; break;
    case QNetworkReply::HostNotFoundError: f.kind = BackendFaultKind::hostNotFound; break;
    case QNetworkReply::TimeoutError:
    // An aborted reply ends with this error, so an abort counts as silence just as a timeout does.
    case QNetworkReply::OperationCanceledError: f.kind = BackendFaultKind::noAnswer; break;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError: f.kind = BackendFaultKind::addressUnusable; break;
    // The error text replaces the address set above.
    default: f.kind = BackendFaultKind::other; f.detail = errorString;
    }
    return f;
}

}  // namespace qw
