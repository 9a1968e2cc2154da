#pragma once
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace qw {

// A box shadow: the rounded rect moved by offset, grown by spread, blurred by blur
// (drawn as soft layers; close enough to a Gaussian at these sizes).
struct BoxShadow {
    QColor color;
    QPointF offset;
    double blur = 0;
    double spread = 0;
};
void paintBoxShadow(QPainter& p, const QRectF& rect, double radius, const BoxShadow& shadow);

// Where a line may end. Labels of buttons, pills and chips keep their words whole: a word
// wider than the line is elided rather than split over two lines.
enum class LineBreaks { anywhere, betweenWords };

// Text wrapped to a width, at most maxLines lines, the last one ending in an ellipsis
// when text was left over.
struct WrappedText {
    QStringList lines;
    double lineHeight = 0;
    double height() const { return lines.size() * lineHeight; }
    bool elided = false;
};
WrappedText wrapText(const QString& text, const QFont& font, double width, int maxLines, double lineHeight = 0,
                     LineBreaks breaks = LineBreaks::anywhere);

}  // namespace qw
