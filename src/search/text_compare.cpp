#include "search/text_compare.h"

#include "search/search_filter_builder.h"
#include "search/search_normalizer.h"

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

int compareFolded(const QString& first, const QString& second) {
    return compareFoldedKeys(foldedCompareKey(first), first, foldedCompareKey(second), second);
}

bool phoneNumbersMatch(const QString& stored, const QString& searched) {
    QString s = digitsOf(searched);
    if (s.size() < 7) return false;
    QString st = digitsOf(stored);
    if (st.isEmpty()) return false;
    s = trimPhoneTrunkPrefix(s);
    st = trimPhoneTrunkPrefix(st);
    return st.endsWith(s) || s.endsWith(st);
}

}  // namespace qw
