/*
 * Trims, splits and joins label parts, so that a blank part never leaves a dangling separator in a
 * joined label.
 */
#include "core/label_text.h"

namespace qw {

bool isNotBlank(const QString& text) { return !text.trimmed().isEmpty(); }

QString textBeforeSeparator(const QString& text) {
    const QString s = text.trimmed();
    // Only the first separator counts: "Oil · Filter · 5" gives "Oil", and a label without one
    // comes back whole.
    const qsizetype at = s.indexOf(kLabelSeparator);
    return at < 0 ? s : s.left(at);
}

QString joinWithDot(const QString& a, const QString& b) {
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (x.isEmpty()) return y;
    if (y.isEmpty()) return x;
    return x + kLabelSeparator + y;
}

QString joinWithDash(const QString& first, const QString& second) {
    const QString x = first.trimmed();
    const QString y = second.trimmed();
    if (y.isEmpty()) return x;
    if (x.isEmpty()) return y;
    return y + QStringLiteral(" - ") + x;
}

}  // namespace qw
