/*
 * Turns a photo, a starting mask and a list of correction steps into one masked picture. Each
 * finished step is appended to the history and painted into a baked mask at once, so drawing costs
 * the same however long the history grows, and a stroke still being drawn is laid over that baked
 * mask. Undo cannot unpaint a step, so it goes back to a compressed checkpoint and paints the
 * remaining steps again. Composition multiplies the photo by the mask and is cached until the
 * history or the active stroke changes. Mask expansion, smart masks and the export's bounds scan
 * run on worker threads, on values copied or shared beforehand.
 */
#include "ui/photos/cutout_mask_canvas.h"

#include "core/async.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qw {

namespace {
constexpr QImage::Format kLayerFormat = QImage::Format_ARGB32_Premultiplied;
// Alpha up to this value counts as empty when the export looks for the subject, so the faint tail
// of a blurred brush does not widen the crop.
constexpr int kVisibleAlpha = 8;
constexpr double kExportMargin = 0.04;

// Bytes of m, m, m, m are white at alpha m once premultiplied.
QImage maskImageFromRgba(const QByteArray& rgba, QSize size) {
    // This image only borrows the bytes of rgba. The conversion to another format makes the copy
    // that may outlive them.
    const QImage wrapped(reinterpret_cast<const uchar*>(rgba.constData()), size.width(), size.height(),
                         size.width() * 4, QImage::Format_RGBA8888_Premultiplied);
    return wrapped.convertToFormat(kLayerFormat);
}

QImage blankLayer(QSize size) {
    QImage layer(size, kLayerFormat);
    layer.fill(Qt::transparent);
    return layer;
}

// Alpha bytes as a white layer, without a four-byte copy of every pixel in between.
QImage whiteFromAlpha(const QByteArray& alpha, QSize size) {
    // Alpha of the wrong length gives a transparent layer instead of a read past its end; such a
    // step then changes nothing, whether it erases or restores.
    if (alpha.size() != static_cast<qsizetype>(size.width()) * size.height()) return blankLayer(size);
    // The row length is passed because the bytes are packed without gaps, while QImage would
    // otherwise expect rows padded to four bytes.
    const QImage wrapped(reinterpret_cast<const uchar*>(alpha.constData()), size.width(), size.height(), size.width(),
                         QImage::Format_Alpha8);
    QImage white = wrapped.convertToFormat(kLayerFormat);
    QPainter p(&white);
    // SourceIn replaces the colour and keeps the alpha: a pixel of alpha 128 becomes 128 in all
    // four premultiplied channels.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(white.rect(), Qt::white);
    return white;
}

QByteArray alphaOf(const QImage& layer) {
    const QImage a = layer.convertToFormat(QImage::Format_Alpha8);
    QByteArray out(static_cast<qsizetype>(a.width()) * a.height(), Qt::Uninitialized);
    // Rows are copied one by one because scan lines are padded to four bytes: a layer 5 pixels
    // wide has 8-byte rows, of which 5 are kept. whiteFromAlpha relies on this tight packing.
    for (int y = 0; y < a.height(); ++y)
        std::copy_n(a.constScanLine(y), a.width(), out.data() + static_cast<qsizetype>(y) * a.width());
    return out;
}

// A separable Gaussian over the alpha of a premultiplied white layer.
void blurWhiteLayer(QImage& layer, double sigma) {
    // Three sigmas hold nearly the whole curve. A brush of width 100 has sigma 6, so the radius is
    // 18 and the kernel has 37 entries.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const auto k = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[static_cast<std::size_t>(i + radius)] = k;
        sum += k;
    }
    // With weights that add up to 1, the solid middle of a stroke stays at 255 and only its edges
    // soften.
    for (float& k : kernel) k /= sum;
    const int w = layer.width();
    const int h = layer.height();
    std::vector<float> alpha(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = static_cast<float>(qAlpha(row[x]));
    }
    std::vector<float> pass(alpha.size());
    // One pass along the axis chosen by dx and dy. Reads beyond the border repeat the border
    // pixel, so the caller must leave a transparent rim or the stroke would smear along the edge.
    const auto blur = [&](const std::vector<float>& from, std::vector<float>& to, int dx, int dy) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float v = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = std::clamp(x + i * dx, 0, w - 1);
                    const int sy = std::clamp(y + i * dy, 0, h - 1);
                    v += kernel[static_cast<std::size_t>(i + radius)] * from[static_cast<std::size_t>(sy) * w + sx];
                }
                to[static_cast<std::size_t>(y) * w + x] = v;
            }
    };
    blur(alpha, pass, 1, 0);
    blur(pass, alpha, 0, 1);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = std::clamp(static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y) * w + x])), 0, 255);
            // Colour equals alpha, which keeps the pixel valid premultiplied white after rounding.
            row[x] = qRgba(a, a, a, a);
        }
    }
}

