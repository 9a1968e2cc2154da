/*
 * Draws the app's small vector pieces with QPainter: outlines, rings, a bin, a strike line, a
 * checkerboard and a bubble. Each painter is a plain set of values that its paint method reads and
 * leaves unchanged, so an animation moves by changing a value such as progress and painting again.
 * Coordinates start at the top left of the given size. Painters that change the pen, brush or
 * transform save the QPainter state first and restore it at the end, so they can be called one
 * after another on the same device.
 */
#include "ui/painters.h"

#include "ui/app_colors.h"
#include "ui/style/display_metrics.h"
#include "ui/style/palette.h"

#include <QConicalGradient>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qw {

// Each x and y part shrinks on its own and stops at 0, so a corner smaller than the step turns
// square instead of negative: by 2, a 12 by 1 corner becomes 10 by 0.
CornerRadii CornerRadii::deflated(double by) const {
    auto d = [by](QSizeF s) { return QSizeF(std::max(0.0, s.width() - by), std::max(0.0, s.height() - by)); };
    return {d(topLeft), d(topRight), d(bottomRight), d(bottomLeft)};
}

// Runs clockwise from the end of the top-left curve. The radii are used as given, without scaling,
// so two corners on one side must together fit its length.
QPainterPath roundedRectPath(const QRectF& r, const CornerRadii& c) {
    QPainterPath path;
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + c.topLeft.width(), t);
    path.lineTo(rt - c.topRight.width(), t);
    // arcTo takes the box of the whole ellipse, hence twice the radius. Its angles count
    // counter-clockwise from three o'clock, so 90 with a span of -90 runs from the top to the
    // right.
    path.arcTo(QRectF(rt - 2 * c.topRight.width(), t, 2 * c.topRight.width(), 2 * c.topRight.height()), 90, -90);
    path.lineTo(rt, b - c.bottomRight.height());
    path.arcTo(QRectF(rt - 2 * c.bottomRight.width(), b - 2 * c.bottomRight.height(), 2 * c.bottomRight.width(),
                      2 * c.bottomRight.height()),
               0, -90);
    path.lineTo(l + c.bottomLeft.width(), b);
    path.arcTo(QRectF(l, b - 2 * c.bottomLeft.height(), 2 * c.bottomLeft.width(), 2 * c.bottomLeft.height()), 270, -90);
    path.lineTo(l, t + c.topLeft.height());
    path.arcTo(QRectF(l, t, 2 * c.topLeft.width(), 2 * c.topLeft.height()), 180, -90);
    path.closeSubpath();
    return path;
}

// An open outline has no bottom edge, so one width and two heights count. A closed 200 by 140 box
// gives 680 px and 4000 ms; an open one gives 480 px and 2824 ms.
int runningBorderDuration(double w, double h, bool closed) {
    const int fallback = 3000;
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return fallback;
    const double perimeter = closed ? 2 * (w + h) : w + 2 * h;
    const long ms = std::lround(perimeter / 170.0 * 1000.0);
    // A perimeter short enough to round to 0 ms takes the fallback too, so a tiny box does not
    // yield a loop without length.
    return ms > 0 ? int(ms) : fallback;
}

QPainterPath RunningBorderPainter::outline(const QSizeF& size) const {
    // The inset is half of the 2.25 pen used in paint, which keeps the whole stroke inside the
    // size. A side of 2.25 or less leaves nothing to draw.
    const QRectF r = QRectF(QPointF(0, 0), size).adjusted(1.125, 1.125, -1.125, -1.125);
    if (r.width() <= 0 || r.height() <= 0) return {};
    if (closedOutline) return roundedRectPath(r, borderRadius);
    // The open shape rounds just its top corners and caps each at half the width, so the curves
    // cannot cross: 30 on a 40 px wide shape becomes 20. The x part of the radius serves both
    // directions.
    const double a = std::min(borderRadius.topLeft.width(), r.width() / 2);
    const double b = std::min(borderRadius.topRight.width(), r.width() / 2);
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + a);
    path.quadTo(QPointF(r.left(), r.top()), QPointF(r.left() + a, r.top()));
    path.lineTo(r.right() - b, r.top());
    path.quadTo(QPointF(r.right(), r.top()), QPointF(r.right(), r.top() + b));
    path.lineTo(r.right(), r.bottom());
    return path;
}

