/*
 * Works out a dropdown's geometry by plain arithmetic, keeping nothing between calls but one
 * easing curve. The placement step picks the menu rectangle and its side; the outline builder
 * takes those with the same field, and relies on the menu covering the field's whole width. Row
 * timing is separate and follows the route's animation value, not the outline's t.
 */
#include "ui/inputs/dropdown_geometry.h"

#include <QEasingCurve>
#include <QPointF>
#include <QtMath>
#include <algorithm>

#include "ui/motion.h"
#include "ui/style/input_metrics.h"

namespace qw {

double infoSheetHandleHeight(double textScale) {
    return std::max(InputMetrics::rowMinHeight, InputMetrics::rowLineHeight * textScale + InputMetrics::rowPadding);
}

DropdownPlacement placeDropdownMenu(const QRectF& anchor, const QSizeF& window, const QMarginsF& safeInsets,
                                    int itemCount, double rowHeight, bool rightToLeft) {
    const double m = InputMetrics::windowMargin;
    const double left = safeInsets.left() + m, right = safeInsets.right() + m;
    const double top = safeInsets.top() + m, bottom = safeInsets.bottom() + m;

    const double content = itemCount * rowHeight + 2 * InputMetrics::listPadding;
    const double below = window.height() - bottom - anchor.bottom();
    const double above = anchor.top() - top;

    DropdownPlacement out;
    // A tie stays below. With 300 of content, 200 below and 250 above, the menu goes up and
    // scrolls at height 250.
    out.upward = content > below && above > below;
    const double available = std::max(rowHeight, out.upward ? above : below);
    const double height = std::min(content, available);
    out.scrolls = height < content;

    double width = std::max(anchor.width(), double(InputMetrics::menuMinWidth));
    width = std::max(std::min(width, window.width() - left - right), anchor.width());

    double x = rightToLeft ? anchor.right() - width : anchor.left();
    const double maxX = window.width() - right - width;
    // A menu wider than the room between the margins (only a field that wide) starts at the field.
    x = maxX >= left ? std::clamp(x, left, maxX) : anchor.left();
    // The width is at least the field's, so these bounds are in order. Applied last, this keeps
    // the field covered even at the cost of a margin.
    x = std::clamp(x, anchor.right() - width, anchor.left());

    const double y = out.upward ? anchor.top() - height : anchor.bottom();
    out.menu = QRectF(x, y, width, height);
    return out;
}

namespace {

// A quarter arc from the current point to `to` with radius a, clockwise on screen unless
// told otherwise; a tiny radius is a straight line.
void corner(QPainterPath& path, const QPointF& to, double a, bool clockwise = true) {
    const QPointF from = path.currentPosition();
    if (a < 0.01) {
        path.lineTo(to);
        return;
    }
    const QPointF chord = to - from;
    const QPointF rightOfChord(-chord.y(), chord.x());  // y grows downward
    const QPointF c1(from.x(), to.y()), c2(to.x(), from.y());
    const QPointF mid = (from + to) / 2;
    const auto dot = [](const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); };
    // An arc that runs clockwise has its centre to the right of the direction of travel. From (0,
    // r) to (r, 0) that rule picks (r, r).
    const bool c1Right = dot(c1 - mid, rightOfChord) > 0;
    const QPointF c = (c1Right == clockwise) ? c1 : c2;
    const double start = qRadiansToDegrees(std::atan2(-(from.y() - c.y()), from.x() - c.x()));
    path.arcTo(QRectF(c.x() - a, c.y() - a, 2 * a, 2 * a), start, clockwise ? -90 : 90);
}

}  // namespace

QPainterPath buildPopoverOutline(const QRectF& anchor, const QRectF& menu, bool upward, double r, double t) {
    const double Wa = anchor.width(), Ha = anchor.height();
    // The first quarter of t squares off the field's bottom corners and the rest grows the menu: t
    // = 0.125 halves the corner radius, t = 0.625 gives half the menu's height.
    const double w = std::clamp(t / 0.25, 0.0, 1.0);
    const double p = std::clamp((t - 0.25) / 0.75, 0.0, 1.0);
    const double Hm = menu.height() * p;
    const double R = Wa + (menu.right() - anchor.right()) * p;
    const double X = (menu.left() - anchor.left()) * p;

    QPainterPath path;
    path.moveTo(0, r);
    corner(path, {r, 0}, r);
    path.lineTo(Wa - r, 0);
    corner(path, {Wa, r}, r);

    if (Hm < 0.5) {
        const double s = (1 - w) * r;
        path.lineTo(Wa, Ha - s);
        corner(path, {Wa - s, Ha}, s);
        path.lineTo(s, Ha);
        corner(path, {0, Ha - s}, s);
    } else {
        const double half = Hm / 2;
        const double G = std::min(r, half);
        const double J = R - Wa;
        if (J > 0.5) {
            const double a = std::min({J / 2, half, r});
            path.lineTo(Wa, Ha - a);
            corner(path, {Wa + a, Ha}, a, false);
            // Takes only what the inward curve left of the overhang, so the two cannot overlap: J
            // = 12 with r = 10 and enough height gives a = 6 and b = 6.
            const double b = std::min({J - a, half, r});
            path.lineTo(R - b, Ha);
            corner(path, {R, Ha + b}, b);
        }
        path.lineTo(R, Ha + Hm - G);
        corner(path, {R - G, Ha + Hm}, G);
        path.lineTo(X + G, Ha + Hm);
        corner(path, {X, Ha + Hm - G}, G);
        const double O = -X;
        if (O > 0.5) {
            const double q = std::min({O / 2, half, r});
            const double c = std::min({O - q, half, r});
            path.lineTo(X, Ha + c);
            corner(path, {X + c, Ha}, c);
            path.lineTo(-q, Ha);
            corner(path, {0, Ha - q}, q, false);
        }
    }
    path.closeSubpath();

    // The path is built with the menu hanging below a field at the origin. Upward mirrors it, so
    // local y = Ha lands on anchor.top().
    QTransform map;
    if (upward)
        map = QTransform(1, 0, 0, -1, anchor.left(), anchor.bottom());
    else
        map = QTransform::fromTranslate(anchor.left(), anchor.top());
    return map.map(path);
}

RowWindow dropdownRowWindow(int index) {
    // Row 0 runs from 0.2 to 0.6, row 8 from 0.6 to 1.0, and rows from 10 on share 0.7 to 1.0. The
    // length stays at 0.3 or more, so dropdownRowProgress can divide by it.
    return {std::min(0.2 + 0.05 * index, 0.7), std::min(0.6 + 0.05 * index, 1.0)};
}

double dropdownRowProgress(int index, double routeValue) {
    const RowWindow win = dropdownRowWindow(index);
    const double local = std::clamp((routeValue - win.begin) / (win.end - win.begin), 0.0, 1.0);
    static const QEasingCurve easeOut = Motion::cubic(0, 0, 0.58, 1);
    return easeOut.valueForProgress(local);
}

}  // namespace qw
