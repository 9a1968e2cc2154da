#include "platform/version_compare.h"

#include <QStringList>

namespace qw {

namespace {
// A part made of ASCII digits only (no sign, no blanks); its value may be
// larger than any machine integer, so it is compared digit by digit.
bool isWholeNumber(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

int compareNumbers(QString a, QString b) {
    while (a.size() > 1 && a.startsWith(QLatin1Char('0'))) a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0'))) b.remove(0, 1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

int compareVersions(const QString& a, const QString& b) {
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString x = i < pa.size() ? pa.at(i) : QStringLiteral("0");
        const QString y = i < pb.size() ? pb.at(i) : QStringLiteral("0");
        if (isWholeNumber(x) && isWholeNumber(y)) {
            const int c = compareNumbers(x, y);
            if (c != 0) return c;
            continue;
        }
        const int c = x.compare(y);  // code-unit order
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace qw
