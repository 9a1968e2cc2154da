/*
 * Draws the logo, either from the SVG asset or by hand with a painter, and packs it into pixmaps
 * and a window icon. The hand-drawn mark takes two progress values, so the same code gives both
 * the finished picture and the frames on the way to it. The pixmap uses it, at its finished
 * defaults, only when the SVG does not load.
 */
#include "ui/app_logo.h"

#include "ui/style/palette.h"
#include "ui/ui_assets.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace qw {

void paintLogoMark(QPainter& p, const QRectF& box, double trace, double lift) {
    // Drawn on a 28-unit tile centred at the origin (the SVG's view box).
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());
    p.scale(box.width() / 28.0, box.height() / 28.0);
    QLinearGradient fill(-14, -14, 14, 14);
    fill.setColorAt(0, Palette::primary());
    fill.setColorAt(1, Palette::brandViolet());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(-14, -14, 28, 28), 7, 7);
    if (trace > 0) {
        // The padlock fades in over the first third of the trace: 0.1 gives 0.3 of the opacity,
        // and from 1/3 on it is full.
        p.setOpacity(p.opacity() * std::min(1.0, trace * 3.0));
        p.setBrush(Palette::onAccent());
        p.drawRoundedRect(QRectF(-7, -1.5, 14, 10.5), 2, 2);
        p.setBrush(Palette::primary());
        p.drawEllipse(QPointF(0, 2.5), 1.6, 1.6);
        p.drawRect(QRectF(-0.6, 2.5, 1.2, 3.2));
        // The shackle, traced, then lifted and turned open about its right leg.
        p.translate(4.5, -1.5 - 2.5 * lift);
        // Rotation is about the origin, which the translate before it has put at the foot of the
        // right leg; the translate after it restores the path's own coordinates. At lift 0 the
        // shackle stands on the body's top edge at -1.5, at lift 1 it is 2.5 higher and turned 25
        // degrees counterclockwise.
        p.rotate(-25.0 * lift);
        p.translate(-4.5, 0);
        p.setPen(QPen(Palette::onAccent(), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath shackle;
        shackle.moveTo(-4.5, 0);
        shackle.lineTo(-4.5, -4);
        // Starts at the left leg and sweeps clockwise over the top to the right leg.
        shackle.arcTo(QRectF(-4.5, -8.5, 9, 9), 180, -180);
        shackle.lineTo(4.5, 0);
        if (trace >= 1) {
            p.drawPath(shackle);
        } else {
            QPainterPath part;
            const int steps = 48;
            // Joins sampled points up to the traced share: trace 0.5 takes points 0 to 24 of 48
            // and stops about half-way along the path.
            for (int i = 0; i <= steps * trace; ++i) {
                const QPointF pt = shackle.pointAtPercent(double(i) / steps);
                if (i == 0)
                    part.moveTo(pt);
                else
                    part.lineTo(pt);
            }
            p.drawPath(part);
        }
    }
    p.restore();
}

QPixmap appLogoPixmap(int side, qreal devicePixelRatio) {
    QPixmap pm(QSize(side, side) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QSvgRenderer svg(uiAssetPath(QStringLiteral("quillworth.svg")));
    if (svg.isValid())
        svg.render(&p, QRectF(0, 0, side, side));
    else
        paintLogoMark(p, QRectF(0, 0, side, side));
    return pm;
}

QIcon appLogoIcon() {
    QIcon icon;
    // Made at ratio 1, so each side is also the pixel size offered to the window system.
    for (int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(appLogoPixmap(side));
    return icon;
}

}  // namespace qw