void RunningBorderPainter::paint(QPainter& p, const QSizeF& size) const {
    // The size is reported before the early returns, so a listener also hears of an empty size or
    // of a paint without colours.
    if (onSize) onSize(size);
    if (size.width() <= 0 || size.height() <= 0 || colors.isEmpty()) return;
    const QPainterPath path = outline(size);
    if (path.isEmpty()) return;
    const QColor c0 = colors.at(0);
    const QColor c1 = colors.size() > 1 ? colors.at(1) : c0;
    // Qt's conical gradient runs counter-clockwise from its start angle; the stops are
    // mirrored so the light travels clockwise like the sweep it stands for.
    QConicalGradient g(QRectF(QPointF(0, 0), size).center(), -progress * 360.0);
    // Positions are fractions of a turn before mirroring. The ends 0 and 1 meet on the ring at
    // full strength, and the light is gone from 0.2 to 0.8, so it covers 40 percent of the turn.
    const QList<QPair<double, QColor>> stops = {{0, c0},
                                                {0.06, withAlpha(c0, 0.6)},
                                                {0.12, withAlpha(c1, 0.2)},
                                                {0.2, Qt::transparent},
                                                {0.8, Qt::transparent},
                                                {0.88, withAlpha(c0, 0.2)},
                                                {0.94, withAlpha(c1, 0.6)},
                                                {1, c1}};
    // The subtraction does the mirroring: the stop at 0.06 lands at 0.94. With progress 0.25 the
    // gradient starts at -90 degrees, which is the bottom.
    for (const auto& [pos, col] : stops) g.setColorAt(1.0 - pos, col);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(blendMode);
    p.setPen(QPen(QBrush(g), 2.25));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// onSize is left out because two std::function objects cannot be compared; a new callback alone
// asks for no repaint.
bool RunningBorderPainter::shouldRepaint(const RunningBorderPainter& o) const {
    return o.progress != progress || o.colors != colors || !(o.borderRadius == borderRadius) ||
           o.closedOutline != closedOutline || o.blendMode != blendMode;
}

// Widths scale with w, while heights are fixed distances from the top or from h. A taller canvas
// therefore stretches the body and leaves the lid alone. The grooves run from 36 to h - 14, which
// needs a height above 50.
void BinIllustrationPainter::paint(QPainter& p, const QSizeF& size) const {
    const double w = size.width(), h = size.height();
    const QColor red = Palette::danger.forMode(dark);
    const QColor fill = blendOver(withAlpha(red, 0.18), Palette::surface.forMode(dark));
    // The numbers below draw the bin itself (its shape on its own grid), not sizes of the look.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen stroke(red, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPainterPath body;
    body.moveTo(0.1 * w, 22);
    body.lineTo(0.9 * w, 22);
    body.lineTo(0.82 * w, h - 8);
    body.quadTo(0.81 * w, h, 0.73 * w, h);
    body.lineTo(0.27 * w, h);
    body.quadTo(0.19 * w, h, 0.18 * w, h - 8);
    body.closeSubpath();
    p.fillPath(body, fill);
    p.strokePath(body, stroke);
    QPen groove = stroke;
    groove.setWidthF(3);
    p.setPen(groove);
    for (double x : {0.37, 0.5, 0.63}) p.drawLine(QPointF(x * w, 36), QPointF(x * w, h - 14));
    // Moving the hinge to the origin, turning and moving back keeps the point (0.04 w, 18) fixed.
    // lidAngle is in radians, and as y grows downward a negative angle raises the right end. The
    // body is already painted, so it stays still.
    p.translate(0.04 * w, 18);
    p.rotate(lidAngle * 180.0 / M_PI);
    p.translate(-0.04 * w, -18);
    QPainterPath lid;
    lid.addRoundedRect(QRectF(QPointF(0.02 * w, 12), QPointF(0.98 * w, 20)), 4, 4);
    p.fillPath(lid, red);
    QPainterPath handle;
    handle.addRoundedRect(QRectF(QPointF(0.38 * w, 5), QPointF(0.62 * w, 12)), 3, 3);
    p.strokePath(handle, groove);
    p.restore();
}

// NaN, zero and negative progress give 0, and progress above 1 stops at a full turn: 0.25 gives 90
// degrees, 1.4 gives 360.
double CountdownRingPainter::sweepDegrees() const {
    if (std::isnan(progress)) return 0;
    if (!(progress > 0)) return 0;
    return std::clamp(progress, 0.0, 1.0) * 360.0;
}

void CountdownRingPainter::paint(QPainter& p, const QSizeF& size) const {
    const QRectF r = QRectF(QPointF(0, 0), size).adjusted(1.25, 1.25, -1.25, -1.25);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(trackColor, 2.5));
    p.drawEllipse(r);
    const double sweep = sweepDegrees();
    if (sweep > 0) {
        p.setPen(QPen(ringColor, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are counter-clockwise in 1/16 degree; negative spans go clockwise.
        p.drawArc(r, 90 * 16, -int(std::lround(sweep * 16)));
    }
    p.restore();
}

bool CountdownRingPainter::shouldRepaint(const CountdownRingPainter& o) const {
    return o.progress != progress || o.ringColor != ringColor || o.trackColor != trackColor;
}

// The ring lies 6 px beyond the shorter side. A 24 by 24 icon gets radius 18 and, with the 2 px
// pen, paints 7 px outside its box, so a clip to the size would cut it.
double IconGlowDecoration::radius(const QSizeF& size) const { return std::min(size.width(), size.height()) / 2 + 6; }

void IconGlowDecoration::paint(QPainter& p, const QSizeF& size) const {
    const QColor brand = Palette::primary();
    const QPointF c(size.width() / 2, size.height() / 2);
    const double r = radius(size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(brand, 0.14 * t));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(brand, t), 2));
    p.drawEllipse(c, r, r);
    p.restore();
}