// A soft white brush stroke: a dot for one point, the smoothed path for more.
void paintBrush(QPainter& p, const QList<QPointF>& points, double width, EraserBrush brush) {
    if (points.isEmpty() || width <= 0) return;
    const double sigma = brushBlurSigma(width);
    const QPainterPath path = points.size() == 1 ? QPainterPath() : CutoutMaskCanvas::strokePath(points);
    const QRectF shape = points.size() == 1 ? QRectF(points[0], QSizeF()) : path.boundingRect();
    // Room for half the brush, the blur's reach and two spare pixels: width 100 gives 50 + 18 + 2
    // = 70 on each side. The blur works on this small area, not on the whole photo.
    const double grow = width / 2 + std::ceil(3 * sigma) + 2;
    const QRect area = shape.adjusted(-grow, -grow, grow, grow).toAlignedRect();
    QImage layer(area.size(), kLayerFormat);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.translate(-area.topLeft());
        if (points.size() == 1) {
            lp.setPen(Qt::NoPen);
            lp.setBrush(Qt::white);
            lp.drawEllipse(points[0], width / 2, width / 2);
        } else {
            lp.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            lp.setBrush(Qt::NoBrush);
            lp.drawPath(path);
        }
    }
    blurWhiteLayer(layer, sigma);
    p.save();
    // The stroke is drawn opaque, blurred and then applied once, so a path crossing itself does
    // not build up. At stroke alpha 128, erasing takes a mask value of 255 to 127, and restoring
    // takes 0 to 128.
    p.setCompositionMode(brush == EraserBrush::erase ? QPainter::CompositionMode_DestinationOut
                                                     : QPainter::CompositionMode_SourceOver);
    p.drawImage(area.topLeft(), layer);
    p.restore();
}

}  // namespace

// Reads count bytes without checking the mask's length, so the caller must supply at least that
// many; create drops a mask of another size first.
QByteArray expandMaskToRgba(qsizetype count, const std::optional<QByteArray>& mask) {
    if (!mask) return QByteArray(count * 4, static_cast<char>(255));
    QByteArray out(count * 4, Qt::Uninitialized);
    const char* in = mask->constData();
    char* dst = out.data();
    for (qsizetype j = 0; j < count; ++j) std::fill_n(dst + 4 * j, 4, in[j]);
    return out;
}

