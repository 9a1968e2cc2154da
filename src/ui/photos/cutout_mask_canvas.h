#pragma once
// The model behind the cut-out editor: the photo, the starting mask from the subject
// model and the history of the user's corrections, with their painting, composition
// and the export of the finished photo as a cropped PNG with transparency.
//
// The mask layer is an image of the photo's size, white with the mask as alpha; the
// photo is kept where the layer has alpha (destination-in). Coordinates are photo pixels.
#include "core/enum_names.h"
#include "core/enums.h"
#include "platform/cutout/subject_cutout.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QRect>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <tuple>

class QPainter;

namespace qw {

// What a brush stroke does to the mask.
QW_ENUM(EraserBrush, erase, restore)

// One correction. A smart step keeps its mask as compressed 8-bit alpha and expands
// it only to bake, so a long session does not hold a full RGBA image per smart step.
struct MaskStroke {
    EraserBrush brush = EraserBrush::erase;
    bool isReset = false;
    QByteArray maskImage;   // qCompress'ed width x height alpha bytes; empty unless smart
    double width = 0;       // brush width in photo pixels; 0 for smart and reset steps
    QList<QPointF> points;  // the brush path; at least one point for a brush step

    bool isSmart() const { return !maskImage.isEmpty(); }
};

// 4 x count bytes, each mask byte repeated four times; 255 everywhere without a mask.
QByteArray expandMaskToRgba(qsizetype count, const std::optional<QByteArray>& mask);
// The inclusive bounds of the pixels whose alpha (every fourth byte) is above 8.
std::optional<QRect> opaqueBounds(int width, int height, const QByteArray& rgba);
// The soft edge of a brush: 0.06 x width, at least 0.5.
double brushBlurSigma(double width);

class CutoutMaskCanvas : public QObject {
    Q_OBJECT
public:
    struct Export {
        bool isEmpty = false;
        std::optional<QByteArray> png;
    };

    // Null when the result's bytes do not make an image of its size.
    static QCoro::Task<std::unique_ptr<CutoutMaskCanvas>> create(CutoutResult result, bool startEmpty = false);

    QRect imageBounds() const { return source_.rect(); }
    const QImage& source() const { return source_; }
    const QImage& baseMask() const { return baseMask_; }
    bool hadMask() const { return hadMask_; }
    int revision() const { return revision_; }
    bool disposed() const { return disposed_; }
    const QList<MaskStroke>& strokes() const { return strokes_; }
    const QList<MaskStroke>& redoStack() const { return redoStack_; }
    const std::optional<MaskStroke>& activeStroke() const { return activeStroke_; }
    int bakedCount() const { return bakedCount_; }
    // Step counts whose baked mask is kept (compressed) so an undo re-bakes from the nearest one.
    QList<int> checkpointCountsForTest() const;
    static constexpr int kCheckpointEvery = 16;

    void drawSource(QPainter& p) const;
    void drawSourceFaint(QPainter& p) const;
    void paintMaskLayer(QPainter& p) const;
    void paintStroke(QPainter& p, const MaskStroke& stroke) const;
    static QPainterPath strokePath(const QList<QPointF>& points);
    void composeMasked(QPainter& p) const;
    // The mask layer and the masked photo as images of the photo's size.
    QImage maskLayer() const;
    QImage composed() const;

    void beginStroke(EraserBrush brush, QPointF point, double width);
    void addPoint(QPointF point, double minDistance);
    void commitStroke();
    void cancelStroke();
    void addStroke(MaskStroke step);
    void undo();
    void redo();
    void reset();
    bool canUndo() const { return !strokes_.isEmpty(); }
    bool canRedo() const { return !redoStack_.isEmpty(); }
    bool canReset() const { return !strokes_.isEmpty() && !strokes_.last().isReset; }

    // Adds the segmentation mask (width x height bytes of 0 or 255) as a smart step; with a
    // dragged path only what lies under the path's brush is kept. A canvas disposed
    // meanwhile gets nothing.
    QCoro::Task<void> applySmartMask(EraserBrush brush, QByteArray mask, std::optional<QList<QPointF>> path,
                                     double width);
    QCoro::Task<Export> exportPng();

    // Releases every image; runs once. Later history changes do nothing.
    void dispose();

signals:
    void changed();

private:
    CutoutMaskCanvas(QImage source, QImage baseMask, bool hadMask);
    void bake();
    void historyChanged();

    QImage source_;
    QImage baseMask_;
    bool hadMask_;
    QList<MaskStroke> strokes_;
    QList<MaskStroke> redoStack_;
    std::optional<MaskStroke> activeStroke_;
    QImage bakedImage_;
    int bakedCount_ = 0;
    QMap<int, QByteArray> checkpoints_;  // step count -> qCompress'ed alpha of the mask after it
    // The composed photo for (revision, stroke serial, active points); -1: no active stroke.
    mutable QImage composedCache_;
    mutable std::tuple<int, int, qsizetype> composedKey_{-1, -1, -1};
    int strokeSerial_ = 0;
    int revision_ = 0;
    bool disposed_ = false;
};

}  // namespace qw
