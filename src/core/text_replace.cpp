/*
 * Builds a new string from the stretches between matches and the text that the replacer returns
 * for each match, going once from left to right.
 */
#include "core/text_replace.h"

namespace qw {

QString replaceEachMatch(const QString& text, const QRegularExpression& pattern,
                         const std::function<QString(const QRegularExpressionMatch&)>& replace) {
    if (text.isEmpty() || !pattern.isValid()) return text;
    QString out;
    qsizetype at = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the unmatched text since the previous match's end.
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += replace(m);
        at = m.capturedEnd();
    }
    if (at == 0) return text;
    out += QStringView(text).mid(at);
    return out;
}

}  // namespace qw
