/*
 * Builds the fixed texts of the error and value types, and turns a caught error into a message for
 * the user. The exception classes compose their text in the constructor and hand it to the base.
 * For a user message, the errorMessageFor overloads reduce their argument to an error text and a
 * yes or no on network failure, then share messageFor, which logs and translates. Exception
 * pointers are opened by rethrowing them, after which the overloads for plain exceptions and
 * strings do the work.
 */
#include "core/errors.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "core/translations.h"

namespace qw {

namespace {

// Pads but never cuts: 6 gives "06", while a value above 0xff would print with more than two
// digits.
QString hexByte(int v) { return QString::number(v, 16).rightJustified(2, QLatin1Char('0')); }

QString optionalText(const std::optional<int64_t>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

// Texts that name a connection failure when the error's type is not known
// (for example a failure that was wrapped into another error's message).
const QStringList& networkPhrases() {
    static const QStringList phrases = {
        QStringLiteral("SocketException"),      QStringLiteral("ClientException"),
        QStringLiteral("Failed host lookup"),   QStringLiteral("Network is unreachable"),
        QStringLiteral("Connection refused"),   QStringLiteral("Connection closed"),
        QStringLiteral("Connection reset"),     QStringLiteral("TimeoutException"),
        QStringLiteral("XMLHttpRequest error"), QStringLiteral("Failed to fetch"),
    };
    return phrases;
}

}  // namespace

// Takes the shortest digits from the standard library and places the decimal point itself, so the
// layout depends only on the digit count k and the point's position n.
QString shortestDoubleText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Negative zero compares equal to zero, so only the sign bit tells the two apart.
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form: d[.ddd]e±x.
    char buf[64];
    // Without a precision argument to_chars gives the fewest digits that read back to the same
    // value. It writes no terminating null, so the string is built up to res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    const auto ePos = sci.find('e');
    std::string mantissa = sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    const int exp10 = std::atoi(sci.c_str() + ePos + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    const int k = static_cast<int>(digits.size());
    // For 12.5 the scientific form is "1.25e+01": digits "125", k = 3, exp10 = 1 and n = 2.
    const int n = exp10 + 1;  // value = 0.digits * 10^n

    std::string out;
    // Whole numbers: 1200 has digits "12" and n = 4, so two zeros are added and the result is
    // "1200.0". 1e20 has n = 21 and is still written out; 1e21 has n = 22 and takes the exponent
    // form.
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        // Here n is smaller than k, so the point falls inside the digits: "125" with n = 2 gives
        // "12.5".
        out = digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00125 has digits "125" and n = -2, so two zeros follow the point. The smallest n here
        // is -5, which writes 1e-6 as "0.000001"; 1e-7 goes to the exponent form.
        out = "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        // One digit stands before the point and the exponent is n - 1, always signed and without
        // padding: 1.5e21 gives "1.5e+21" and 1e-7 gives "1e-7".
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += "e";
        out += (n - 1 < 0) ? "-" : "+";
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

// ---- time-outs ----

TimeoutException::TimeoutException(QString message, std::optional<int64_t> afterMs)
    : AppException(QStringLiteral("TimeoutException") +
                   (afterMs ? QStringLiteral(" after %1 ms").arg(*afterMs) : QString()) +
                   (message.isEmpty() ? QString() : QStringLiteral(": ") + message)),
      message_(std::move(message)),
      afterMs_(afterMs) {}

// ---- domain errors ----

CodedError::CodedError(QString code, QString detail)
    : AppException(code + QLatin1Char(':') + detail), code_(std::move(code)), detail_(std::move(detail)) {}

// The base is constructed before the members, so the text is copied from the argument before the
// argument is moved into the field. The other constructors that move their argument rely on the
// same order.
InboundStockError::InboundStockError(QString code) : AppException(code), code_(std::move(code)) {}

InvoiceHasCreditNoteException::InvoiceHasCreditNoteException(QString creditNoteNo)
    : AppException(QStringLiteral("InvoiceHasCreditNoteException: invoice credited by ") + creditNoteNo),
      creditNoteNo_(std::move(creditNoteNo)) {}

JobHasInvoiceException::JobHasInvoiceException(QString invoiceNo)
    : AppException(QStringLiteral("JobHasInvoiceException: job has invoice ") + invoiceNo),
      invoiceNo_(std::move(invoiceNo)) {}

PropertyHasJobsException::PropertyHasJobsException(int count)
    : AppException(QStringLiteral("PropertyHasJobsException: property has %1 jobs").arg(count)), count_(count) {}

VehicleHasJobsException::VehicleHasJobsException(int count)
    : AppException(QStringLiteral("VehicleHasJobsException: vehicle has %1 jobs").arg(count)), count_(count) {}

OrtHatasi::OrtHatasi(QString message)
    : AppException(QStringLiteral("OrtHatasi: ") + message), message_(std::move(message)) {}

VehicleKeyDailyLimitException::VehicleKeyDailyLimitException(int used, int limit)
    : AppException(QStringLiteral("VehicleKeyDailyLimitException(%1/%2)").arg(used).arg(limit)),
      used_(used),
      limit_(limit) {}

// Both amounts go through shortestDoubleText, so whole numbers keep their ".0": "12.5 > 10.0".
RefundExceedsRemainingException::RefundExceedsRemainingException(double requested, double remaining)
    : AppException(QStringLiteral("RefundExceedsRemainingException: ") + shortestDoubleText(requested) +
                   QStringLiteral(" > ") + shortestDoubleText(remaining)),
      requested_(requested),
      remaining_(remaining) {}

// An absent detail gives "ZvtHata(protokol)". A detail that is present but empty still adds the
// colon and space.
ZvtHata::ZvtHata(ZvtHataTuru kind, std::optional<QString> detail)
    : AppException(QStringLiteral("ZvtHata(") + memberName(kind) +
                   (detail ? QStringLiteral(": ") + *detail : QString()) + QLatin1Char(')')),
      kind_(kind),
      detail_(std::move(detail)) {}

// ---- value types ----

QString ZvtApdu::toString() const {
    return QStringLiteral("ZvtApdu(") + hexByte(classByte) + QLatin1Char(' ') + hexByte(instructionByte) +
           QStringLiteral(", ") + QString::number(data.size()) + QStringLiteral(" bayt)");
}

QByteArray ZvtApdu::encode() const {
    QByteArray out;
    const qsizetype n = data.size();
    // Two header bytes and at most three length bytes come before the data.
    out.reserve(5 + n);
    out.append(char(classByte & 0xFF));
    out.append(char(instructionByte & 0xFF));
    // A length of 255 must already take the long form, because the byte FF in this place announces
    // two more length bytes. 254 is written as FE, 255 as FF FF 00 and 300 as FF 2C 01.
    if (n < 255) {
        out.append(char(n));
    } else {
        out.append(char(0xFF));
        out.append(char(n & 0xFF));
        out.append(char((n >> 8) & 0xFF));
    }
    out.append(data);
    return out;
}

// Of the optional values only amount and trace number are printed; currency, terminal, receipt,
// card name and additional text are left out.
QString ZvtTurSonucu::toString() const {
    return QStringLiteral("ZvtTurSonucu(") + memberName(result.kind) + QLatin1Char('/') + result.text +
           QStringLiteral(", tutar=") + optionalText(amount) + QStringLiteral(", iz=") + optionalText(traceNumber) +
           QLatin1Char(')');
}

QString TakiliKayit::toString() const {
    return QStringLiteral("TakiliKayit(") + tablo + QLatin1Char('/') + kayit + QStringLiteral(", ") + islem +
           QLatin1Char(')');
}

QString UpdateInfo::toString() const {
    // The qw:: is needed: inside this member the bare name finds the member toString, which takes
    // no argument, and hides the enumeration's function.
    return QStringLiteral("UpdateInfo(") + qw::toString(platform) + QStringLiteral(": ") + currentVersion +
           QLatin1Char('+') + QString::number(currentBuild) + QStringLiteral(" → ") + minimumVersion +
           QLatin1Char('+') + QString::number(minimumBuild) + QLatin1Char(')');
}

QString PosBekleyenImza::toString() const {
    // All values go into a single arg call, which replaces the markers in one pass. With chained
    // calls, a "%3" inside the typed customer name would be taken for a marker.
    return QStringLiteral("PosBekleyenImza(%1, %2, %3, %4 satır, %5 adet, vergi %6)")
        .arg(QString::number(saleReference), customerKey, QString::number(totalMinor), QString::number(lines),
             QString::number(pieces), tax ? QStringLiteral("açık") : QStringLiteral("kapalı"));
}

// ---- error messages ----

QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppException*>(&error)) return app->toString();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("null");
    // Rethrowing is how the type behind the pointer is found out; a thrown QString is not a
    // std::exception and needs its own handler.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (const QString& s) {
        return s;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool isNetworkError(const QString& text) {
    for (const auto& phrase : networkPhrases()) {
        // A phrase counts wherever it stands in the text. "TimeoutException" also opens the text
        // of the class of that name, so such an error is still recognised when only its text was
        // passed on.
        if (text.contains(phrase, Qt::CaseSensitive)) return true;
    }
    return false;
}

bool isNetworkError(const std::exception& error) {
    // A false answer from the type does not settle it: the text is searched next, so a ZvtHata
    // whose detail contains "Connection refused" counts as a network error.
    if (const auto* app = dynamic_cast<const AppException*>(&error); app && app->isConnectionFailure()) return true;
    return isNetworkError(errorText(error));
}

bool isNetworkError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isNetworkError(e);
    } catch (const QString& s) {
        return isNetworkError(s);
    } catch (...) {
        return false;
    }
}

namespace {

QString messageFor(bool network, const QString& text, const QString& key, const QString& networkKey) {
    // Logging and translating share one try block, so a failure in either returns the untranslated
    // key.
    try {
        debugLog(QStringLiteral("[Hata] ") + key + QStringLiteral(": ") + text);
        return translate(network ? networkKey : key);
    } catch (...) {
        // The message must still reach the user.
        return network ? networkKey : key;
    }
}

}  // namespace

QString errorMessageFor(const std::exception& error, const QString& key, const QString& networkKey) {
    return messageFor(isNetworkError(error), errorText(error), key, networkKey);
}

// A null pointer logs "null" as the error text and selects the screen's own key, not the network
// key.
QString errorMessageFor(const std::exception_ptr& error, const QString& key, const QString& networkKey) {
    return messageFor(isNetworkError(error), errorText(error), key, networkKey);
}

// The parameter hides the errorText functions here, so the given string is used as it stands and
// only the phrase search decides about the network.
QString errorMessageFor(const QString& errorText, const QString& key, const QString& networkKey) {
    return messageFor(isNetworkError(errorText), errorText, key, networkKey);
}

}  // namespace qw
