#pragma once
// Icons of the update and attachment widgets: the shared icon set when it has
// the name, else a small drawing of our own in the same line style.
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qw {

// Names: "system_update", "download", "close", "hourglass_empty", "image_not_supported",
// "chevron_left", "chevron_right". Unknown names draw nothing.
void paintFeatureGlyph(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
bool hasFeatureGlyph(const QString& name);

}  // namespace qw
