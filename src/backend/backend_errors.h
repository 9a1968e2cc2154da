#pragma once
// Failures of backend calls. Each kind keeps the fields callers tell apart;
// time-outs are qw::TimeoutException and connection failures of REST, storage
// and function calls are qw::NetworkException (network_errors.h).
#include "backend/network_errors.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace qw {

// An answer of the auth service that is not a success.
class AuthError : public AppException {
public:
    AuthError(int status, QString message, QString code = {});
    int status() const { return status_; }
    const QString& message() const { return message_; }
    const QString& code() const { return code_; }  // e.g. "invalid_credentials"

private:
    int status_;
    QString message_;
    QString code_;
};

// The auth service could not be reached (the request itself failed, so a
// later attempt may succeed). Status 0.
class AuthRetryableError : public AuthError {
public:
    AuthRetryableError(QString message, QNetworkReply::NetworkError error);
    QNetworkReply::NetworkError networkError() const { return error_; }

private:
    QNetworkReply::NetworkError error_;
};

// A REST table or procedure error in the backend's JSON error shape.
class RestError : public AppException {
public:
    RestError(QString code, QString message, QString details, QString hint, int httpStatus);
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& details() const { return details_; }
    const QString& hint() const { return hint_; }
    int httpStatus() const { return httpStatus_; }

private:
    QString code_, message_, details_, hint_;
    int httpStatus_;
};

class StorageError : public AppException {
public:
    StorageError(std::optional<int> status, QString message, QString error = {});
    const std::optional<int>& status() const { return status_; }
    const QString& message() const { return message_; }
    const QString& error() const { return error_; }

private:
    std::optional<int> status_;
    QString message_;
    QString error_;
};

class FunctionError : public AppException {
public:
    FunctionError(int status, QByteArray body);
    int status() const { return status_; }
    const QByteArray& body() const { return body_; }

private:
    int status_;
    QByteArray body_;
};

// The backend answered with more than the client keeps in memory (HttpTransport::kMaxAnswerBytes).
// The server is there, so it is no connection failure; asking again brings the same answer.
class AnswerTooLargeError : public AppException {
public:
    AnswerTooLargeError(qint64 limitBytes, QString request);
    qint64 limitBytes() const { return limitBytes_; }
    const QString& request() const { return request_; }  // method and path

private:
    qint64 limitBytes_;
    QString request_;
};

// A success answer whose body is not the backend's data: a web page of a proxy, a network's
// sign-in page or another site at the configured address.
class UnexpectedAnswerError : public AppException {
public:
    UnexpectedAnswerError(int status, QString contentType, QString where);
    int status() const { return status_; }
    const QString& contentType() const { return contentType_; }
    const QString& where() const { return where_; }

private:
    int status_;
    QString contentType_;
    QString where_;
};

// An error as a log line may carry it when the call sent a secret: a REST error
// by its code and message only (a row-level answer's details and hint may echo
// the sent row); any other error as errorText gives it.
QString errorTextWithoutDetails(const std::exception_ptr& error);

// The backend configuration is missing or unreadable.
class BackendConfigError : public AppException {
public:
    explicit BackendConfigError(QString message) : AppException(std::move(message)) {}
};

}  // namespace qw
