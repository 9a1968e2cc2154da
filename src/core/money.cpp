#include "core/money.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace qw {

namespace {

constexpr int kMaxFormatPlaces = 20;

// Bits after the binary point in the exact value of a finite double; its
// decimal expansion has exactly that many digits after the decimal point.
int fractionBits(double magnitude) {
    if (magnitude == 0.0) return 0;
    int exp = 0;
    const double frac = std::frexp(magnitude, &exp);  // magnitude = frac * 2^exp
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    exp += std::countr_zero(mantissa) - 53;
    return exp < 0 ? -exp : 0;
}

// Fixed-point text of a finite, non-negative value with exactly `places`
// digits after a "." (none and no point when places is 0): the exact binary
// value rounded, an exact half going up. printf and to_chars round halves to
// even, so for a half they only produce the exact expansion and the rounding
// step is ours.
std::string fixedText(double magnitude, int places) {
    // Largest double: 309 whole digits; smallest: 1074 fraction digits.
    std::array<char, 1500> buf;
    const int bits = fractionBits(magnitude);
    // The exact expansion has `bits` fraction digits and ends in 5, so only one with exactly one
    // digit past `places` is a half; every other value has one nearest text, which to_chars gives.
    if (bits != places + 1) {
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed, places);
        return std::string(buf.data(), r.ptr);
    }
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed, bits);
    std::string exact(buf.data(), r.ptr);
    const auto point = exact.find('.');
    const char next = exact[point + 1 + places];
    std::string out = exact.substr(0, places == 0 ? point : point + 1 + places);
    if (next >= '5') {
        int i = int(out.size()) - 1;
        for (; i >= 0; --i) {
            if (out[i] == '.') continue;
            if (out[i] == '9') {
                out[i] = '0';
            } else {
                ++out[i];
                break;
            }
        }
        if (i < 0) out.insert(out.begin(), '1');
    }
    return out;
}

bool isAllZeroDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0' || c == '.'; });
}

// Rounded magnitude text, and whether the amount keeps a minus sign: only a
// negative amount that does not round to zero. NaN and infinities print as
// zero: there is no sensible money text for them.
std::string roundedMagnitude(double value, int places, bool* negative) {
    places = std::clamp(places, 0, kMaxFormatPlaces);
    if (!std::isfinite(value)) {
        *negative = false;
        return fixedText(0.0, places);
    }
    std::string text = fixedText(std::fabs(value), places);
    *negative = value < 0 && !isAllZeroDigits(text);
    return text;
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// White space in the Unicode sense, the no-break spaces included, plus the
// byte-order mark that pasted text sometimes carries.
bool isAmountSpace(char16_t c) {
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool allDigits(QStringView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return isAsciiDigit(c.unicode()); });
}

}  // namespace

bool hasThousandsGrouping(QStringView text, QStringView sep) {
    if (text.startsWith(u'-')) text = text.mid(1);
    if (allDigits(text)) return true;
    if (sep.isEmpty()) return false;  // without a separator only plain digits qualify
    const qsizetype chunk = sep.size() + 3;
    // A lead of 1 to 3 digits, then one or more of: separator, 3 digits.
    for (qsizetype lead = 1; lead <= 3 && lead < text.size(); ++lead) {
        if (!isAsciiDigit(text[lead - 1].unicode())) return false;
        const QStringView rest = text.mid(lead);
        if (rest.size() % chunk != 0) continue;
        bool ok = true;
        for (qsizetype at = 0; ok && at < rest.size(); at += chunk) {
            ok = rest.mid(at, sep.size()) == sep && allDigits(rest.mid(at + sep.size(), 3));
        }
        if (ok) return true;
    }
    return false;
}

