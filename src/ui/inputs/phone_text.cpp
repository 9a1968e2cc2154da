/*
 * Turns loosely typed phone numbers and country searches into forms that can be compared. Country
 * names are matched after lower-casing and accent folding, dial codes after dropping the plus.
 * Numbers take one of two separate routes: canonicalPhone() splits off the country to build a key
 * of digits, while isValidPhoneNumber() strips punctuation and checks the length without looking
 * at a country.
 */
#include "ui/inputs/phone_text.h"

#include <QRegularExpression>

namespace qw {

QString foldLatinAccents(const QString& text) {
    static const QString from = QStringLiteral("ÀÁÂÃÄÅàáâãäåÒÓÔÕÕÖØòóôõöøÈÉÊËèéêëðÇçÐÌÍÎÏìíîïÙÚÛÜùúûüÑñŠšŸÿýŽž");
    static const QString to = QStringLiteral("AAAAAAaaaaaaOOOOOOOooooooEEEEeeeeeCcDIIIIiiiiUUUUuuuuNnSsYyyZz");
    QString out = text;
    // The two tables pair up by position, so a letter added to one needs its partner at the same
    // index in the other. Case survives: É becomes E, é becomes e.
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) out.replace(from[i], to[i]);
    return out;
}

bool countryMatchesQuery(const PhoneCountry& country, const QString& foldedQuery) {
    static const QRegularExpression wholeNumber(QStringLiteral("^-?\\d+$"));
    QString digits = foldedQuery;
    digits.remove(QLatin1Char('+'));
    // A lone "+" leaves no digits, and contains() of an empty string is true, so it matches every
    // country; an empty query does the same through the name test below.
    if (wholeNumber.match(digits).hasMatch() || foldedQuery.startsWith(QLatin1Char('+')))
        return country.dialCode.contains(digits);
    if (foldLatinAccents(country.name.toLower()).contains(foldedQuery)) return true;
    for (const QString& name : country.translatedNames)
        if (foldLatinAccents(name.toLower()).contains(foldedQuery)) return true;
    return false;
}

QString stripDialCode(const QString& number, const PhoneCountry& country) {
    QString s = number.trimmed();
    if (s.startsWith(QLatin1Char('+'))) s.remove(0, 1);
    // With dial code 49, "+49 170" is now " 170", hence the second trim.
    if (!country.dialCode.isEmpty() && s.startsWith(country.dialCode)) s.remove(0, country.dialCode.size());
    return s.trimmed();
}

int digitCount(const QString& text) {
    int n = 0;
    for (const QChar c : text)
        if (c.isDigit()) ++n;
    return n;
}

bool hasNoDigits(const QString& text) { return digitCount(text) == 0; }

namespace {
QString digitsOf(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c.isDigit()) out += c;
    return out;
}
}  // namespace

QString canonicalPhone(const QString& phone, const QString& countryCode) {
    const QString digits = digitsOf(phone);
    const auto parsed =
        splitPhoneNumber(phone, countryCode.isEmpty() ? std::nullopt : std::optional<QString>(countryCode));
    if (!parsed || parsed->unmatched || !parsed->country) return digits;
    // A split into dial code 49 and "0170 123" gives 49170123, the same key as a split with "170
    // 123".
    QString national = digitsOf(parsed->number);
    while (national.startsWith(QLatin1Char('0'))) national.remove(0, 1);
    return parsed->country->dialCode + national;
}

QString cleanPhoneNumber(const QString& phone) {
    static const QRegularExpression junk(QStringLiteral("[\\s\\-\\.\\(\\)]"));
    QString cleaned = phone;
    cleaned.remove(junk);
    // Empty input becomes a lone "+", which the minimum length then rejects.
    if (!cleaned.startsWith(QLatin1Char('+'))) cleaned.prepend(QLatin1Char('+'));
    return cleaned;
}

namespace {
bool isInternationalNumber(const QString& cleaned) {
    static const QRegularExpression form(QStringLiteral("^\\+\\d{7,15}$"));
    // \d would also take other scripts' digits; the backend wants ASCII ones.
    for (QChar c : cleaned.mid(1))
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return form.match(cleaned).hasMatch();
}
}  // namespace

bool isValidPhoneNumber(const std::optional<QString>& phone) {
    if (!phone) return false;
    return isInternationalNumber(cleanPhoneNumber(*phone));
}

}  // namespace qw