// Expects rows packed without padding. The bounds start inside out, so right stays at -1 when no
// pixel is visible, and bottom can simply take y because rows are visited downwards.
std::optional<QRect> opaqueBounds(int width, int height, const QByteArray& rgba) {
    int left = width;
    int top = height;
    int right = -1;
    int bottom = -1;
    const auto* bytes = reinterpret_cast<const uchar*>(rgba.constData());
    for (int y = 0; y < height; ++y) {
        const uchar* row = bytes + static_cast<qsizetype>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            if (row[4 * x + 3] <= kVisibleAlpha) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0) return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The lower limit applies to widths under about 8.3: width 5 would give 0.3 and gets 0.5. It also
// keeps sigma from reaching zero, by which blurWhiteLayer divides.
double brushBlurSigma(double width) { return std::max(0.5, 0.06 * width); }

QCoro::Task<std::unique_ptr<CutoutMaskCanvas>> CutoutMaskCanvas::create(CutoutResult result, bool startEmpty) {
    const QSize size(result.width, result.height);
    const qsizetype pixels = static_cast<qsizetype>(result.width) * result.height;
    if (pixels <= 0 || result.rgba.size() != pixels * 4) {
        std::unique_ptr<CutoutMaskCanvas> none;
        co_return none;
    }
    // The format conversion gives the source its own pixels, independent of the result's bytes,
    // which end with this coroutine.
    QImage source = QImage(reinterpret_cast<const uchar*>(result.rgba.constData()), size.width(), size.height(),
                           size.width() * 4, QImage::Format_RGBA8888)
                        .convertToFormat(kLayerFormat);
    std::optional<QByteArray> mask = result.mask;
    // A mask of another size than the photo is no mask (the expansion reads one byte per pixel).
    if (mask && mask->size() != pixels) mask.reset();
    // Recorded before the next line may fill in an empty mask, so hadMask() tells only whether a
    // usable mask came with the result.
    const bool hadMask = mask.has_value();
    // An all-zero mask hides the whole photo until something is restored. Without startEmpty, a
    // missing mask expands to 255 and the whole photo is kept.
    if (!mask && startEmpty) mask = QByteArray(pixels, '\0');
    QFuture<QImage> expanding =
        QtConcurrent::run([mask, pixels, size] { return maskImageFromRgba(expandMaskToRgba(pixels, mask), size); });
    QImage baseMask = co_await std::move(expanding);
    std::unique_ptr<CutoutMaskCanvas> canvas(new CutoutMaskCanvas(std::move(source), std::move(baseMask), hadMask));
    co_return canvas;
}

CutoutMaskCanvas::CutoutMaskCanvas(QImage source, QImage baseMask, bool hadMask)
    : source_(std::move(source)), baseMask_(std::move(baseMask)), hadMask_(hadMask) {}

void CutoutMaskCanvas::drawSource(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, source_);
    p.restore();
}

void CutoutMaskCanvas::drawSourceFaint(QPainter& p) const {
    p.save();
    p.setOpacity(0.3);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, source_);
    p.restore();
}

// The target should be a layer holding nothing but the mask, because erase and reset steps also
// remove whatever else is already painted there.
void CutoutMaskCanvas::paintMaskLayer(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, bakedImage_.isNull() ? baseMask_ : bakedImage_);
    p.restore();
    for (qsizetype i = bakedCount_; i < strokes_.size(); ++i) paintStroke(p, strokes_[i]);
    if (activeStroke_) paintStroke(p, *activeStroke_);
}

void CutoutMaskCanvas::paintStroke(QPainter& p, const MaskStroke& stroke) const {
    if (stroke.isReset) {
        p.save();
        // The area is cleared first because drawing a partly transparent base mask over the old
        // one would leave earlier restorations showing through.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(imageBounds(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, baseMask_);
        p.restore();
        return;
    }
    if (stroke.isSmart()) {
        const QImage mask = whiteFromAlpha(qUncompress(stroke.maskImage), source_.size());
        p.save();
        p.setCompositionMode(stroke.brush == EraserBrush::erase ? QPainter::CompositionMode_DestinationOut
                                                                : QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, mask);
        p.restore();
        return;
    }
    paintBrush(p, stroke.points, stroke.width, stroke.brush);
}

// Inner points steer the curve, which passes through the midpoints between them. For (0,0),
// (10,0), (10,10) it bends around (10,0) to (10,5), then runs straight to (10,10). A single point
// gives a path without a line, which is why paintBrush draws a dot itself.
QPainterPath CutoutMaskCanvas::strokePath(const QList<QPointF>& points) {
    QPainterPath path;
    if (points.isEmpty()) return path;
    path.moveTo(points[0]);
    const qsizetype n = points.size();
    for (qsizetype i = 1; i + 1 < n; ++i) path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
    if (n >= 2) path.lineTo(points[n - 1]);
    return path;
}

QImage CutoutMaskCanvas::maskLayer() const {
    QImage layer = blankLayer(source_.size());
    QPainter p(&layer);
    paintMaskLayer(p);
    return layer;
}