namespace {

// Strict decimal number: [+-] digits [. digits] or [+-] . digits, then an
// optional exponent. No "inf", "nan", hex or anything else from_chars takes.
std::optional<double> readDecimal(QStringView s) {
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u > 0x7F) return std::nullopt;
        ascii.push_back(char(u));
    }
    size_t i = 0;
    const size_t n = ascii.size();
    bool negative = false;
    if (i < n && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
    const size_t mantissaStart = i;
    size_t wholeDigits = 0, fracDigits = 0;
    while (i < n && isAsciiDigit(char16_t(ascii[i]))) ++i, ++wholeDigits;
    if (i < n && ascii[i] == '.') {
        ++i;
        while (i < n && isAsciiDigit(char16_t(ascii[i]))) ++i, ++fracDigits;
    }
    if (wholeDigits + fracDigits == 0) return std::nullopt;
    const size_t mantissaEnd = i;
    long long exponent = 0;
    if (i < n && (ascii[i] == 'e' || ascii[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (ascii[i] == '+' || ascii[i] == '-')) expNegative = ascii[i++] == '-';
        const size_t expStart = i;
        while (i < n && isAsciiDigit(char16_t(ascii[i]))) {
            exponent = std::min<long long>(exponent * 10 + (ascii[i] - '0'), 1'000'000'000);
            ++i;
        }
        if (i == expStart) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;

    double value = 0;
    const char* first = ascii.data() + mantissaStart;
    const auto r = std::from_chars(first, ascii.data() + n, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double. Find the decimal order of the
        // first significant digit to tell which.
        long long order = 0;
        bool found = false;
        long long pos = 0;  // digit index; whole digits come first
        for (size_t k = mantissaStart; k < mantissaEnd && !found; ++k) {
            if (ascii[k] == '.') continue;
            if (ascii[k] != '0') {
                order = (long long)wholeDigits - pos - 1 + exponent;
                found = true;
            }
            ++pos;
        }
        if (found && order >= 0) return std::nullopt;  // overflow
        return 0.0;                                    // underflow
    }
    if (r.ec != std::errc() || r.ptr != ascii.data() + n || !std::isfinite(value)) return std::nullopt;
    if (value == 0.0) return 0.0;
    return negative ? -value : value;
}

}  // namespace

QString InvoiceSettings::formatMoney(double amount) const {
    bool negative = false;
    const std::string text = roundedMagnitude(amount, decimalPlaces, &negative);
    const auto point = text.find('.');
    const size_t wholeLen = point == std::string::npos ? text.size() : point;
    const size_t fractionLen = point == std::string::npos ? 0 : text.size() - point - 1;
    const qsizetype groups = wholeLen > 0 ? qsizetype((wholeLen - 1) / 3) : 0;
    const bool before = currencyPosition == u"before";
    // Written into one string of its final length: it runs for every amount of long lists.
    const qsizetype length = (negative ? 1 : 0) + currencySymbol.size() + (before ? 0 : 1) + qsizetype(wholeLen) +
                             groups * thousandsSeparator.size() +
                             (point == std::string::npos ? 0 : decimalSeparator.size() + qsizetype(fractionLen));
    QString out(length, Qt::Uninitialized);
    QChar* at = out.data();
    const auto put = [&at](const QString& part) { at = std::copy(part.cbegin(), part.cend(), at); };
    if (negative) *at++ = u'-';
    if (before) put(currencySymbol);
    for (size_t i = 0; i < wholeLen; ++i) {
        if (i > 0 && (wholeLen - i) % 3 == 0) put(thousandsSeparator);
        *at++ = QLatin1Char(text[i]);
    }
    if (point != std::string::npos) {
        put(decimalSeparator);
        for (size_t i = point + 1; i < text.size(); ++i) *at++ = QLatin1Char(text[i]);
    }
    if (!before) {
        *at++ = u' ';
        put(currencySymbol);
    }
    return out;
}

QString InvoiceSettings::formatNumber(double value) const {
    bool negative = false;
    std::string text = roundedMagnitude(value, decimalPlaces, &negative);
    if (decimalSeparator == u",") std::replace(text.begin(), text.end(), '.', ',');
    QString out = QString::fromLatin1(text);
    if (negative) out.prepend(u'-');
    return out;
}

QString InvoiceSettings::formatPercentNumber(double rate) const { return formatPercent(taxRateNumberText(rate)); }

QString formatMoney(double amount) { return currentInvoiceSettings()->formatMoney(amount); }

int currentDecimalPlaces() { return currentInvoiceSettings()->decimalPlaces; }

double roundTo(double value, int places) {
    if (!std::isfinite(value)) return value;
    places = std::max(places, 0);
    const double magnitude = std::fabs(value);
    if (fractionBits(magnitude) <= places) return value == 0.0 ? 0.0 : value;
    const std::string text = fixedText(magnitude, places);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    if (rounded == 0.0) return 0.0;
    return value < 0 ? -rounded : rounded;
}

double halfMoneyUnit(int places) { return 0.5 / std::pow(10.0, std::max(places, 0)); }

QString normalizeAmountText(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (!isAmountSpace(c.unicode())) s += c;
    }
    const qsizetype commas = s.count(u',');
    const qsizetype points = s.count(u'.');

    if (commas > 0 && points > 0) {
        const qsizetype lastComma = s.lastIndexOf(u',');
        const qsizetype lastPoint = s.lastIndexOf(u'.');
        const bool commaIsDecimal = lastComma > lastPoint;
        const QChar grouping = commaIsDecimal ? u'.' : u',';
        if ((commaIsDecimal ? commas : points) >= 2) return s;
        const qsizetype at = std::max(lastComma, lastPoint);
        const QStringView whole = QStringView(s).left(at);
        const QStringView fraction = QStringView(s).mid(at + 1);
        if (allDigits(fraction) && hasThousandsGrouping(whole, QStringView(&grouping, 1))) {
            QString out = whole.toString();
            out.remove(grouping);
            out += u'.';
            out += fraction;
            return out;
        }
        return s;
    }
    if (commas >= 2) {
        if (hasThousandsGrouping(s, u",")) s.remove(u',');
        return s;
    }
    if (points >= 2) {
        if (hasThousandsGrouping(s, u".")) s.remove(u'.');
        return s;
    }
    if (commas == 1) s.replace(u',', u'.');  // a lone comma is always the decimal mark
    return s;
}

std::optional<double> parseAmount(const QString& text) {
    if (text.isNull()) return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return readDecimal(normalizeAmountText(trimmed));
}

double parseAmountOrZero(const QString& text) { return parseAmount(text).value_or(0.0); }

QString formatTrimmedNumber(double value, int decimals) {
    const int places = std::max(decimals, 0);
    QString text = QString::number(roundTo(value, places), 'f', places);
    if (places > 0) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString taxRateNumberText(double rate) {
    QString s = QString::number(rate, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

}  // namespace qw
