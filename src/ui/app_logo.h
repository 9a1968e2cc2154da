#pragma once
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace qw {

// The program's one mark: an open padlock on the brand tile. The still picture is
// assets/quillworth.svg (also the desktop entry's icon); the painter below draws the same
// picture and, with trace and lift below 1, the frames of the splash animation.
void paintLogoMark(QPainter& p, const QRectF& box, double trace = 1.0, double lift = 1.0);

// The mark as a square picture of the given side (logical pixels).
QPixmap appLogoPixmap(int side, qreal devicePixelRatio = 1.0);
// The window icon, in the usual sizes.
QIcon appLogoIcon();

}  // namespace qw
