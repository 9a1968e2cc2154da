#pragma once
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace qw {

// Our own icon set, looked up by Material icon names ("check_circle_rounded" finds
// check_circle.svg: the _rounded/_outlined/_outline suffixes fall back to the plain name).
namespace AppIcons {
// Path of the SVG for a name, or empty when the set has no such icon.
QString path(const QString& name);
bool has(const QString& name);
// Draws the icon into rect in the given colour; an unknown name draws nothing.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
// The same, mirrored in right-to-left text when the icon points along the reading direction
// (arrows, chevrons, send, logout).
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
           Qt::LayoutDirection direction);
bool mirrorsInRightToLeft(const QString& name);
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
}  // namespace AppIcons

}  // namespace qw
