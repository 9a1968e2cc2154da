/*
 * Reduces visited locations to a form without query, fragment or long ids, and keeps the latest of
 * them in one process-wide list, oldest first.
 */
#include "app/screen_trail.h"

#include <QRegularExpression>

namespace qw {

QString normaliseScreenLocation(const QString& location) {
    QString path = location;
    const int q = path.indexOf(QLatin1Char('?'));
    if (q >= 0) path.truncate(q);
    const int h = path.indexOf(QLatin1Char('#'));
    if (h >= 0) path.truncate(h);
    // Not anchored, unlike the digits pattern: a segment with a UUID anywhere inside is replaced
    // whole. "/jobs/42" becomes "/jobs/:id", while "/jobs/7" stays as it is.
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{2,}$"));
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& s : segments)
        if (uuid.match(s).hasMatch() || digits.match(s).hasMatch() || s.size() >= 41) s = QStringLiteral(":id");
    return segments.join(QLatin1Char('/'));
}

ScreenTrail& ScreenTrail::instance() {
    static ScreenTrail trail;
    return trail;
}

void ScreenTrail::recordScreen(const QString& location) {
    const QString normal = normaliseScreenLocation(location);
    // Compared after normalising, so "/jobs/42" followed by "/jobs/57" leaves one entry.
    if (!entries_.isEmpty() && entries_.last() == normal) return;
    entries_.append(normal);
    while (entries_.size() > kMaxEntries) entries_.removeFirst();
}

}  // namespace qw
