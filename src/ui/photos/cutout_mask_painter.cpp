/*
 * Draws the canvas area from a fixed set of inputs, back to front: photo on its backdrop, reveal
 * line, smart path, brush ring and, last, the lens. The lens calls the same photo, path and ring
 * routines again with an enlarged scale and a shifted origin, so a change to one of them shows in
 * both places. Input positions are in pixels of the canvas area; photo pixels are turned into them
 * by the scale and offset. With a null or disposed canvas the photo and the reveal line are left
 * out and the rest is still painted.
 */
#include "ui/photos/cutout_mask_painter.h"

#include "ui/paint_util.h"
#include "ui/photos/cutout_mask_canvas.h"
#include "ui/style/cutout_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qw {

namespace M = CutoutMetrics;

void CutoutMaskPainter::paint(QPainter& p, QSizeF size) const {
    p.save();
    // The nested clips in drawPhoto and drawLens intersect with this one instead of replacing it,
    // so a photo zoomed beyond the area stays inside.
    p.setClipRect(QRectF(QPointF(0, 0), size));
    const double r = in_.reveal;
    drawPhoto(p, in_.offset, in_.scale, r);
    // The line marks the border between masked and original photo; at 1, or with the original
    // shown, there is no such border.
    if (r < 1 && !in_.showOriginal) drawRevealLine(p, r);
    drawSmartPath(p, QPointF(0, 0), 1);
    // While the size is being adjusted the ring sits in the middle of the area, whatever the
    // cursor does. Otherwise it follows the cursor, and no cursor means no ring.
    const std::optional<QPointF> ring =
        in_.adjustingSize ? std::optional<QPointF>(QPointF(size.width() / 2, size.height() / 2)) : in_.cursor;
    if (ring) drawBrushRing(p, *ring, in_.brushSize / 2);
    if (in_.touch) drawLens(p, size, *in_.touch);
    p.restore();
}

// Takes origin and scale as arguments because the lens passes its own. The value r splits the
// photo at row r * h: with h = 800 and r = 0.25, rows 0 to 200 show the masked photo and rows 200
// to 800 the source.
void CutoutMaskPainter::drawPhoto(QPainter& p, QPointF o, double s, double r) const {
    if (!in_.canvas || in_.canvas->disposed()) return;
    const QRect bounds = in_.canvas->imageBounds();
    const double w = bounds.width();
    const double h = bounds.height();
    // Filled before the translate and scale below, so the checker squares keep their screen size
    // at each zoom, in the lens too.
    const QRectF area(o, QSizeF(w * s, h * s));
    switch (in_.backdrop) {
    case Zemin::siyah: p.fillRect(area, Qt::black); break;
    case Zemin::beyaz: p.fillRect(area, Qt::white); break;
    case Zemin::dama:
        // The brush's origin stays at the canvas area's corner, so the pattern does not move with the photo.
        p.fillRect(area, QBrush(in_.checkerTile));
        break;
    }
    p.save();
    p.translate(o);
    p.scale(s, s);
    if (in_.showOriginal) {
        in_.canvas->drawSource(p);
    } else if (r >= 1) {
        // Goes under the masked photo, so removed parts stay faintly visible for the restore
        // brush.
        if (in_.brushIsRestore) in_.canvas->drawSourceFaint(p);
        in_.canvas->composeMasked(p);
    } else {
        p.save();
        // Given in photo pixels, as the painter is already scaled here.
        p.setClipRect(QRectF(0, 0, w, r * h), Qt::IntersectClip);
        if (in_.brushIsRestore) in_.canvas->drawSourceFaint(p);
        in_.canvas->composeMasked(p);
        p.restore();
        p.save();
        p.setClipRect(QRectF(0, r * h, w, h - r * h), Qt::IntersectClip);
        in_.canvas->drawSource(p);
        p.restore();
    }
    p.restore();
}

void CutoutMaskPainter::drawRevealLine(QPainter& p, double r) const {
    if (!in_.canvas || in_.canvas->disposed()) return;
    const QRect bounds = in_.canvas->imageBounds();
    // Must match the split in drawPhoto: offset 40, height 800, scale 0.5 and reveal 0.25 give 40
    // + 400 * 0.25 = 140.
    const double y = in_.offset.y() + bounds.height() * in_.scale * r;
    const double left = in_.offset.x();
    const double right = left + bounds.width() * in_.scale;
    QColor clear = in_.accent;
    clear.setAlphaF(0);
    QColor glow = in_.accent;
    glow.setAlphaF(M::revealGlowOpacity);
    QLinearGradient band(0, y - M::revealGlow, 0, y);
    band.setColorAt(0, clear);
    band.setColorAt(1, glow);
    p.fillRect(QRectF(QPointF(left, y - M::revealGlow), QPointF(right, y)), band);
    // Centred on y, so revealLine is half the bar's height; the same holds for the highlight.
    p.fillRect(QRectF(QPointF(left, y - M::revealLine), QPointF(right, y + M::revealLine)), in_.accent);
    QColor highlight = Qt::white;
    highlight.setAlphaF(M::revealHighlightOpacity);
    p.fillRect(QRectF(QPointF(left, y - M::revealHighlight), QPointF(right, y + M::revealHighlight)), highlight);
}

