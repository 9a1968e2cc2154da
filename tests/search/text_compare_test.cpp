// Folded name order and phone numbers compared by their digits.
#include "search/text_compare.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Reduces any comparison result to -1, 0 or 1, so the rows need not rely on the size of the
// number: 5 gives 1 - 0 = 1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareFolded, OrdersByFoldedTextThenByTheTextItself) {
    struct Row {
        const char* name;
        QString first;
        QString second;
        int expected;  // sign
    };
    // Where the folded keys are equal, the original texts decide by code unit: Ärzte against arzte
    // compares U+00C4 with U+0061 and gives 1, while Ω (U+03A9) comes before ω (U+03C9).
    const std::vector<Row> rows = {
        {"case is ignored: apple before Zebra", "apple", "Zebra", -1},
        {"an ASCII capital folds down (B after a)", "B", "a", 1},
        {"Ärzte folds to arzte, before Bauer", QStringLiteral("Ärzte"), "Bauer", -1},
        {"equal folded texts fall back to code units", QStringLiteral("Ärzte"), "arzte", 1},
        {"Greek capital omega folds with the small one", QStringLiteral("Ωb"), QStringLiteral("ωa"), 1},
        {"omega pair separated only by the unfolded texts", QStringLiteral("Ω"), QStringLiteral("ω"), -1},
        {"eng is outside the table: capital and small differ", QStringLiteral("Ŋb"), QStringLiteral("ŋa"), -1},
        {"a prefix comes first", "Ann", "anna", -1},
        {"identical texts", "Lee", "Lee", 0},
    };
    // Both the key and the text of each side are needed, the key for the order and the text to
    // break a tie.
    auto compareFolded = [](const QString& first, const QString& second) {
        return compareFoldedKeys(foldedCompareKey(first), first, foldedCompareKey(second), second);
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sign(compareFolded(r.first, r.second)), r.expected) << r.name;
        // Swapping the sides must flip the sign, or a sort using this comparison would have no
        // consistent order.
        EXPECT_EQ(sign(compareFolded(r.second, r.first)), -r.expected) << r.name << " (reversed)";
    }
}

TEST(PhoneNumbersMatch, DigitsOnlyTrunkPrefixesDroppedOneEndingWithTheOther) {
    struct Row {
        const char* name;
        const char* stored;
        const char* searched;
        bool expected;
    };
    // The stored 0031 612 345 678 becomes 31612345678, which ends with 612345678. With 8 digits,
    // 00123456 becomes 0123456, which 9123456 does not end with; dropping both zeros would leave
    // 123456 and wrongly match. The lower limit on length applies to the searched number only, so
    // a stored 8 matches 1234568.
    const std::vector<Row> rows = {
        {"00 international prefix dropped on the stored side", "0031 612 345 678", "612 345 678", true},
        {"plus form against a trunk zero", "+31 612 345 678", "0612 345 678", true},
        {"trunk zero against the bare number", "0612-345-678", "612345678", true},
        {"searched number of 6 digits never matches", "612345", "612345", false},
        {"8 stored digits starting with 00 lose one zero only", "00123456", "9123456", false},
        {"the stored number needs a single digit", "8", "1234568", true},
        {"stored text without digits", "n/a", "1234567", false},
        {"different numbers", "0612 345 678", "0612 345 679", false},
        {"searched text with letters keeps its digits", "555 1234", "tel 5551234", true},
        {"stored text with letters outside ASCII", "Büro: 0612 345 678 (Çağrı)", "612345678", true},
        {"digits of other scripts are no digits", "612 ٣٤٥ 678", "612 345 678", false},
        {"a shorter stored number ends the searched one", "345 678", "0612 345 678", true},
        {"00 dropped from a stored number of 10 digits", "0012345678", "12345678", true},
        {"9 stored digits with 00 lose one zero only", "001234567", "01234567", true},
        {"empty stored text", "", "1234567", false},
    };
    for (const Row& r : rows) {
        const QString stored = QString::fromUtf8(r.stored);
        const QString searched = QString::fromUtf8(r.searched);
        EXPECT_EQ(phoneNumbersMatch(stored, searched), r.expected) << r.name;
        // Many stored numbers against one searched: its text or its stored bytes, the same answer.
        const PhoneDigitsMatch match(searched);
        // The searched number is prepared once and then serves both calls, so a match must not
        // change the object.
        EXPECT_EQ(match.matches(stored), r.expected) << r.name;
        EXPECT_EQ(match.matches(QByteArrayView(r.stored)), r.expected) << r.name << " (UTF-8)";
    }
}

}  // namespace
}  // namespace qw
