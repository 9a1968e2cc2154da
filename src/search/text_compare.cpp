/*
 * Orders names by folded text and matches phone numbers by their last digits. A sort builds one
 * key per text with foldedCompareKey and passes keys and originals to compareFoldedKeys.
 * PhoneDigitsMatch reduces the searched number once; both matches() overloads collect the stored
 * digits and end in digitRunsMatch, so UTF-8 and UTF-16 input follow one rule.
 */
#include "search/text_compare.h"

#include "search/search_filter_builder.h"
#include "search/search_normalizer.h"

#include <QVarLengthArray>

namespace qw {

namespace {

QString digitsOf(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

}  // namespace

QString foldedCompareKey(const QString& text) {
    // Every key of the table is non-ASCII: ASCII is only lower-cased.
    const QHash<QString, QString>& table = SearchNormalizer::foldingTable();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.unicode() < 128) {
            out += c.toLower();
            ++i;
            continue;
        }
        // A surrogate pair is looked up whole; a high surrogate that ends the text counts as one
        // unit, so i never passes the end.
        const qsizetype width = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString one = text.mid(i, width);
        i += width;
        const auto it = table.constFind(one);
        out += it != table.constEnd() ? *it : one;
    }
    return out;
}

int compareFoldedKeys(const QString& firstKey, const QString& first, const QString& secondKey, const QString& second) {
    const int folded = QString::compare(firstKey, secondKey, Qt::CaseSensitive);
    if (folded != 0) return folded;
    return QString::compare(first, second, Qt::CaseSensitive);
}

bool phoneNumbersMatch(const QString& stored, const QString& searched) {
    return PhoneDigitsMatch(searched).matches(stored);
}

namespace {

// The trunk prefix rule of trimPhoneTrunkPrefix, on a digit run.
QByteArrayView withoutTrunkPrefix(QByteArrayView digits) {
    // The longer prefix is tested first: 10 digits starting with 00 lose two, while 9 such digits
    // fall through and lose one.
    if (digits.size() >= 10 && digits.startsWith("00")) return digits.sliced(2);
    if (digits.size() >= 8 && digits.startsWith('0')) return digits.sliced(1);
    return digits;
}

bool digitRunsMatch(QByteArrayView searched, QByteArrayView stored) {
    // Every run ends with an empty one, so without this test a searched number below 7 digits
    // would match everything.
    if (searched.isEmpty() || stored.isEmpty()) return false;
    stored = withoutTrunkPrefix(stored);
    // Either side may be longer: stored 05551234567 becomes 5551234567, which searched
    // 905551234567 ends with.
    return stored.endsWith(searched) || searched.endsWith(stored);
}

}  // namespace

PhoneDigitsMatch::PhoneDigitsMatch(const QString& searched) {
    const QString digits = digitsOf(searched);
    if (digits.size() >= 7) digits_ = trimPhoneTrunkPrefix(digits).toLatin1();
}

bool PhoneDigitsMatch::matches(QByteArrayView storedUtf8) const {
    // ASCII digits never occur inside a multi-byte UTF-8 sequence.
    QVarLengthArray<char, 32> digits;
    for (const char c : storedUtf8)
        if (c >= '0' && c <= '9') digits.append(c);
    return digitRunsMatch(digits_, QByteArrayView(digits.constData(), digits.size()));
}

bool PhoneDigitsMatch::matches(const QString& stored) const {
    QVarLengthArray<char, 32> digits;
    for (const QChar c : stored)
        if (c >= u'0' && c <= u'9') digits.append(char(c.unicode()));
    return digitRunsMatch(digits_, QByteArrayView(digits.constData(), digits.size()));
}

}  // namespace qw
