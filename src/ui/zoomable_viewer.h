#pragma once
// One rendered page of a document as a white sheet: Control or Meta with the wheel zooms
// around the pointer, a drag pans while zoomed, a double click returns to the whole page.
// Without a modifier the wheel is left to the list of pages around it.
#include <QImage>
#include <QSizeF>
#include <QTransform>
#include <QWidget>
#include <optional>

namespace qw {

// Width / height of a page; a page without a positive width and height is laid out as A4
// portrait rather than at an unbounded ratio.
double pageAspectRatio(QSizeF pageSize);

// Whether the left or right Control (Meta) key is held now, as the keyboard reports it.
bool isControlKeyPressed();
bool isMetaKeyPressed();

class ZoomableViewer : public QWidget {
    Q_OBJECT
public:
    // pageSize: the page's size in pixels; the picture may follow later (setImage).
    explicit ZoomableViewer(QSizeF pageSize, QWidget* parent = nullptr);

    QSizeF pageSize() const { return pageSize_; }
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    const QTransform& transform() const { return transform_; }
    // The largest scale factor on any axis of the transform.
    double scale() const;
    bool zoomed() const { return zoomed_; }
    // One wheel step with Control or Meta: dy is the vertical wheel travel in logical pixels
    // (negative zooms in), at a pointer position of this widget.
    void zoomStep(double dy, QPointF at);
    void reset();
    // The sheet (inside the margins) before the transform.
    QRectF sheetRect() const;
    // How wide the picture should be, in device pixels, to look sharp at the current size.
    int wantedImageWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void transformChanged();
    void zoomedChanged(bool zoomed);
    // Painted without a picture sharp enough for its size: the owner renders one.
    void imageWanted();

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void setTransform(const QTransform& t);
    // Keeps the zoomed page covering the view: a pan stops at the page's edges.
    QTransform clamped(const QTransform& t) const;
    void rederiveZoom();

    QSizeF pageSize_;
    QImage image_;
    QTransform transform_;
    bool zoomed_ = false;
    std::optional<QPointF> dragFrom_;
    bool wantedSent_ = false;
};

}  // namespace qw
