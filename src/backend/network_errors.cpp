/*
 * Turns Qt network error codes into exception texts and decides which of them mean that the
 * connection itself failed. Both constructors pass a finished text to AppException and keep the
 * raw code and message beside it. NetworkException asks isNetworkError() for its verdict, so a
 * change to the ranges there also changes what isConnectionFailure() reports.
 */
#include "backend/network_errors.h"

#include <QMetaEnum>

namespace qw {

namespace {

template <typename Enum> QString qtEnumName(Enum value) {
    // valueToKey() gives null for a number the enum doesn't declare; the number itself is then
    // shown.
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(static_cast<int>(value));
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(value));
}

}  // namespace

// The base is initialised before the members, so message and url are still whole when the text is
// built and are moved from only afterwards.
NetworkException::NetworkException(QNetworkReply::NetworkError error, QString message, QString url)
    : AppException(QStringLiteral("NetworkException(") + qtEnumName(error) + QStringLiteral(")") +
                   (message.isEmpty() ? QString() : QStringLiteral(": ") + message) +
                   (url.isEmpty() ? QString() : QStringLiteral(", uri=") + url)),
      error_(error),
      message_(std::move(message)),
      url_(std::move(url)) {}

bool NetworkException::isConnectionFailure() const { return isNetworkError(error_); }

SocketException::SocketException(QAbstractSocket::SocketError error, QString message)
    : AppException(QStringLiteral("SocketException: ") +
                   (message.isEmpty() ? qtEnumName(error)
                                      : message + QStringLiteral(" (") + qtEnumName(error) + QStringLiteral(")"))),
      error_(error),
      message_(std::move(message)) {}

bool isNetworkError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    // 1..99: connection kinds (refused, closed, host not found, time-out,
    // aborted, TLS handshake, temporary failure, session failure, unknown).
    // 101..199: the proxy could not be reached or used.
    if (code >= 1 && code <= 99) return true;
    // NoError (0) and content errors such as ContentNotFoundError (203) match neither range and
    // end up false.
    if (code >= 101 && code <= 199) return true;
    // The transfer broke down mid-way.
    return error == QNetworkReply::ProtocolFailure;
}

bool isNetworkError(QAbstractSocket::SocketError) { return true; }

}  // namespace qw
