/*
 * Draws one page as a white sheet with a shadow and turns wheel and mouse input into a single view
 * transform. Zoom steps, drags and resets go through setTransform, which stores the matrix,
 * announces it and schedules a repaint; whether the page counts as zoomed is then derived from
 * that matrix by rederiveZoom. Painting also drives the supply of pictures: a missing or too small
 * image emits imageWanted once, until a new image or a resize re-arms the request.
 */
#include "ui/zoomable_viewer.h"

#include "ui/paint_util.h"
#include "ui/style/document_metrics.h"
#include "ui/style/document_palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace qw {

namespace DM = DocumentMetrics;

namespace {
// A4 portrait in points.
constexpr double a4Width = 595.275590551181;
constexpr double a4Height = 841.8897637795275;
// One notch of a mouse wheel in logical pixels: what a scroll area moves per notch
// (three lines of 20 px), so a notch zooms as far as it would scroll.
constexpr double notchPixels = 60;
}  // namespace

// The negated comparisons also catch NaN, since NaN > 0 is false; such a size gets the A4 ratio,
// about 0.707, as well.
double pageAspectRatio(QSizeF pageSize) {
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0)) return a4Width / a4Height;
    return pageSize.width() / pageSize.height();
}

ZoomableViewer::ZoomableViewer(QSizeF pageSize, QWidget* parent) : QWidget(parent), pageSize_(pageSize) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Re-arms the request: if this image is still too small for the widget, the next paint asks again.
void ZoomableViewer::setImage(const QImage& image) {
    image_ = image;
    wantedSent_ = false;
    update();
}

QRectF ZoomableViewer::sheetRect() const {
    const double w = std::max(0, width() - 2 * DM::pageMarginSide);
    return {double(DM::pageMarginSide), double(DM::pageMarginTop), w, w / pageAspectRatio(pageSize_)};
}

int ZoomableViewer::heightForWidth(int width) const {
    const double w = std::max(0, width - 2 * DM::pageMarginSide);
    return int(std::ceil(w / pageAspectRatio(pageSize_))) + DM::pageMarginTop + DM::pageMarginBottom;
}

QSize ZoomableViewer::sizeHint() const {
    const int w = 600;
    return {w, heightForWidth(w)};
}

int ZoomableViewer::wantedImageWidth() const { return int(std::ceil(sheetRect().width() * devicePixelRatioF())); }

// Measures the lengths of the matrix rows, so a rotation in the transform would not change the
// result.
double ZoomableViewer::scale() const {
    const double sx = std::hypot(transform_.m11(), transform_.m12());
    const double sy = std::hypot(transform_.m21(), transform_.m22());
    return std::max(sx, sy);
}

void ZoomableViewer::setTransform(const QTransform& t) {
    transform_ = t;
    emit transformChanged();
    update();
}

// Signals only a crossing of the threshold, not each change of scale. Leaving the zoomed state
// also ends a running drag, because only a zoomed page can be panned.
void ZoomableViewer::rederiveZoom() {
    const bool now = scale() > DM::zoomedAbove;
    if (now == zoomed_) return;
    zoomed_ = now;
    if (!zoomed_) dragFrom_.reset();
    emit zoomedChanged(zoomed_);
}

void ZoomableViewer::reset() {
    setTransform(QTransform());
    rederiveZoom();
}

void ZoomableViewer::zoomStep(double dy, QPointF at) {
    const double current = scale();
    // The step is exponential, so opposite travel cancels out: dy = -60 and then dy = 60 lead back
    // to the starting scale, unless a limit or the reset below steps in.
    const double next = std::clamp(std::exp(-dy / DM::wheelZoomSpan) * current, DM::minScale, DM::maxScale);
    // At 1 or below the page snaps to the identity, which also drops a leftover pan offset.
    if (next <= 1.0) {
        reset();
        return;
    }
    // The pointer in the page's own coordinates stays where it is on screen.
    const QPointF f = transform_.inverted().map(at);
    const double k = next / current;
    // Qt applies the leftmost matrix first: f moves to the origin, the page is scaled by k and
    // moved back, and then the old transform follows. As f itself is unchanged by the first three,
    // it lands on the same screen point as before.
    const QTransform around = QTransform::fromTranslate(-f.x(), -f.y()) * QTransform::fromScale(k, k) *
                              QTransform::fromTranslate(f.x(), f.y());
    setTransform(around * transform_);
    rederiveZoom();
}