QImage CutoutMaskCanvas::composed() const {
    // Pointer moves, the lens and hovering repaint far more often than the mask changes.
    const std::tuple<int, int, qsizetype> key{revision_, strokeSerial_,
                                              activeStroke_ ? activeStroke_->points.size() : -1};
    // The stroke serial matters when a one-point stroke is cancelled and another begins elsewhere:
    // revision and point count are the same, but the cached picture is not.
    if (key == composedKey_ && !composedCache_.isNull()) return composedCache_;
    QImage layer = source_.copy();
    {
        QPainter p(&layer);
        // DestinationIn multiplies the photo's alpha by the mask's and ignores the mask's colour.
        // It works on a deep copy, so source_ stays whole.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, maskLayer());
    }
    composedCache_ = layer;
    composedKey_ = key;
    return layer;
}

void CutoutMaskCanvas::composeMasked(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, composed());
    p.restore();
}

// The stroke stays outside the history until commitStroke, so cancelling it needs no undo. The
// first point is stored here, which lets addPoint read the last one without a check.
void CutoutMaskCanvas::beginStroke(EraserBrush brush, QPointF point, double width) {
    if (disposed_) return;
    activeStroke_ = MaskStroke{brush, false, {}, width, {point}};
    ++strokeSerial_;
    emit changed();
}

void CutoutMaskCanvas::addPoint(QPointF point, double minDistance) {
    if (disposed_ || !activeStroke_) return;
    const QPointF last = activeStroke_->points.last();
    if (std::hypot(point.x() - last.x(), point.y() - last.y()) >= minDistance) activeStroke_->points.append(point);
    emit changed();
}

void CutoutMaskCanvas::commitStroke() {
    if (!activeStroke_) return;
    MaskStroke stroke = std::move(*activeStroke_);
    // Cleared before addStroke emits changed(), or a repaint would draw the stroke twice, once
    // baked and once active, and thicken its soft edge.
    activeStroke_.reset();
    addStroke(std::move(stroke));
}

void CutoutMaskCanvas::cancelStroke() {
    if (!activeStroke_) return;
    activeStroke_.reset();
    emit changed();
}

// Brush, smart and reset steps all enter the history here. The redo steps are dropped because they
// followed a history that no longer exists, and baking comes before the signal so that listeners
// see the new mask.
void CutoutMaskCanvas::addStroke(MaskStroke step) {
    if (disposed_) return;
    strokes_.append(std::move(step));
    redoStack_.clear();
    bake();
    historyChanged();
}

void CutoutMaskCanvas::undo() {
    if (disposed_ || strokes_.isEmpty()) return;
    redoStack_.append(strokes_.takeLast());
    // Checkpoints beyond the remaining count include the step just removed. If kept, they would be
    // taken for the mask of a different history once new steps are added.
    const int left = static_cast<int>(strokes_.size());
    while (!checkpoints_.isEmpty() && checkpoints_.lastKey() > left) checkpoints_.erase(std::prev(checkpoints_.end()));
    bakedImage_ = QImage();
    bakedCount_ = 0;
    // With 20 steps, an undo leaves 19, loads checkpoint 16 and paints steps 17 to 19 again. With
    // 16 steps, it leaves 15, has no checkpoint and starts from the base mask.
    if (!checkpoints_.isEmpty()) {
        bakedImage_ = whiteFromAlpha(qUncompress(checkpoints_.last()), source_.size());
        bakedCount_ = checkpoints_.lastKey();
    }
    if (bakedCount_ < left) bake();
    historyChanged();
}

void CutoutMaskCanvas::redo() {
    if (disposed_ || redoStack_.isEmpty()) return;
    strokes_.append(redoStack_.takeLast());
    bake();
    historyChanged();
}

void CutoutMaskCanvas::reset() {
    if (!canReset()) return;
    // A reset is a step of its own, so it can be undone and the corrections before it are kept.
    addStroke(MaskStroke{EraserBrush::restore, true, {}, 0, {}});
}

void CutoutMaskCanvas::bake() {
    QImage next = bakedImage_.isNull() ? baseMask_.copy() : bakedImage_;
    bakedImage_ = QImage();  // `next` is then the only user and is painted in place
    // Only steps after bakedCount_ are painted: one after an add or a redo, possibly several after
    // an undo.
    for (qsizetype i = bakedCount_; i < strokes_.size(); ++i) {
        {
            QPainter p(&next);
            paintStroke(p, strokes_[i]);
        }
        const int count = static_cast<int>(i + 1);
        if (count % kCheckpointEvery == 0 && !checkpoints_.contains(count))
            checkpoints_.insert(count, qCompress(alphaOf(next)));
    }
    bakedImage_ = std::move(next);
    bakedCount_ = static_cast<int>(strokes_.size());
}

