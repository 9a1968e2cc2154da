#pragma once
// Paints the cut-out editor's canvas area: the backdrop under the photo, the photo masked
// by the current mask, the reveal sweep of the automatic result, the smart tool's path,
// the brush ring and a magnifying lens under a touching finger or pen.
#include "core/enums.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace qw {

class CutoutMaskCanvas;

struct CutoutPainterInputs {
    const CutoutMaskCanvas* canvas = nullptr;
    double scale = 1;  // screen pixels per photo pixel
    QPointF offset;    // the photo's top-left corner on the canvas area
    Zemin backdrop = Zemin::dama;
    QImage checkerTile;
    bool showOriginal = false;
    bool brushIsRestore = false;  // removed parts show faintly
    double brushSize = 36;        // diameter in screen pixels
    std::optional<QPointF> cursor;
    std::optional<QPointF> touch;
    bool adjustingSize = false;
    QColor lensBackground;
    double reveal = 1;  // 0 .. 1, already eased
    QColor accent;
    QList<QPointF> smartPath;  // screen pixels
    QColor strokeColour;
};

class CutoutMaskPainter {
public:
    explicit CutoutMaskPainter(CutoutPainterInputs inputs) : in_(std::move(inputs)) {}

    void paint(QPainter& p, QSizeF size) const;

    void drawPhoto(QPainter& p, QPointF origin, double scale, double reveal = 1) const;
    void drawRevealLine(QPainter& p, double reveal) const;
    void drawSmartPath(QPainter& p, QPointF origin, double factor) const;
    void drawBrushRing(QPainter& p, QPointF centre, double radius) const;
    void drawLens(QPainter& p, QSizeF size, QPointF touch) const;

    // Where the lens sits for a touch: top left, or at the right edge when the finger is near.
    static QRectF lensBox(QSizeF size, QPointF touch);
    // The 20 x 20 checker tile of the theme mode.
    static QImage checkerTile(bool dark);

    const CutoutPainterInputs& inputs() const { return in_; }

private:
    CutoutPainterInputs in_;
};

}  // namespace qw
