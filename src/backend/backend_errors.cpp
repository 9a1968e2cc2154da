/*
 * Builds the text that each backend failure hands to AppException and keeps the raw fields beside
 * it for handlers to inspect. The base class is initialised before the members, so the text is
 * formatted while the parameters still hold their values; only then are they moved into the
 * fields.
 */
#include "backend/backend_errors.h"

namespace qw {

// With status 400 and code "invalid_credentials" the text starts "AuthError(400,
// invalid_credentials): "; without a code it starts "AuthError(400): ".
AuthError::AuthError(int status, QString message, QString code)
    : AppException(QStringLiteral("AuthError(%1%2): %3")
                       .arg(status)
                       .arg(code.isEmpty() ? QString() : QStringLiteral(", ") + code, message)),
      status_(status),
      message_(std::move(message)),
      code_(std::move(code)) {}

// Being an AuthError itself, it must be caught before AuthError wherever the two are told apart.
AuthRetryableError::AuthRetryableError(QString message, QNetworkReply::NetworkError error)
    : AuthError(0, std::move(message), QStringLiteral("network")), error_(error) {}

// The details become part of the exception's text, while the hint is reachable only through its
// field.
RestError::RestError(QString code, QString message, QString details, QString hint, int httpStatus)
    : AppException(QStringLiteral("RestError(code: %1, status: %2): %3%4")
                       .arg(code)
                       .arg(httpStatus)
                       .arg(message, details.isEmpty() ? QString() : QStringLiteral(" — ") + details)),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)),
      hint_(std::move(hint)),
      httpStatus_(httpStatus) {}

StorageError::StorageError(std::optional<int> status, QString message, QString error)
    : AppException(
          QStringLiteral("StorageError(%1): %2").arg(status ? QString::number(*status) : QStringLiteral("-"), message)),
      status_(status),
      message_(std::move(message)),
      error_(std::move(error)) {}

// The text shows at most the first 500 bytes of the body; body_ keeps all of it.
FunctionError::FunctionError(int status, QByteArray body)
    : AppException(QStringLiteral("FunctionError(%1): %2").arg(status).arg(QString::fromUtf8(body.left(500)))),
      status_(status),
      body_(std::move(body)) {}

AnswerTooLargeError::AnswerTooLargeError(qint64 limitBytes, QString request)
    : AppException(
          QStringLiteral("AnswerTooLargeError: the answer to %1 is larger than %2 bytes").arg(request).arg(limitBytes)),
      limitBytes_(limitBytes),
      request_(std::move(request)) {}

UnexpectedAnswerError::UnexpectedAnswerError(int status, QString contentType, QString where)
    : AppException(QStringLiteral("UnexpectedAnswerError(%1, %2): not the backend's data from %3")
                       .arg(status)
                       .arg(contentType.isEmpty() ? QStringLiteral("no content type") : contentType, where)),
      status_(status),
      contentType_(std::move(contentType)),
      where_(std::move(where)) {}

// Rethrowing is how the concrete type is found. A null pointer or any other type falls through to
// errorText.
QString errorTextWithoutDetails(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const RestError& e) {
        return QStringLiteral("RestError(code: %1, status: %2): %3").arg(e.code()).arg(e.httpStatus()).arg(e.message());
    } catch (...) {}
    return errorText(error);
}

}  // namespace qw