QList<int> CutoutMaskCanvas::checkpointCountsForTest() const { return checkpoints_.keys(); }

void CutoutMaskCanvas::historyChanged() {
    // Raised before the signal, so a listener that calls composed() misses the old cache entry.
    ++revision_;
    emit changed();
}

QCoro::Task<void> CutoutMaskCanvas::applySmartMask(EraserBrush brush, QByteArray mask,
                                                   std::optional<QList<QPointF>> path, double width) {
    const QSize size = source_.size();
    if (disposed_ || mask.size() != static_cast<qsizetype>(size.width()) * size.height()) co_return;
    const LifeGuard alive(this);
    // The worker gets copies and no access to the canvas, which may change or go away meanwhile.
    QFuture<QByteArray> preparing = QtConcurrent::run([mask = std::move(mask), path, width, size] {
        QImage segment = whiteFromAlpha(mask, size);
        if (path && !path->isEmpty() && width > 0) {
            // Dragged rather than tapped: only the part under the brush path stays.
            QImage under = blankLayer(size);
            {
                QPainter p(&under);
                paintBrush(p, *path, width, EraserBrush::restore);
            }
            QPainter p(&segment);
            // Multiplying by the blurred brush gives the cut segment the same soft edge as a brush
            // stroke.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, under);
        }
        return qCompress(alphaOf(segment));
    });
    const QByteArray alpha = co_await std::move(preparing);
    // The guard is tested first because disposed_ is itself a member of the canvas.
    if (!alive || disposed_) co_return;
    // Width and points stay empty because the brush is already worked into the alpha; the
    // non-empty mask is what marks the step as smart.
    addStroke(MaskStroke{brush, false, alpha, 0, {}});
}

QCoro::Task<CutoutMaskCanvas::Export> CutoutMaskCanvas::exportPng() {
    // The picture is fixed here, so edits made during the scan do not reach the export, and no
    // member is read after the wait. Four-byte pixels leave no row padding, as opaqueBounds
    // requires.
    const QImage image = composed().convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width();
    const int h = image.height();
    QFuture<std::optional<QRect>> scanning = QtConcurrent::run([image] {
        const QByteArray rgba(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        return opaqueBounds(image.width(), image.height(), rgba);
    });
    const std::optional<QRect> bounds = co_await std::move(scanning);
    Export result;
    if (!bounds) {
        result.isEmpty = true;
        co_return result;
    }
    // The margin follows the longer side: a 1000 x 800 photo gets 40 pixels. Bounds from 10 to 500
    // across become 0 to 541, as the left edge stops at the photo's border and the + 1 turns an
    // inclusive edge into an exclusive one.
    const int margin = static_cast<int>(std::lround(std::max(w, h) * kExportMargin));
    const int left = std::max(bounds->left() - margin, 0);
    const int top = std::max(bounds->top() - margin, 0);
    const int right = std::min(w, bounds->right() + margin + 1);
    const int bottom = std::min(h, bounds->bottom() + margin + 1);
    const QImage cropped = image.copy(left, top, right - left, bottom - top);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // When encoding fails, png stays unset while isEmpty stays false, so the caller can tell a
    // failure from an empty cut-out.
    if (cropped.save(&buffer, "PNG") && !buffer.data().isEmpty()) result.png = buffer.data();
    co_return result;
}

void CutoutMaskCanvas::dispose() {
    if (disposed_) return;
    // Set before anything is released; a smart mask still being prepared finds the flag on its
    // return and adds nothing. No changed() is emitted, so listeners are not prompted to draw the
    // emptied canvas.
    disposed_ = true;
    strokes_.clear();
    redoStack_.clear();
    activeStroke_.reset();
    bakedImage_ = QImage();
    bakedCount_ = 0;
    checkpoints_.clear();
    composedCache_ = QImage();
    baseMask_ = QImage();
    source_ = QImage();
}

}  // namespace qw
