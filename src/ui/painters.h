#pragma once
#include <QColor>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "ui/app_text_styles.h"

namespace qw {

// Four corner radii (top-left, top-right, bottom-right, bottom-left), each with x and y parts.
struct CornerRadii {
    QSizeF topLeft, topRight, bottomRight, bottomLeft;
    static CornerRadii all(double r) { return {{r, r}, {r, r}, {r, r}, {r, r}}; }
    CornerRadii deflated(double by) const;
    bool operator==(const CornerRadii&) const = default;
};
QPainterPath roundedRectPath(const QRectF& rect, const CornerRadii& radii);

// Loop duration of the running border: light travels 170 px per second along the drawn
// outline; 3 s when the size is unknown, unbounded or empty.
int runningBorderDuration(double maxWidth, double maxHeight, bool closedOutline);

struct RunningBorderPainter {
    double progress = 0;
    QList<QColor> colors;
    CornerRadii borderRadius;
    bool closedOutline = true;
    QPainter::CompositionMode blendMode = QPainter::CompositionMode_SourceOver;
    std::function<void(QSizeF)> onSize;

    void paint(QPainter& p, const QSizeF& size) const;
    QPainterPath outline(const QSizeF& size) const;
    bool shouldRepaint(const RunningBorderPainter& old) const;
};

struct BinIllustrationPainter {
    double lidAngle = 0;
    bool dark = true;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const BinIllustrationPainter& old) const { return old.lidAngle != lidAngle; }
};

struct CountdownRingPainter {
    double progress = 0;
    QColor ringColor;
    QColor trackColor;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const CountdownRingPainter& old) const;
    // Sweep in degrees (clockwise from the top) the arc covers; 0 draws no arc.
    double sweepDegrees() const;
};

struct IconGlowDecoration {
    double t = 0;
    void paint(QPainter& p, const QSizeF& size) const;
    double radius(const QSizeF& size) const;
    bool shouldRepaint(const IconGlowDecoration& old) const { return old.t != t; }
};

struct DoubleOutlinePainter {
    CornerRadii borderRadius;
    QColor outerColor;
    QColor innerColor;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const DoubleOutlinePainter& old) const;
};

struct ProgressOutlinePainter {
    double progress = 0;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const ProgressOutlinePainter& old) const { return old.progress != progress; }
};

struct StrikeThroughPainter {
    double progress = 0;
    QString text;
    TextStyle style;
    QColor lineColor;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    void paint(QPainter& p, const QSizeF& size) const;
    // The line's two ends for a canvas size.
    QLineF line(const QSizeF& size) const;
    bool shouldRepaint(const StrikeThroughPainter& old) const;
};

struct CheckerboardPainter {
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const CheckerboardPainter&) const { return false; }
};

struct BubbleShapePainter {
    QPainterPath shape;
    QColor fillColor;
    QColor outlineColor;
    double progress = 0;
    void paint(QPainter& p, const QSizeF& size) const;
};

}  // namespace qw
