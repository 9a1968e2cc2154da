/*
 * Checks how backend failures are sorted into lost connections and other errors, and which message
 * key follows from that. A table of wrapped exceptions covers the sorting and the key together,
 * then the same question is put through a base reference and through bare Qt codes. The last test
 * throws a socket error and follows it to both ends: the translated text for the user and the
 * single log line that keeps the details.
 */
#include "backend/network_errors.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/translations.h"

namespace qw {
namespace {

// Takes the error by value in its concrete type, because make_exception_ptr stores an object of
// the static type E. Given a std::exception reference, it would keep only the base part and the
// error code would be lost.
template <typename E> std::exception_ptr ptr(E e) { return std::make_exception_ptr(std::move(e)); }

TEST(NetworkErrors, ConnectionKindsCountAsNetworkFailuresAndHttpAnswersDoNot) {
    using R = QNetworkReply;
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool network;
    } const cases[] = {
        {"socket", ptr(SocketException(QAbstractSocket::ConnectionRefusedError, QStringLiteral("refused"))), true},
        {"socket without message", ptr(SocketException(QAbstractSocket::NetworkError)), true},
        {"host not found", ptr(NetworkException(R::HostNotFoundError, QStringLiteral("Host x not found"))), true},
        {"refused", ptr(NetworkException(R::ConnectionRefusedError)), true},
        {"remote closed", ptr(NetworkException(R::RemoteHostClosedError)), true},
        {"reply time-out", ptr(NetworkException(R::TimeoutError)), true},
        {"aborted", ptr(NetworkException(R::OperationCanceledError)), true},
        {"temporary failure", ptr(NetworkException(R::TemporaryNetworkFailureError)), true},
        {"session failed", ptr(NetworkException(R::NetworkSessionFailedError)), true},
        {"unknown network", ptr(NetworkException(R::UnknownNetworkError)), true},
        {"tls handshake", ptr(NetworkException(R::SslHandshakeFailedError)), true},
        {"proxy refused", ptr(NetworkException(R::ProxyConnectionRefusedError)), true},
        {"proxy unknown", ptr(NetworkException(R::UnknownProxyError)), true},
        {"broken transfer", ptr(NetworkException(R::ProtocolFailure)), true},
        // HTTP answers are not connection failures.
        {"not found", ptr(NetworkException(R::ContentNotFoundError, QStringLiteral("Not Found"))), false},
        {"auth required", ptr(NetworkException(R::AuthenticationRequiredError)), false},
        {"server error", ptr(NetworkException(R::InternalServerError)), false},
        {"conflict", ptr(NetworkException(R::ContentConflictError)), false},
        {"unknown scheme", ptr(NetworkException(R::ProtocolUnknownError)), false},
        {"no error", ptr(NetworkException(R::NoError)), false},
    };
    // One flag drives both checks, so sorting and message choice cannot drift apart. "refused"
    // must be a network error and give errors.no_connection; "conflict" must not be one and gives
    // back the caller's own key, jobs.save_error.
    for (const auto& c : cases) {
        EXPECT_EQ(isNetworkError(c.error), c.network) << c.name;
        EXPECT_EQ(pickErrorMessageKey(c.error, QStringLiteral("jobs.save_error")),
                  c.network ? QStringLiteral("errors.no_connection") : QStringLiteral("jobs.save_error"))
            << c.name;
    }
}

TEST(NetworkErrors, ReferencesAndCodesAgreeWithCaughtErrors) {
    const SocketException socket(QAbstractSocket::RemoteHostClosedError);
    // The static type is now only std::exception, so a true result has to come from the object's
    // run-time type.
    const std::exception& asBase = socket;
    EXPECT_TRUE(isNetworkError(asBase));
    const NetworkException notFound(QNetworkReply::ContentNotFoundError);
    EXPECT_FALSE(isNetworkError(static_cast<const std::exception&>(notFound)));
    EXPECT_TRUE(isNetworkError(QNetworkReply::HostNotFoundError));
    EXPECT_FALSE(isNetworkError(QNetworkReply::ContentAccessDenied));
    EXPECT_TRUE(isNetworkError(QAbstractSocket::SocketTimeoutError));
    EXPECT_EQ(notFound.error(), QNetworkReply::ContentNotFoundError);
    // The temporary exception lives until the end of the full expression, so the pointer from
    // what() is still valid while fromUtf8 copies the text.
    EXPECT_EQ(QString::fromUtf8(NetworkException(QNetworkReply::HostNotFoundError, QStringLiteral("Host api not found"),
                                                 QStringLiteral("https://api.example/rest/v1/jobs"))
                                    .what()),
              QStringLiteral(
                  "NetworkException(HostNotFoundError): Host api not found, uri=https://api.example/rest/v1/jobs"));
}

TEST(NetworkErrors, ConnectionFailureShowsTheNoConnectionText) {
    Translations::instance().reset();
    QStringList lines;
    // Keeps only lines with this prefix, so that other log output cannot upset the count of one
    // checked below.
    log::setSink([&lines](const QString& line) {
        if (line.startsWith(QLatin1String("[Hata]"))) lines << line;
    });
    const QString noConnection = translate(QStringLiteral("errors.no_connection"));
    // Without this check a missing text could go unnoticed: if both sides were the bare key, the
    // comparison with `shown` would still pass.
    ASSERT_NE(noConnection, QStringLiteral("errors.no_connection")) << "English text missing";
    QString shown;
    try {
        // Really thrown, because std::current_exception gives a null pointer outside a handler.
        throw SocketException(QAbstractSocket::NetworkError, QStringLiteral("Network unreachable"));
    } catch (...) {
        shown = errorMessageFor(std::current_exception(), QStringLiteral("jobs.save_error"));
    }
    log::setSink({});
    EXPECT_EQ(shown, noConnection);
    ASSERT_EQ(lines.size(), 1);
    // The log names the operation that failed, jobs.save_error, although the user is shown the
    // general connection text.
    EXPECT_EQ(lines.front(),
              QStringLiteral("[Hata] jobs.save_error: SocketException: Network unreachable (NetworkError)"));
}

}  // namespace
}  // namespace qw