void CutoutMaskPainter::drawSmartPath(QPainter& p, QPointF d, double k) const {
    if (in_.smartPath.isEmpty()) return;
    QColor colour = in_.strokeColour;
    colour.setAlphaF(M::smartPathOpacity);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A path holding just a start point would stroke nothing, so a single tap is drawn as a dot as
    // wide as the stroke.
    if (in_.smartPath.size() == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const double radius = in_.brushSize / 2 * k;
        p.drawEllipse(d + in_.smartPath[0] * k, radius, radius);
    } else {
        QPainterPath path;
        path.moveTo(d + in_.smartPath[0] * k);
        for (qsizetype i = 1; i < in_.smartPath.size(); ++i) path.lineTo(d + in_.smartPath[i] * k);
        // One path stroked in one go: separate segments would darken the translucent colour where
        // they overlap.
        p.setPen(QPen(colour, in_.brushSize * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

void CutoutMaskPainter::drawBrushRing(QPainter& p, QPointF c, double q) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    QColor shade = Qt::black;
    shade.setAlphaF(M::ringShadowOpacity);
    p.setPen(QPen(shade, M::ringShadowWidth));
    // Both circles share centre and radius, so the dark one shows where its pen is wider than the
    // white one's.
    p.drawEllipse(c, q, q);
    p.setPen(QPen(Qt::white, M::ringWidth));
    p.drawEllipse(c, q, q);
    p.restore();
}

QRectF CutoutMaskPainter::lensBox(QSizeF size, QPointF touch) {
    const QRectF left(M::lensLeft, M::lensTop, M::lensSide, M::lensSide);
    // The lens moves for touches inside the left box widened by lensAvoid on all sides; a finger
    // at the left edge but far below leaves it in place.
    if (!left.adjusted(-M::lensAvoid, -M::lensAvoid, M::lensAvoid, M::lensAvoid).contains(touch)) return left;
    return QRectF(size.width() - M::lensLeft - M::lensSide, M::lensTop, M::lensSide, M::lensSide);
}

void CutoutMaskPainter::drawLens(QPainter& p, QSizeF size, QPointF t) const {
    const QRectF box = lensBox(size, t);
    const QPointF c = box.center();
    const double radius = M::lensSide / 2.0;
    QPainterPath lens;
    // Half the side as corner radius turns the box into a circle.
    lens.addRoundedRect(box, radius, radius);

    // A blur radius of twice the sigma, as box shadows are given here.
    paintBoxShadow(
        p, box, radius,
        BoxShadow{QColor(0, 0, 0, M::lensShadowAlpha), QPointF(0, M::lensShadowDrop), 2 * M::lensShadowSigma, 0});

    // The shadow is painted before this clip, which would cut it off at the lens's edge.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(lens, Qt::IntersectClip);
    p.fillRect(box, in_.lensBackground);
    // Puts the photo point under the finger at the lens's centre. With offset 10, touch 110, scale
    // 1 and zoom 2 the origin is c - 200, and photo pixel 100 lands at c - 200 + 200 = c. Reveal 1
    // leaves the sweep out of the lens.
    drawPhoto(p, c + (in_.offset - t) * M::lensZoom, in_.scale * M::lensZoom, 1);
    drawSmartPath(p, c - t * M::lensZoom, M::lensZoom);
    drawBrushRing(p, c, in_.brushSize / 2 * M::lensZoom);
    p.restore();
    // The rim is stroked outside the clip, or the outer half of its pen would be lost.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(in_.lensBackground, M::lensRim));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lens);
    p.restore();
}

QImage CutoutMaskPainter::checkerTile(bool dark) {
    const int side = M::checkerTile;
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    tile.fill(CutoutPalette::checkerBase.forMode(dark));
    QPainter p(&tile);
    const QColor square = CutoutPalette::checkerSquare.forMode(dark);
    // Two diagonal quarters are enough, since the tile repeats as a brush: with side 20 they are
    // 10 x 10 at (10, 0) and (0, 10). An odd side would leave a strip in the base colour.
    p.fillRect(QRect(side / 2, 0, side / 2, side / 2), square);
    p.fillRect(QRect(0, side / 2, side / 2, side / 2), square);
    return tile;
}

}  // namespace qw