QTransform ZoomableViewer::clamped(const QTransform& t) const {
    // The view's rectangle mapped through t must cover the view: dx in [w - s*w, 0].
    const double s = std::hypot(t.m11(), t.m12());
    const double minDx = width() - s * width(), minDy = height() - s * height();
    // With a width of 400 and s = 2 the range is [-400, 0]. For s below 1 minDx is positive, and
    // the min with 0 keeps the lower bound from exceeding the upper one, which std::clamp does not
    // allow.
    const double dx = std::clamp(t.dx(), std::min(minDx, 0.0), 0.0);
    const double dy = std::clamp(t.dy(), std::min(minDy, 0.0), 0.0);
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), dx, dy);
}

bool isControlKeyPressed() { return QApplication::queryKeyboardModifiers() & Qt::ControlModifier; }
bool isMetaKeyPressed() { return QApplication::queryKeyboardModifiers() & Qt::MetaModifier; }

void ZoomableViewer::wheelEvent(QWheelEvent* e) {
    const bool held =
        (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) || isControlKeyPressed() || isMetaKeyPressed();
    if (!held) {
        // Left to the list of pages.
        e->ignore();
        return;
    }
    e->accept();
    // Pixel travel is preferred where the event has it. Otherwise one notch, an angleDelta of 120,
    // gives dy = -60 and zooms in.
    const double dy = !e->pixelDelta().isNull() ? -e->pixelDelta().y() : -e->angleDelta().y() / 120.0 * notchPixels;
    if (dy == 0) return;
    zoomStep(dy, e->position());
}

void ZoomableViewer::mousePressEvent(QMouseEvent* e) {
    if (!zoomed_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    dragFrom_ = e->position();
    setCursor(Qt::ClosedHandCursor);
}

void ZoomableViewer::mouseMoveEvent(QMouseEvent* e) {
    if (!dragFrom_ || !zoomed_) {
        e->ignore();
        return;
    }
    const QPointF delta = e->position() - *dragFrom_;
    dragFrom_ = e->position();
    // Appending the translation moves the page by delta in widget pixels at any zoom; prepending
    // it would multiply the drag by the scale.
    setTransform(clamped(transform_ * QTransform::fromTranslate(delta.x(), delta.y())));
    rederiveZoom();
}

void ZoomableViewer::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragFrom_) {
        e->ignore();
        return;
    }
    dragFrom_.reset();
    unsetCursor();
    rederiveZoom();
}

void ZoomableViewer::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!zoomed_) {
        e->ignore();
        return;
    }
    reset();
}

void ZoomableViewer::resizeEvent(QResizeEvent*) {
    wantedSent_ = false;
    // An offset that was within range for the old size can uncover an edge at the new one.
    if (zoomed_) setTransform(clamped(transform_));
}

void ZoomableViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.setTransform(transform_);
    const QRectF sheet = sheetRect();
    BoxShadow shadow;
    shadow.color = DocumentPalette::pageShadow();
    shadow.offset = QPointF(0, DM::pageShadowOffset);
    shadow.blur = DM::pageShadowBlur;
    paintBoxShadow(p, sheet, 0, shadow);
    p.fillRect(sheet, DocumentPalette::paper());
    if (!image_.isNull()) p.drawImage(sheet, image_);
    // Ask for a picture once per need; a blurry one stays until the sharp one arrives.
    const bool sharpEnough = !image_.isNull() && image_.width() >= wantedImageWidth() * 0.9;
    if (!sharpEnough && !wantedSent_ && sheet.width() > 0) {
        // Set before the signal, so a slot that calls setImage directly leaves the request
        // re-armed instead of having its reset overwritten.
        wantedSent_ = true;
        emit imageWanted();
    }
}

}  // namespace qw
