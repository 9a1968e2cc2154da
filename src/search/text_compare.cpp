#include "search/text_compare.h"

#include "search/search_filter_builder.h"
#include "search/search_normalizer.h"

namespace qw {

namespace {

// Table entries first; otherwise ASCII lower-cased and everything else kept.
QString foldForCompare(const QString& text) {
    const QHash<QString, QString>& table = SearchNormalizer::foldingTable();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString one = text.mid(i, width);
        i += width;
        const auto it = table.constFind(one);
        if (it != table.constEnd()) {
            out += *it;
        } else if (width == 1 && one.at(0).unicode() < 128) {
            out += one.at(0).toLower();
        } else {
            out += one;
        }
    }
    return out;
}

QString digitsOf(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

}  // namespace

int compareFolded(const QString& first, const QString& second) {
    const int folded = QString::compare(foldForCompare(first), foldForCompare(second), Qt::CaseSensitive);
    if (folded != 0) return folded;
    return QString::compare(first, second, Qt::CaseSensitive);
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
