#pragma once
// How one hit of the search overlay is drawn: the kind's icon, accent and label, the title
// with the query's words in heavy type, and the subtitle's pieces after small dots.
#include "features/records/spark_target.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;
class QRectF;

namespace qw {

struct SparkTitleRun {
    QString text;
    bool highlighted = false;
};

// One action under an open row: its icon and label.
struct SparkRowAction {
    QString icon;
    QString label;
};

namespace SparkResultRow {
QString kindIcon(const SparkTarget& t);
QColor kindColor(const SparkTarget& t);
// Empty for a calculation row.
QString kindLabel(const SparkTarget& t);
// The title cut into runs; the query's words found on the folded title are highlighted,
// each occurrence after the end of the previous one. A title whose folding changes its
// length, or a query without words, gives the whole title unhighlighted.
std::vector<SparkTitleRun> highlightedTitle(const QString& title, const QString& query);
// The subtitle's non-empty parts, split at the middle dots.
QStringList subtitleSpans(const QString& subtitle);
// The texts of the second line: the kind label, then the subtitle's parts; a calculation's
// typed expression alone.
QStringList secondLine(const SparkTarget& t);
// Paints the row into rect (its full 70 px slot).
void paint(QPainter& p, const QRectF& rect, const SparkTarget& t, const QString& query, bool selected,
           double selection);
}  // namespace SparkResultRow

namespace SparkActionRow {
void paint(QPainter& p, const QRectF& rect, const SparkRowAction& action, bool selected);
}

}  // namespace qw
