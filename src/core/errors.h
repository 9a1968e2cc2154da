#pragma once
// Typed errors and small value types with fixed text forms, and the one
// function that turns a caught error into a user message.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "core/enums.h"
#include "core/tr_key.h"

namespace qw {

// Shortest text that reads back to the same double, with ".0" on whole
// numbers ("12.5", "10.0", "1e+21", "NaN").
QString shortestDoubleText(double value);

// Base of the program's own exceptions: what() is the text form.
class AppException : public std::exception {
public:
    const char* what() const noexcept override { return utf8_.constData(); }
    const QString& toString() const { return text_; }
    // Whether the error means the connection itself failed (the user is
    // offline, or the server could not be reached).
    virtual bool isConnectionFailure() const { return false; }

protected:
    explicit AppException(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}
    // For a message made as UTF-8 bytes; what() gives back exactly those bytes.
    explicit AppException(const std::string& utf8)
        : text_(QString::fromStdString(utf8)), utf8_(QByteArray::fromStdString(utf8)) {}
    // For a type whose text is worked out in its constructor body.
    void setText(QString text) {
        text_ = std::move(text);
        utf8_ = text_.toUtf8();
    }

private:
    QString text_;
    QByteArray utf8_;
};

// ---- time-outs ----

// An operation that did not finish in time. Text: "TimeoutException after
// <ms> ms: <message>", or without the part that is absent.
class TimeoutException : public AppException {
public:
    explicit TimeoutException(QString message = {}, std::optional<int64_t> afterMs = std::nullopt);
    const QString& message() const { return message_; }
    std::optional<int64_t> afterMs() const { return afterMs_; }
    bool isConnectionFailure() const override { return true; }

private:
    QString message_;
    std::optional<int64_t> afterMs_;
};

// ---- domain errors ----

class DosyaYuklenemediException : public AppException {
public:
    DosyaYuklenemediException() : AppException(QStringLiteral("DosyaYuklenemediException")) {}
};

// "code:detail", e.g. client_has_active_jobs:3.
class CodedError : public AppException {
public:
    CodedError(QString code, QString detail);
    const QString& code() const { return code_; }
    const QString& detail() const { return detail_; }

private:
    QString code_;
    QString detail_;
};

class FormLinkOfflineException : public AppException {
public:
    FormLinkOfflineException() : AppException(QStringLiteral("FormLinkOfflineException")) {}
};

class FormLinkQuotaException : public AppException {
public:
    FormLinkQuotaException() : AppException(QStringLiteral("FormLinkQuotaException")) {}
};

class InboundStockError : public AppException {
public:
    static constexpr const char* kCannotReverseNegativeStock = "inbound.cannot_reverse_negative_stock";
    explicit InboundStockError(QString code = QString::fromLatin1(kCannotReverseNegativeStock));
    const QString& code() const { return code_; }

private:
    QString code_;
};

// Not enough stock for a removal or for the used items of a job; the
// message says what is short ("insufficient_stock" for one item's removal).
class InsufficientStockException : public AppException {
public:
    explicit InsufficientStockException(QString message = QStringLiteral("insufficient_stock"))
        : AppException(message), message_(std::move(message)) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class InvoiceHasCreditNoteException : public AppException {
public:
    explicit InvoiceHasCreditNoteException(QString creditNoteNo);
    const QString& creditNoteNo() const { return creditNoteNo_; }

private:
    QString creditNoteNo_;
};

class JobHasInvoiceException : public AppException {
public:
    explicit JobHasInvoiceException(QString invoiceNo);
    const QString& invoiceNo() const { return invoiceNo_; }

private:
    QString invoiceNo_;
};

class JobHasPaymentException : public AppException {
public:
    JobHasPaymentException() : AppException(QStringLiteral("JobHasPaymentException: job has a recorded payment")) {}
};

// A refused job status change. Codes: "invalid" (not in the transition
// table) and "refunded" (the job is refunded).
class StatusTransitionException : public AppException {
public:
    StatusTransitionException(QString message, QString code)
        : AppException(message), message_(std::move(message)), code_(std::move(code)) {}
    static StatusTransitionException invalid(const QString& from, const QString& to) {
        return {QStringLiteral("Invalid status transition: ") + from + QStringLiteral(" → ") + to,
                QStringLiteral("invalid")};
    }
    static StatusTransitionException refunded() {
        return {QStringLiteral("refunded job cannot change status — undo the refund first"),
                QStringLiteral("refunded")};
    }
    const QString& message() const { return message_; }
    const QString& code() const { return code_; }

private:
    QString message_;
    QString code_;
};

class PropertyHasJobsException : public AppException {
public:
    explicit PropertyHasJobsException(int count);
    int count() const { return count_; }

private:
    int count_;
};

class VehicleHasJobsException : public AppException {
public:
    explicit VehicleHasJobsException(int count);
    int count() const { return count_; }

private:
    int count_;
};

class OrtHatasi : public AppException {
public:
    explicit OrtHatasi(QString message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

class VehicleKeyDailyLimitException : public AppException {
public:
    VehicleKeyDailyLimitException(int used = 0, int limit = 5);
    int used() const { return used_; }
    int limit() const { return limit_; }

private:
    int used_;
    int limit_;
};

class RefundExceedsRemainingException : public AppException {
public:
    RefundExceedsRemainingException(double requested, double remaining);
    double requested() const { return requested_; }
    double remaining() const { return remaining_; }

private:
    double requested_;
    double remaining_;
};

// The one error type of the card-terminal layer.
class ZvtHata : public AppException {
public:
    explicit ZvtHata(ZvtHataTuru kind, std::optional<QString> detail = std::nullopt);
    ZvtHataTuru kind() const { return kind_; }
    const std::optional<QString>& detail() const { return detail_; }

private:
    ZvtHataTuru kind_;
    std::optional<QString> detail_;
};

// ---- value types ----

// One message to or from the card terminal.
struct ZvtApdu {
    int classByte = 0;
    int instructionByte = 0;
    QByteArray data;
    // "ZvtApdu(06 0f, 3 bayt)": what logs and error details show (never the data).
    QString toString() const;
    // Class, instruction, the data's length (one byte up to 254, else FF and two bytes low
    // first), the data.
    QByteArray encode() const;
    bool is(int cls, int ins) const { return classByte == cls && instructionByte == ins; }
    bool operator==(const ZvtApdu&) const = default;
};

// A terminal result code with its kind and English text.
struct ZvtResultCode {
    int code = -1;  // -1 when the message carried no result code
    ZvtSonucTuru kind = ZvtSonucTuru::teknik;
    QString text;
    bool operator==(const ZvtResultCode&) const = default;
};

// Result of one payment attempt; all but the result optional.
struct ZvtTurSonucu {
    ZvtResultCode result;
    std::optional<int64_t> amount;  // minor units
    std::optional<int> currency;    // ISO 4217 numeric
    std::optional<int64_t> traceNumber;
    std::optional<QString> terminalId;
    std::optional<int64_t> receiptNumber;
    std::optional<QString> cardName;
    std::optional<QString> additionalText;
    // "ZvtTurSonucu(basarili/text, tutar=1250, iz=17)"; absent values print as null.
    QString toString() const;
    bool operator==(const ZvtTurSonucu&) const = default;
};

// A record whose queued change or file upload stopped being retried.
struct TakiliKayit {
    QString tablo;
    QString kayit;
    QString islem;
    std::optional<QString> hata;
    int dosyaSayisi = 0;
    bool pos = false;
    // Key of the record: table "/" record id.
    QString key() const { return tablo + QLatin1Char('/') + kayit; }
    QString toString() const;
};

struct UpdateInfo {
    UpdatePlatform platform = UpdatePlatform::linux;
    QString currentVersion;
    int currentBuild = 0;
    QString minimumVersion;
    int minimumBuild = 0;
    QString updateUrl;
    // The address is not printed.
    QString toString() const;
};

// Fingerprint of the cart for which a pending card sale exists.
struct PosBekleyenImza {
    int64_t saleReference = 0;
    QString customerKey;  // "id:<client id>", "ad:<typed name>" or empty
    int64_t totalMinor = 0;
    int lines = 0;
    int pieces = 0;
    bool tax = false;
    QString toString() const;
    bool operator==(const PosBekleyenImza&) const = default;
};

// ---- error messages ----

// The text form of any caught error (what() of a std::exception).
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);

// Whether the error is a connection failure: an AppException that says so,
// or a text form naming one. The Qt reply and socket codes are checked in
// backend/network_errors.h.
bool isNetworkError(const std::exception& error);
bool isNetworkError(const std::exception_ptr& error);  // null gives false
bool isNetworkError(const QString& errorText);

inline const QString kNoConnectionKey = QString::fromLatin1(QW_TR_KEY("errors.no_connection"));

// The network key when isNetworkError holds, else the screen's key.
template <typename E>
QString pickErrorMessageKey(const E& error, const QString& key, const QString& networkKey = kNoConnectionKey) {
    return isNetworkError(error) ? networkKey : key;
}

// Logs "[Hata] <key>: <error text>" and returns the translation of the key to
// show. Never throws.
QString errorMessageFor(const std::exception& error, const QString& key, const QString& networkKey = kNoConnectionKey);
QString errorMessageFor(const std::exception_ptr& error, const QString& key,
                        const QString& networkKey = kNoConnectionKey);
QString errorMessageFor(const QString& errorText, const QString& key, const QString& networkKey = kNoConnectionKey);

}  // namespace qw
