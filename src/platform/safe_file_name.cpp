/*
 * Cuts, filters and trims a name in that order, so "a/.." and " .. " are judged once they are down
 * to "..", and come back empty.
 */
#include "platform/safe_file_name.h"

namespace qw {

QString safeFileName(const QString& name) {
    QString s = name;
    const qsizetype cut = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) s = s.mid(cut + 1);
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f) out.append(c);
    out = out.trimmed();
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) return {};
    return out;
}

}  // namespace qw
