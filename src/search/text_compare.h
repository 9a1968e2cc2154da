#pragma once
// Comparisons shared by the lists: names in folded order and phone numbers by
// their digits.
#include <QByteArray>
#include <QString>

namespace qw {

// Case- and accent-insensitive order of names: the folded texts (foldedCompareKey, computed
// once per text when many are sorted) by UTF-16 code units, then the texts themselves, so only
// equal texts compare equal.
QString foldedCompareKey(const QString& text);
int compareFoldedKeys(const QString& firstKey, const QString& first, const QString& secondKey, const QString& second);

// Whether a stored number and a searched one are the same number: digits
// only, trunk prefixes dropped, one ending with the other. The searched
// number needs 7 digits, the stored one a single digit.
bool phoneNumbersMatch(const QString& stored, const QString& searched);

// phoneNumbersMatch of one searched number against many stored ones: its digits are read
// once, and a stored number's digits straight from its UTF-8 text, without a copy.
class PhoneDigitsMatch {
public:
    explicit PhoneDigitsMatch(const QString& searched);
    bool matches(QByteArrayView storedUtf8) const;
    bool matches(const QString& stored) const;

private:
    QByteArray digits_;  // trunk prefix dropped; empty below 7 digits, which never match
};

}  // namespace qw
