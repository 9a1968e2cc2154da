#pragma once
// Failures of the network layer itself (Qt replies and sockets), apart from
// core so that the foundation does not depend on QtNetwork. They report a
// connection failure through AppException::isConnectionFailure.
#include <QAbstractSocket>
#include <QNetworkReply>
#include <QString>

#include "core/errors.h"

namespace qw {

// A QNetworkReply failure. Connection-level kinds (no route, refused, host
// not found, time-out, proxy failures, aborted transfers) count as network
// failures; HTTP status kinds (content, server errors) do not.
class NetworkException : public AppException {
public:
    explicit NetworkException(QNetworkReply::NetworkError error, QString message = {}, QString url = {});
    QNetworkReply::NetworkError error() const { return error_; }
    const QString& message() const { return message_; }
    const QString& url() const { return url_; }
    bool isConnectionFailure() const override;

private:
    QNetworkReply::NetworkError error_;
    QString message_;
    QString url_;
};

// A socket failure (QAbstractSocket); every kind counts as a network failure.
class SocketException : public AppException {
public:
    explicit SocketException(QAbstractSocket::SocketError error, QString message = {});
    QAbstractSocket::SocketError error() const { return error_; }
    const QString& message() const { return message_; }
    bool isConnectionFailure() const override { return true; }

private:
    QAbstractSocket::SocketError error_;
    QString message_;
};

// Whether a reply or socket error means the connection itself failed.
bool isNetworkError(QNetworkReply::NetworkError error);
bool isNetworkError(QAbstractSocket::SocketError error);

}  // namespace qw
