#pragma once
// Comparisons shared by the lists: names in folded order and phone numbers by
// their digits.
#include <QString>

namespace qw {

// Case- and accent-insensitive order of names: the folded texts by UTF-16
// code units, then the texts themselves, so only equal texts compare equal.
int compareFolded(const QString& first, const QString& second);
// The folded half of that order, computed once per text when many are sorted.
QString foldedCompareKey(const QString& text);
// compareFolded with both folded keys already at hand.
int compareFoldedKeys(const QString& firstKey, const QString& first, const QString& secondKey, const QString& second);

// Whether a stored number and a searched one are the same number: digits
// only, trunk prefixes dropped, one ending with the other. The searched
// number needs 7 digits, the stored one a single digit.
bool phoneNumbersMatch(const QString& stored, const QString& searched);

}  // namespace qw