void DoubleOutlinePainter::paint(QPainter& p, const QSizeF& size) const {
    const QRectF full(QPointF(0, 0), size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(outerColor, 2));
    p.drawPath(roundedRectPath(full.adjusted(1, 1, -1, -1), borderRadius));
    p.setPen(QPen(innerColor, 2));
    // The outer pen covers the band from 0 to 2 px and this one from 2 to 4, so they touch without
    // a gap. This path lies 2 px further in, so its radii shrink by 2 to keep the corners
    // concentric.
    p.drawPath(roundedRectPath(full.adjusted(3, 3, -3, -3), borderRadius.deflated(2)));
    p.restore();
}

bool DoubleOutlinePainter::shouldRepaint(const DoubleOutlinePainter& o) const {
    return !(o.borderRadius == borderRadius) || o.outerColor != outerColor || o.innerColor != innerColor;
}

void ProgressOutlinePainter::paint(QPainter& p, const QSizeF& size) const {
    // The negated test also stops NaN, which a plain check for zero or less would let through.
    if (!(progress > 0)) return;
    QPainterPath outline;
    const double inset = DisplayMetrics::progressOutlineInset;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset),
                           DisplayMetrics::progressOutlineRadius, DisplayMetrics::progressOutlineRadius);
    const double total = outline.length();
    const double target = std::clamp(progress, 0.0, 1.0) * total;
    // Walk the outline and keep the part up to the target length.
    QPainterPath part;
    // At full progress the pieces are about 2 px long, and shorter below that: a 400 px outline at
    // 0.5 gets 200 pieces of 1 px. At least 8 are used on tiny outlines.
    const int steps = std::max(8, int(total / 2));
    part.moveTo(outline.pointAtPercent(0));
    for (int i = 1; i <= steps; ++i) {
        const double len = target * i / steps;
        // pointAtPercent does not move evenly along curves, so the length is first turned into the
        // matching percentage.
        part.lineTo(outline.pointAtPercent(outline.percentAtLength(len)));
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(
        QPen(Palette::success(), DisplayMetrics::progressOutlineStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(part);
    p.restore();
}

QLineF StrikeThroughPainter::line(const QSizeF& size) const {
    QTextLayout layout(text, style.font());
    QTextOption opt;
    opt.setTextDirection(direction);
    opt.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    double width = 0, height = 0;
    if (l.isValid()) {
        l.setLineWidth(size.width());
        width = l.naturalTextWidth();
        height = l.height();
    }
    layout.endLayout();
    // The strike covers the text, not the canvas, and stops at the canvas edge when the text is
    // longer. The inner max keeps the upper bound from falling below 0, which std::clamp does not
    // allow.
    const double tw = std::clamp(width, 0.0, std::max(0.0, size.width()));
    const double y = height / 2 + 1;
    // Right-to-left text is struck from the right edge. For 60 px of text on a 100 px canvas at
    // 0.5, this runs from 100 to 70, and the other case from 0 to 30.
    if (direction == Qt::RightToLeft) return QLineF(size.width(), y, size.width() - tw * progress, y);
    return QLineF(0, y, tw * progress, y);
}

void StrikeThroughPainter::paint(QPainter& p, const QSizeF& size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(lineColor, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line(size));
    p.restore();
}

bool StrikeThroughPainter::shouldRepaint(const StrikeThroughPainter& o) const {
    return o.progress != progress || o.text != text || o.direction != direction;
}

void CheckerboardPainter::paint(QPainter& p, const QSizeF& size) const {
    p.fillRect(QRectF(QPointF(0, 0), size), Palette::checkerLight());
    // Cells are squares sized from the width alone, so a 40 by 40 canvas gets 10 px cells. The
    // top-left one stays light.
    const double cell = size.width() / 4;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if ((row + col) % 2 == 1) p.fillRect(QRectF(col * cell, row * cell, cell, cell), Palette::checkerDark());
}

void BubbleShapePainter::paint(QPainter& p, const QSizeF&) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (progress > 0) {
        // A soft shadow: the shape repeated a little lower and wider at falling opacity.
        const double elevation = DisplayMetrics::bubbleElevation * progress;
        const int layers = 6;
        for (int i = layers; i >= 1; --i) {
            const double f = double(i) / layers;
            p.save();
            // The shift down equals half the pen width, so each layer keeps its top level with the
            // shape while its sides and bottom grow. Going from the largest layer to the smallest,
            // the overlap gets denser towards the shape.
            p.translate(0, elevation * 0.5 * f);
            p.setPen(QPen(withAlpha(Palette::liftShadow(), DisplayMetrics::bubbleShadowAlpha * progress / layers),
                          elevation * f));
            p.setBrush(withAlpha(Palette::liftShadow(), DisplayMetrics::bubbleShadowAlpha * progress / layers));
            p.drawPath(shape);
            p.restore();
        }
    }
    // Painted last, so the shape covers the shadow layers that lie under it.
    p.setPen(QPen(outlineColor, 1));
    p.setBrush(fillColor);
    p.drawPath(shape);
    p.restore();
}

}  // namespace qw
